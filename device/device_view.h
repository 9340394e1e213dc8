// What a device task changes in the main window besides messages and the
// progress dialog, in three roles: the device page (DeviceView), the
// window's commands and arrangement (WindowView), and the channel editor
// around a read or a write (EditorHooks).
//
// Every call has an empty default, so a front end without a window (the
// command-line tool, most tests) overrides only what it shows.
#pragma once

#include "device/device_info.h"
#include "device/task_outcome.h"
#include "model/device_catalogue.h"

#include <QString>

#include <cstdint>

namespace pravik {

// Device page `Informacje`.
class DeviceView {
  public:
    virtual ~DeviceView() = default;

    // What a device task enables or disables by itself while it runs or
    // after an identification (WindowView): reading and writing the
    // configuration, erasing the logger memory, updating the firmware. The
    // window maps each to its command.
    enum class Capability { ReadDevice, WriteDevice, EraseMemory, UpdateFirmware };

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
    // `Kanalow` with the channel count; the channel boxes follow it.
    virtual void showChannelCount(int /*count*/) {}
    // `Pamiec`: the memory size in kB.
    virtual void showMemorySize(int /*kilobytes*/) {}
    // Gauge, recording state and remaining time.
    virtual void showMemoryFigures(const MemoryFigures& /*figures*/) {}
    // After a successful erase: gauge 0, remaining time empty, recording
    // state hidden.
    virtual void memoryErased() {}
    // The device kind list `cbTypUrzadzenia` shows this kind.
    virtual void setKindList(DeviceKind /*kind*/) {}
    // A whole identification, after the calls above have shown its parts as
    // it went: for a front end that shows the device page as one value (the
    // command-line tool).
    virtual void showIdentification(const Identification& /*identification*/) {}
};

// The window around the pages: its commands, the buttons a task enables,
// the pages and groups a kind shows.
class WindowView {
  public:
    virtual ~WindowView() = default;

    // Enables or disables the command buttons of the main window.
    virtual void setCommandsEnabled(bool /*enabled*/) {}
    virtual void setCapabilityEnabled(DeviceView::Capability /*capability*/, bool /*enabled*/) {}
    // The USB controller version word was read (0: no controller): decide on
    // the USB controller group and refresh the controller file information.
    virtual void usbControllerRead(std::uint16_t /*version*/) {}
    // The image was switched to another kind; the pages arrange themselves.
    virtual void kindSelected(DeviceKind /*kind*/) {}
    // Device language list `JezykYXP`: a drop-down list that can be changed,
    // or a disabled plain box; firstEntry selects its first entry.
    virtual void setDeviceLanguageList(bool /*selectable*/, bool /*firstEntry*/) {}
};

// Channel editor: commit pending edits into the image before a write;
// refresh what depends on the channel's input type after a read.
class EditorHooks {
  public:
    virtual ~EditorHooks() = default;

    virtual void applyEditor() {}
    virtual void inputTypeChanged() {}
};

}  // namespace pravik
