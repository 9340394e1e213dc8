// The device page's two update groups as the window drives them: the
// firmware update behind `Bootloaduj` and the flash-disk transfers behind
// `Importuj`, `Eksportuj` and `LoadUsbDrv`, with what decides whether
// `Bootloaduj` and the group `UsbUpdateBox` are offered and what
// `WersjaUsbDrv` shows.
//
// The core does the work (FirmwareUpdate, FlashDisk, both on the window's
// bench, with the controller firmware files found at start-up and the drive
// watcher `ShellNotify1`) and talks to the user through the window's
// Operator; this class applies the visibility rules to the page's controls
// at the moments the window reports.
#pragma once

#include "bench/bench.h"

#include <pravik/shell_notify.h>

#include <QString>

#include <cstdint>

namespace pravik {

class InformacjePage;

class UpdateCommands {
  public:
    UpdateCommands(Bench& bench, InformacjePage& page);
    UpdateCommands(const UpdateCommands&) = delete;
    UpdateCommands& operator=(const UpdateCommands&) = delete;

    // The controller firmware files of the program folder, looked for once
    // at start-up.
    void scanDriverFiles(const QString& folder);

    // ---- The buttons; each runs to its end --------------------------------
    // slow: `BootZwolnij`, the bootloader at 38400 bit/s.
    bool BootloadujClick(const LinkTarget& target, bool slow);
    // senderName: the object name of the button pressed.
    void HandleFlashDisk(const QString& senderName);

    // ---- The moments that decide `Bootloaduj` and `UsbUpdateBox` -----------
    // Window creation, once the update mode is known.
    void startUp();
    // A kind was applied (start-up, device list, identification, file).
    void kindApplied(DeviceKind kind);
    // The user chose a kind in the device list, after it was applied.
    void kindChosen();
    // The identification read the controller version word of a device of
    // this kind (0: none): the group follows it, `WersjaUsbDrv` is refreshed.
    void controllerRead(DeviceKind kind, std::uint16_t controllerWord);

    // `WersjaUsbDrv` for the controller of the last identified device.
    QString driverFileText() const;

    FirmwareUpdate& update() { return m_bench.update(); }
    FlashDisk& flashDisk() { return m_bench.flashDisk(); }
    TShellNotify& shellNotify1() { return m_bench.driveWatcher(); }
    const UsbDriverFiles& drivers() const { return m_bench.drivers(); }

  private:
    Bench& m_bench;
    DeviceOperations& m_ops;
    InformacjePage& m_page;
};

}  // namespace pravik
