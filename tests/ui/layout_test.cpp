// The window's arrangement in each of the five languages, on Qt's offscreen
// platform: fields that stand in one column at one height whatever the
// input type, groups that are as tall as what they hold, titles and frames
// alike on a page, values lined up.
#include "tests/ui/window_under_test.h"

#include "ui/konf_we_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <map>

using namespace pravik;
using namespace pravik::testing;

namespace {

const char* const LanguageCodes[] = {"pl", "en", "fr", "es", "de"};

void Settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// A control's place in another widget's coordinates.
QRect RectIn(const QWidget* w, const QWidget* in)
{
    return QRect(w->mapTo(in, QPoint(0, 0)), w->size());
}

const char* const EditorFields[] = {"NazwaKanalu", "Jednostka",        "cbJednostka", "Przecinek",
                                    "Filtr",       "KanalHigh",        "KanalLow",    "ExtLowBias",
                                    "ExtHigh",     "cbPodlaczenieRTD", "Alarm1Mode",  "Threshold1",
                                    "Hysteresis1", "Alarm2Mode",       "Threshold2",  "Hysteresis2"};
const char* const EditorLists[] = {"cbJednostka", "Przecinek", "cbPodlaczenieRTD", "Alarm1Mode",
                                   "Alarm2Mode"};

TEST(Layout, EditorFieldsStandInOneColumnAtOneHeightWhateverTheType)
{
    const struct {
        int kind;
        std::vector<const char*> types;
    } kinds[] = {
        {19, {"60 mV", "tc - K", "PT 100", "150 mV", "tc - B"}},  // outputs: the alarm group shows
        {0, {"4-20 mA", "0-20 mA"}},
        {5, {"PT 100", "PT 1000"}},
    };
    for (const auto& k : kinds) {
        WindowUnderTest w;
        w.pick("cbTypUrzadzenia", k.kind);
        auto* options = w.find<QWidget>("grpInputOptions");
        for (int language = 0; language < 5; ++language) {
            w.pick("JezykPravik", language);
            std::optional<int> column;  // of the fields, for every type
            std::optional<int> labelColumn;
            for (const char* type : k.types) {
                SCOPED_TRACE(QStringLiteral("kind %1, %2, %3")
                                 .arg(k.kind)
                                 .arg(QLatin1String(LanguageCodes[language]), QLatin1String(type))
                                 .toStdString());
                PickType(w, type);
                Settle();
                std::map<std::string, QRect> shown;
                for (const char* name : EditorFields)
                    if (auto* field = w.find<QWidget>(name); field->isVisible())
                        shown[name] = RectIn(field, options);
                ASSERT_GE(shown.size(), 7u);
                if (!column)
                    column = shown.at("NazwaKanalu").left();
                const int height = shown.at("NazwaKanalu").height();
                EXPECT_GE(height, w.find<QLineEdit>("NazwaKanalu")->minimumSizeHint().height());
                for (const auto& [name, rect] : shown) {
                    EXPECT_EQ(rect.left(), *column) << name;
                    EXPECT_EQ(rect.height(), height) << name;
                    EXPECT_LE(rect.bottom(), options->height()) << name;
                }
                // Every list of the editor as wide as the others.
                std::optional<int> listWidth;
                for (const char* name : EditorLists) {
                    const QWidget* list = w.find<QWidget>(name);
                    if (!list->isVisible())
                        continue;
                    if (!listWidth)
                        listWidth = list->width();
                    EXPECT_EQ(list->width(), *listWidth) << name;
                }
                // The labels start together, in the alarm group as above it.
                for (QLabel* label : options->findChildren<QLabel*>()) {
                    if (!label->isVisible())
                        continue;
                    const int start = RectIn(label, options).left() + std::max(label->indent(), 0);
                    if (!labelColumn)
                        labelColumn = start;
                    EXPECT_EQ(start, *labelColumn) << label->objectName().toStdString();
                }
            }
        }
    }
}

}  // namespace
