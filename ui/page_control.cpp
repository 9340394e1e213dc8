#include "ui/page_control.h"

#include <QProxyStyle>
#include <QTabBar>

namespace pravik {

namespace {

// Room beside a tab's text, in pixels, at most.
constexpr int TabTextRoom = 10;

// The program's style with narrower tabs, for the tab bar alone.
class NarrowTabStyle : public QProxyStyle {
  public:
    explicit NarrowTabStyle(QObject* owner) { setParent(owner); }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? std::min(value, TabTextRoom) : value;
    }
};

}  // namespace

PageControl::PageControl(QWidget* parent) : QTabWidget(parent)
{
    tabBar()->setStyle(new NarrowTabStyle(tabBar()));
    setUsesScrollButtons(false);
}

}  // namespace pravik
