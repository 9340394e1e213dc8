#include "ui/opcje_inter_page.h"

#include "ui/list_rules.h"

#include <QGridLayout>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>

namespace pravik {

namespace {

// The small picture beside the port settings: an "i" in a circle.
QPixmap InformationMark(int size, const QColor& color)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    painter.setBrush(Qt::white);
    const qreal unit = size / 16.0;
    painter.drawEllipse(QRectF(7 * unit, 3.5 * unit, 2 * unit, 2 * unit));
    painter.drawRoundedRect(QRectF(7 * unit, 6.5 * unit, 2 * unit, 6.5 * unit), unit / 2, unit / 2);
    return picture;
}

}  // namespace

OpcjeInterPage::OpcjeInterPage(QTabWidget* pageControl) : m_pageControl(pageControl)
{
    ui.setupUi(this);
    ui.Image1->setPixmap(InformationMark(32, palette().color(QPalette::Highlight)));
    connect(ui.findDevices, &QPushButton::clicked, this, &OpcjeInterPage::findDevicesRequested);
}

void OpcjeInterPage::OpcjeInterShow()
{
    m_pageControl->setFocus();
    normaliseLists();
}

void OpcjeInterPage::normaliseLists()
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

void OpcjeInterPage::setLine(int port, int speed, int address)
{
    if (!ui.portRS->SelectPort(port)) {
        const int before = ui.portRS->SelectedPort();
        ui.portRS->FillPortList();
        if (!ui.portRS->SelectPort(port))
            ui.portRS->SelectPort(before);
    }
    const int item = ui.Transmisja->findText(QString::number(speed));
    if (item >= 0)
        ui.Transmisja->setCurrentIndex(item);
    ui.adresMB->setValue(address);
}

void OpcjeInterPage::arrangeFields()
{
    int labelWidth = 0;
    for (const QLabel* label : {ui.Label23, ui.labelt, ui.Label1, ui.Label28, ui.Label2, ui.Label3})
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    for (QLayout* layout : {ui.GroupBox4->layout(), ui.GroupBox3->layout()})
        if (auto* grid = qobject_cast<QGridLayout*>(layout))
            grid->setColumnMinimumWidth(0, labelWidth);
}

}  // namespace pravik
