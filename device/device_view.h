// What a device task changes in the main window besides messages and the
// progress dialog: the device page, the kind list, the few buttons the
// identification enables, the channel editor around a read or a write.
//
// Every call has an empty default, so a front end without a window (the
// command-line tool, most tests) overrides only what it shows.
#pragma once

#include "device/device_info.h"
#include "model/device_catalogue.h"

#include <QString>

#include <cstdint>

namespace pravik {

class DeviceView {
  public:
    virtual ~DeviceView() = default;

    // Buttons a device task enables or disables by itself.
    enum class Button { OdczytYXP, ZapisYXP, Kasuj, Bootloaduj };
    virtual void setButtonEnabled(Button /*button*/, bool /*enabled*/) {}

    // Device page `Informacje`.
    // Empties version, serial number, memory, gauge, remaining time; hides
    // the recording state.
    virtual void clearDeviceInfo() {}
    // `wersjaBoot`: the firmware version the program can install.
    virtual void showOfferedVersion(const QString& /*text*/) {}
    // After a successful firmware update: `wersja` takes the text that
    // `wersjaBoot` shows, the version the device now runs.
    virtual void showOfferedAsDeviceVersion() {}
    // `wersja` and `Seryjny`.
    virtual void showDeviceVersion(const QString& /*version*/, const QString& /*serial*/) {}
    // The USB controller version word was read (0: no controller): decide on
    // the USB controller group and refresh the controller file information.
    virtual void usbControllerRead(std::uint16_t /*version*/) {}
    // `Kanalow` with the channel count; the channel boxes follow it.
    virtual void showChannelCount(int /*count*/) {}
    // `Pamiec`: the memory size in kB.
    virtual void showMemorySize(int /*kilobytes*/) {}
    // Gauge, recording state and remaining time.
    virtual void showMemoryFigures(const MemoryFigures& /*figures*/) {}
    // After a successful erase: gauge 0, remaining time empty, recording
    // state hidden.
    virtual void memoryErased() {}

    // The image was switched to another kind; the pages arrange themselves.
    virtual void kindSelected(DeviceKind /*kind*/) {}
    // The device kind list `cbTypUrzadzenia` shows this kind.
    virtual void setKindList(DeviceKind /*kind*/) {}
    // Device language list `JezykYXP`: a drop-down list that can be changed,
    // or a disabled plain box; firstEntry selects its first entry.
    virtual void setDeviceLanguageList(bool /*selectable*/, bool /*firstEntry*/) {}

    // Channel editor: commit pending edits into the image before a write;
    // refresh what depends on the channel's input type after a read.
    virtual void applyEditor() {}
    virtual void inputTypeChanged() {}
};

}  // namespace pravik
