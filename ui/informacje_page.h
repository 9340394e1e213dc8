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

    Ui::Informacje ui;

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
    void showDeviceVersion(const QString& version, const QString& serial) override;
    void showChannelCount(int count) override;
    void showMemorySize(int kilobytes) override;
    // Gauge, recording state and remaining time, as an identification
    // computed them.
    void showMemoryFigures(const MemoryFigures& figures) override;
    // After an erase: gauge 0, remaining time empty, recording state hidden.
    void memoryErased() override;
    // The kind list shows this kind; none for a kind it does not hold.
    void setKindList(DeviceKind kind) override;

    // The recording state and the remaining time in the current language,
    // from the values kept since the last identification.
    void showRecordingState();
    void showRemainingTime();
    // The memory group's title: the text of `StaticText2`, which the group
    // shows as its title, like the page's other groups.
    void showMemoryTitle();

  signals:
    // After clearDeviceInfo and showChannelCount, for what follows them
    // outside the page (the editor's output times and channel boxes).
    void deviceInfoCleared();
    void channelCountShown();

  private:
    QTabWidget* m_pageControl;
    int m_recordingState = RecordingDisabled;
    std::uint32_t m_remainingSeconds = 0;
};

}  // namespace pravik
