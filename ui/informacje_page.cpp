#include "ui/informacje_page.h"

#include "device/translate.h"

#include <QTabWidget>

namespace pravik {

InformacjePage::InformacjePage(QTabWidget* pageControl) : m_pageControl(pageControl)
{
    ui.setupUi(this);
    ui.Zajete->setRange(0, 100);
    showMemoryTitle();
}

void InformacjePage::showMemoryTitle()
{
    // The memory group's title is the text of StaticText2, shown where the
    // other groups show theirs.
    ui.GroupBox6->setTitle(ui.StaticText2->text());
}

void InformacjePage::InformacjeShow(const QString& offeredVersion, const QString& driverFile)
{
    m_pageControl->setFocus();
    showOfferedVersion(offeredVersion);
    ui.WersjaUsbDrv->setText(driverFile);
    ui.WersjaUsbDrv->repaint();
}

void InformacjePage::clearDeviceInfo()
{
    ui.BrakPamieci->hide();
    ui.wersja->clear();
    ui.Seryjny->clear();
    ui.Pamiec->clear();
    // No unit without a size.
    ui.lblPamiecKB->hide();
    ui.Zajete->setValue(0);
    m_remainingSeconds = 0;
    ui.Pozostalo->clear();
    ui.PozostaloJedn->clear();
    repaint();
    emit deviceInfoCleared();
}

void InformacjePage::showOfferedVersion(const QString& text)
{
    ui.wersjaBoot->setText(text);
    ui.wersjaBoot->repaint();
}

void InformacjePage::showOfferedAsDeviceVersion()
{
    ui.wersja->setText(ui.wersjaBoot->text());
    ui.wersja->repaint();
}

void InformacjePage::showDeviceVersion(const QString& version, const QString& serial)
{
    ui.wersja->setText(version);
    ui.Seryjny->setText(serial);
}

void InformacjePage::showChannelCount(int count)
{
    ui.Kanalow->setText(QString::number(count));
    emit channelCountShown();
}

void InformacjePage::setKindList(DeviceKind kind)
{
    ui.cbTypUrzadzenia->setCurrentIndex(kind < KindCount ? kind : -1);
}

void InformacjePage::showMemorySize(int kilobytes)
{
    ui.Pamiec->setText(QString::number(kilobytes));
    ui.lblPamiecKB->show();
}

void InformacjePage::showMemoryFigures(const MemoryFigures& figures)
{
    ui.Zajete->setVisible(figures.gaugeVisible);
    ui.Zajete->setValue(qBound(0, figures.gaugePosition, 100));
    m_recordingState = figures.recordingState;
    showRecordingState();
    ui.BrakPamieci->setVisible(figures.recordingStateVisible);
    m_remainingSeconds = figures.remainingSeconds;
    showRemainingTime();
}

void InformacjePage::memoryErased()
{
    ui.Zajete->setValue(0);
    ui.Zajete->repaint();
    m_remainingSeconds = 0;
    showRemainingTime();
    ui.BrakPamieci->hide();
}

void InformacjePage::showRecordingState()
{
    ui.BrakPamieci->setText(Translate(QString::fromLatin1(RecordingStateText(m_recordingState))));
    ui.BrakPamieci->repaint();
}

void InformacjePage::showRemainingTime()
{
    const RemainingTime left = FormatRemainingTime(m_remainingSeconds);
    ui.Pozostalo->setText(QString::fromStdString(left.number));
    ui.PozostaloJedn->setText(left.unit.empty() ? QString() : Translate(QString::fromStdString(left.unit)));
    ui.Pozostalo->repaint();
    ui.PozostaloJedn->repaint();
}

}  // namespace pravik
