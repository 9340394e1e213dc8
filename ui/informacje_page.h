// Page `Informacje`, "Device information": what the last identification
// learned (kind, channel count, serial number, versions, memory, recording
// state and remaining time), the firmware the program offers, the erase
// button, and the firmware and USB controller update groups. It is the
// device page role of the window's operator: what a task learns about the
// device is shown here.
#pragma once

#include "ui_informacje.h"

#include "device/device_info.h"
#include "device/device_view.h"

#include <QWidget>

#include <cstdint>

class QTabWidget;

namespace pravik {

class InformacjePage : public QWidget, public DeviceView {
    Q_OBJECT

  public:
    explicit InformacjePage(QTabWidget* pageControl);

    // Every time the page comes into view: focus to the page control, the
    // offered firmware version (text as shown in `wersjaBoot`) and the
    // newest USB controller firmware file (as shown in `WersjaUsbDrv`).
    void InformacjeShow(const QString& offeredVersion, const QString& driverFile);

    // Empties version, serial number and memory size, the gauge and the
    // remaining time, and hides the recording state. Kind list, channel
    // count and offered version stay.
    void clearDeviceInfo() override;
    void showOfferedVersion(const QString& text) override;
    // After a firmware update: the device runs what `wersjaBoot` offered.
    void showOfferedAsDeviceVersion() override;
    void showChannelCount(int count) override;
    // The newest part of the identification: version and serial number,
    // then channel count and memory size, then the memory figures.
    void showIdentification(const Identification& identification) override;
    void showDeviceVersion(const QString& version, const QString& serial);
    void showMemorySize(int kilobytes);
    // Gauge, recording state and remaining time, as an identification
    // computed them.
    void showMemoryFigures(const MemoryFigures& figures);
    // After an erase: gauge 0, remaining time empty, recording state hidden.
    void memoryErased() override;
    // The kind list shows this kind; none for a kind it does not hold.
    void setKindList(DeviceKind kind) override;

    // The device list `cbTypUrzadzenia`: the entry selected (-1 none), its
    // count and markup; on or off (a kind fixed by the update mode).
    int kindIndex() const;
    void selectKindIndex(int index);
    int kindCount() const;
    QString kindMarkup(int index) const;
    void setKindListEnabled(bool enabled);
    // The entries again in the current language, the selection kept.
    void refillKindList();
    // `Kanalow` with the channel count a kind has before an identification.
    void showKindChannelCount(DeviceKind kind);
    // `lblInputTypesVal`: the input types of the kind.
    void showInputTypes(const QString& text);
    // `Kasuj` and `Bootloaduj` on or off; the USB controller group shown or
    // hidden; `WersjaUsbDrv`: the newest controller firmware file.
    void setEraseEnabled(bool enabled);
    void setUpdateEnabled(bool enabled);
    void showUsbUpdateGroup(bool shown);
    void showDriverFileText(const QString& text);
    // `BootZwolnij`: the update goes at the slow pace.
    bool slowUpdate() const;
    // The name the flash disk knows the controller update button by.
    QString usbDriverButtonName() const;

    // The recording state and the remaining time in the current language,
    // from the values kept since the last identification.
    void showRecordingState();
    void showRemainingTime();
    // The memory group's title: the text of `StaticText2`, which the group
    // shows as its title, like the page's other groups.
    void showMemoryTitle();

  signals:
    // `Kasuj`, `Bootloaduj` and `LoadUsbDrv` were pressed.
    void eraseRequested();
    void updateRequested();
    void usbDriverRequested();
    // The user picked an entry of the device list; the list opens.
    void kindPicked();
    void kindListOpening();
    // After clearDeviceInfo and showChannelCount, for what follows them
    // outside the page (the editor's output times and channel boxes).
    void deviceInfoCleared();
    void channelCountShown();

  private:
    // The form stays the page's own; the editor's control tables and the
    // page's text table work on it directly.
    friend void RetranslateInformacje(InformacjePage& page);
    Ui::Informacje m_ui;
    QTabWidget* m_pageControl;
    int m_recordingState = RecordingDisabled;
    std::uint32_t m_remainingSeconds = 0;
};

}  // namespace pravik
