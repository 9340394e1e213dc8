#include "ui/opcje_inter_page.h"

#include "ui/list_rules.h"

#include <QStyle>
#include <QTabWidget>

namespace pravik {

OpcjeInterPage::OpcjeInterPage(QTabWidget* pageControl) : m_pageControl(pageControl)
{
    ui.setupUi(this);
    ui.Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
}

void OpcjeInterPage::OpcjeInterShow()
{
    m_pageControl->setFocus();
    NormaliseLists();
}

void OpcjeInterPage::NormaliseLists()
{
    SelectIfNone(ui.Transmisja, DefaultSpeedIndex);
    if (ui.portRS->currentIndex() < 0)
        ui.portRS->SelectPort(1);
    for (QComboBox* list : {ui.Podswietl, ui.JezykYXP, ui.JezykPravik})
        SelectIfNone(list, 0);
}

int OpcjeInterPage::speed() const
{
    bool ok = false;
    const int bits = ui.Transmisja->currentText().toInt(&ok);
    return ok && bits > 0 ? bits : DefaultSpeed;
}

}  // namespace pravik
