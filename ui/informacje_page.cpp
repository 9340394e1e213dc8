/*
 * The device information page: it connects its buttons and kind list to its own signals and shows
 * what the window's operator passes in through the DeviceView methods. An identification arrives
 * in parts through showIdentification, whose Known value picks the one group of labels to update,
 * so parts shown earlier stay on screen. The page keeps the recording state and the remaining
 * seconds itself, so showRecordingState and showRemainingTime can draw them again in another
 * language without a new identification. clearDeviceInfo and memoryErased reset these kept values
 * along with the labels.
 */
#include "ui/informacje_page.h"

#include "ui/device_list.h"

#include "localisation/translate.h"

#include <QTabWidget>

namespace pravik {

InformacjePage::InformacjePage(QTabWidget* pageControl) : m_pageControl(pageControl)
{
    m_ui.setupUi(this);
    // The gauge works in percent; showMemoryFigures bounds every position to this same 0 to 100
    // range.
    m_ui.Zajete->setRange(0, 100);
    // Run once here so the memory group has its title from the start.
    showMemoryTitle();
    connect(m_ui.Kasuj, &QAbstractButton::clicked, this, &InformacjePage::eraseRequested);
    connect(m_ui.Bootloaduj, &QAbstractButton::clicked, this, &InformacjePage::updateRequested);
    connect(m_ui.LoadUsbDrv, &QAbstractButton::clicked, this, &InformacjePage::usbDriverRequested);
    // activated is emitted only when the user picks an entry, so selectKindIndex, setKindList and
    // refillKindList setting the index never emit kindPicked.
    connect(m_ui.cbTypUrzadzenia, &QComboBox::activated, this, &InformacjePage::kindPicked);
    // MarkupComboBox::showPopup emits dropDown before it opens the list, so a handler of
    // kindListOpening can still change the entries before they appear.
    connect(m_ui.cbTypUrzadzenia, &MarkupComboBox::dropDown, this, &InformacjePage::kindListOpening);
}

int InformacjePage::kindIndex() const
{
    return m_ui.cbTypUrzadzenia->currentIndex();
}

void InformacjePage::selectKindIndex(int index)
{
    m_ui.cbTypUrzadzenia->setCurrentIndex(index);
}

int InformacjePage::kindCount() const
{
    return m_ui.cbTypUrzadzenia->count();
}

QString InformacjePage::kindMarkup(int index) const
{
    return m_ui.cbTypUrzadzenia->markup(index);
}

void InformacjePage::setKindListEnabled(bool enabled)
{
    m_ui.cbTypUrzadzenia->setEnabled(enabled);
}

void InformacjePage::refillKindList()
{
    // Kept because setMarkupItems clears the list, which drops the selection; it is set back by
    // position, so the same entry comes back only while the entries keep their order.
    const int selected = m_ui.cbTypUrzadzenia->currentIndex();
    m_ui.cbTypUrzadzenia->setMarkupItems(DeviceListEntries());
    m_ui.cbTypUrzadzenia->setCurrentIndex(selected);
}

void InformacjePage::showKindChannelCount(DeviceKind kind)
{
    // Before an identification the count follows from the kind alone: 5 for a fixed-layout kind, 8
    // otherwise; showChannelCount later puts the device's own count here.
    m_ui.Kanalow->setText(IsFixedLayoutKind(kind) ? QStringLiteral("5") : QStringLiteral("8"));
}

void InformacjePage::showInputTypes(const QString& text)
{
    m_ui.lblInputTypesVal->setText(text);
}

void InformacjePage::setEraseEnabled(bool enabled)
{
    m_ui.Kasuj->setEnabled(enabled);
}

void InformacjePage::setUpdateEnabled(bool enabled)
{
    m_ui.Bootloaduj->setEnabled(enabled);
}

void InformacjePage::showUsbUpdateGroup(bool shown)
{
    m_ui.UsbUpdateBox->setVisible(shown);
}

void InformacjePage::showDriverFileText(const QString& text)
{
    m_ui.WersjaUsbDrv->setText(text);
    // repaint draws the new text at once instead of waiting for the event loop.
    m_ui.WersjaUsbDrv->repaint();
}

bool InformacjePage::slowUpdate() const
{
    return m_ui.BootZwolnij->isChecked();
}

QString InformacjePage::usbDriverButtonName() const
{
    return m_ui.LoadUsbDrv->objectName();
}

void InformacjePage::showMemoryTitle()
{
    // The memory group's title is the text of StaticText2, shown where the
    // other groups show theirs.
    m_ui.GroupBox6->setTitle(m_ui.StaticText2->text());
}

void InformacjePage::InformacjeShow(const QString& offeredVersion, const QString& driverFile)
{
    m_pageControl->setFocus();
    showOfferedVersion(offeredVersion);
    showDriverFileText(driverFile);
}

void InformacjePage::clearDeviceInfo()
{
    m_ui.BrakPamieci->hide();
    m_ui.wersja->clear();
    m_ui.Seryjny->clear();
    m_ui.Pamiec->clear();
    // No unit without a size.
    m_ui.lblPamiecKB->hide();
    m_ui.Zajete->setValue(0);
    // The kept seconds are zeroed too, so a later showRemainingTime does not bring the old time
    // back.
    m_remainingSeconds = 0;
    m_ui.Pozostalo->clear();
    m_ui.PozostaloJedn->clear();
    repaint();
    emit deviceInfoCleared();
}

void InformacjePage::showOfferedVersion(const QString& text)
{
    m_ui.wersjaBoot->setText(text);
    m_ui.wersjaBoot->repaint();
}

void InformacjePage::showOfferedAsDeviceVersion()
{
    m_ui.wersja->setText(m_ui.wersjaBoot->text());
    m_ui.wersja->repaint();
}

void InformacjePage::showDeviceVersion(const QString& version, const QString& serial)
{
    m_ui.wersja->setText(version);
    m_ui.Seryjny->setText(serial);
}

void InformacjePage::showIdentification(const Identification& identification)
{
    using Known = Identification::Known;
    // Only the group named by known is touched and the others keep what earlier calls showed;
    // Nothing changes nothing.
    switch (identification.known) {
    case Known::Nothing:
        break;
    case Known::Version:
        showDeviceVersion(DeviceVersionTextOf(identification), SerialNumberTextOf(identification));
        break;
    case Known::Channels:
        showChannelCount(identification.channelCount);
        showMemorySize(identification.memorySize);
        break;
    case Known::Whole:
        showMemoryFigures(identification.memory);
        break;
    }
}

void InformacjePage::showChannelCount(int count)
{
    m_ui.Kanalow->setText(QString::number(count));
    emit channelCountShown();
}

void InformacjePage::setKindList(DeviceKind kind)
{
    // The kind is the entry's index; a kind at or beyond KindCount gives -1, which leaves no entry
    // selected.
    m_ui.cbTypUrzadzenia->setCurrentIndex(kind < KindCount ? kind : -1);
}

void InformacjePage::showMemorySize(int kilobytes)
{
    m_ui.Pamiec->setText(QString::number(kilobytes));
    // The unit shows only beside a size; clearDeviceInfo hides it again.
    m_ui.lblPamiecKB->show();
}

void InformacjePage::showMemoryFigures(const MemoryFigures& figures)
{
    m_ui.Zajete->setVisible(figures.gaugeVisible);
    // An out-of-range position is clamped, e.g. 130 shows as 100 and -5 as 0.
    m_ui.Zajete->setValue(qBound(0, figures.gaugePosition, 100));
    // Stored first, since showRecordingState reads the member instead of taking the state.
    m_recordingState = figures.recordingState;
    showRecordingState();
    m_ui.BrakPamieci->setVisible(figures.recordingStateVisible);
    m_remainingSeconds = figures.remainingSeconds;
    showRemainingTime();
}

void InformacjePage::memoryErased()
{
    // Unlike clearDeviceInfo, version, serial number and memory size stay, and no signal is
    // emitted.
    m_ui.Zajete->setValue(0);
    m_ui.Zajete->repaint();
    m_remainingSeconds = 0;
    showRemainingTime();
    m_ui.BrakPamieci->hide();
}

void InformacjePage::showRecordingState()
{
    m_ui.BrakPamieci->setText(Translate(QString::fromLatin1(RecordingStateText(m_recordingState))));
    m_ui.BrakPamieci->repaint();
}

void InformacjePage::showRemainingTime()
{
    const RemainingTime left = FormatRemainingTime(m_remainingSeconds);
    m_ui.Pozostalo->setText(QString::fromStdString(left.number));
    // An empty unit stays empty instead of being passed to Translate.
    m_ui.PozostaloJedn->setText(left.unit.empty() ? QString() : Translate(QString::fromStdString(left.unit)));
    m_ui.Pozostalo->repaint();
    m_ui.PozostaloJedn->repaint();
}

}  // namespace pravik
