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

// The device page: what the program knows of the device on the link.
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
    // The firmware version the program can install for the selected kind.
    virtual void showOfferedVersion(const QString& /*text*/) {}
    // After a successful firmware update: the device's version becomes the
    // text the offered version shows, the version the device now runs.
    virtual void showOfferedAsDeviceVersion() {}
    // The channel count of the configuration (after an identification or a
    // file load); the channel boxes follow it.
    virtual void showChannelCount(int /*count*/) {}
    // The identification as far as the device has answered, once for each
    // part as it is added: identification.known names the newest part and
    // the value holds every part before it, so the page fills as the device
    // answers and keeps what it learned when a later read fails. Known::Whole
    // comes once, when the identification is done.
    virtual void showIdentification(const Identification& /*identification*/) {}
    // After a successful erase: gauge 0, remaining time empty, recording
    // state hidden.
    virtual void memoryErased() {}
    // The device kind list shows this kind.
    virtual void setKindList(DeviceKind /*kind*/) {}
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
    // The device language list: a drop-down list that can be changed, or a
    // disabled plain box; firstEntry selects its first entry.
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
