/*
 * Runs the interface options page on its generated form. The constructor fills the speed list with
 * the numbers of LineSpeeds, draws the information picture, and re-emits the form's buttons and
 * the language list's activation as the page's own signals. restoreListDefaults and restoreLine
 * apply the start state and then the saved line. setLine applies a line found on the wire and
 * rebuilds the port list at most once. normaliseLists gives a selection to any list left without
 * one. The getters hand the window what it saves and what it links with.
 */
#include "ui/opcje_inter_page.h"

#include "ui/list_rules.h"

#include "model/line_speeds.h"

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
    // The transparent fill lets the page background show around the circle.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    painter.setBrush(Qt::white);
    // The mark is laid out on a 16-unit grid. At size 32 a unit is 2, which gives a dot at (14,7)
    // 4 pixels wide and a stem at (14,13), 4 by 13, with corners of radius 1.
    const qreal unit = size / 16.0;
    painter.drawEllipse(QRectF(7 * unit, 3.5 * unit, 2 * unit, 2 * unit));
    painter.drawRoundedRect(QRectF(7 * unit, 6.5 * unit, 2 * unit, 6.5 * unit), unit / 2, unit / 2);
    return picture;
}

}  // namespace

OpcjeInterPage::OpcjeInterPage(QTabWidget* pageControl) : m_pageControl(pageControl)
{
    m_ui.setupUi(this);
    for (const int speed : LineSpeeds)
        m_ui.Transmisja->addItem(QString::number(speed));
    m_ui.Image1->setPixmap(InformationMark(32, palette().color(QPalette::Highlight)));
    connect(m_ui.findDevices, &QPushButton::clicked, this, &OpcjeInterPage::findDevicesRequested);
    connect(m_ui.Synchro, &QPushButton::clicked, this, &OpcjeInterPage::clockSyncRequested);
    connect(m_ui.Blokada, &QPushButton::clicked, this, &OpcjeInterPage::lockRequested);
    // activated fires only when the user picks an item, so the program's own setCurrentIndex on
    // this list sends no programLanguagePicked.
    connect(m_ui.JezykPravik, &QComboBox::activated, this, &OpcjeInterPage::programLanguagePicked);
}

void OpcjeInterPage::restoreListDefaults()
{
    m_ui.Transmisja->setCurrentIndex(DefaultSpeedIndex);
    m_ui.portRS->FillPortList();
    // SelectPort reports false when the list has no such port; port 1 is then the fallback.
    if (!m_ui.portRS->SelectPort(2))
        m_ui.portRS->SelectPort(1);
    m_ui.Podswietl->setCurrentIndex(0);
}

void OpcjeInterPage::restoreLine(int port, int speedIndex, int address)
{
    if (!m_ui.portRS->SelectPort(port))
        m_ui.portRS->SelectPort(1);
    ShowIndex(m_ui.Transmisja, speedIndex);
    m_ui.adresMB->setValue(address);
}

int OpcjeInterPage::port() const
{
    return m_ui.portRS->SelectedPort();
}

int OpcjeInterPage::speedIndex() const
{
    return m_ui.Transmisja->currentIndex();
}

int OpcjeInterPage::address() const
{
    return m_ui.adresMB->value();
}

int OpcjeInterPage::programLanguage() const
{
    return m_ui.JezykPravik->currentIndex();
}

void OpcjeInterPage::showLanguage(int index)
{
    ShowIndex(m_ui.JezykPravik, index);
    ShowIndex(m_ui.JezykYXP, index);
}

void OpcjeInterPage::setDeviceLanguageList(bool selectable, bool firstEntry)
{
    m_ui.JezykYXP->setEnabled(selectable);
    if (firstEntry)
        m_ui.JezykYXP->setCurrentIndex(0);
}

void OpcjeInterPage::OpcjeInterShow()
{
    m_pageControl->setFocus();
    normaliseLists();
}

void OpcjeInterPage::normaliseLists()
{
    SelectIfNone(m_ui.Transmisja, DefaultSpeedIndex);
    // The port list is checked on its own index and selected through SelectPort by port number
    // rather than by item.
    if (m_ui.portRS->currentIndex() < 0)
        m_ui.portRS->SelectPort(1);
    for (QComboBox* list : {m_ui.Podswietl, m_ui.JezykYXP, m_ui.JezykPravik})
        SelectIfNone(list, 0);
}

int OpcjeInterPage::speed() const
{
    bool ok = false;
    const int bits = m_ui.Transmisja->currentText().toInt(&ok);
    // Empty text (no selection) or a text that is not a positive number both give DefaultSpeed.
    return ok && bits > 0 ? bits : DefaultSpeed;
}

void OpcjeInterPage::setLine(int port, int speed, int address)
{
    // The list is rebuilt only when the port is missing, and the port selected before the rebuild
    // is selected again if the port is still not listed.
    if (!m_ui.portRS->SelectPort(port)) {
        const int before = m_ui.portRS->SelectedPort();
        m_ui.portRS->FillPortList();
        if (!m_ui.portRS->SelectPort(port))
            m_ui.portRS->SelectPort(before);
    }
    // findText needs the exact item text, so a speed that is not listed leaves the speed list
    // unchanged.
    const int item = m_ui.Transmisja->findText(QString::number(speed));
    if (item >= 0)
        m_ui.Transmisja->setCurrentIndex(item);
    m_ui.adresMB->setValue(address);
}

void OpcjeInterPage::arrangeFields()
{
    int labelWidth = 0;
    for (const QLabel* label :
         {m_ui.Label23, m_ui.labelt, m_ui.Label1, m_ui.Label28, m_ui.Label2, m_ui.Label3})
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    for (QLayout* layout : {m_ui.GroupBox4->layout(), m_ui.GroupBox3->layout()})
        if (auto* grid = qobject_cast<QGridLayout*>(layout))
            grid->setColumnMinimumWidth(0, labelWidth);
}

}  // namespace pravik
