// Configurations and controller firmware by USB flash disk.
//
// FlashDiskTransfer does the work on a flash disk's root folder: export the
// configuration of the selected kind as its fixed file name, import it back,
// or copy the newest controller firmware for the connected device's
// controller. FlashDisk is the handler of the buttons `Importuj`,
// `Eksportuj` and `LoadUsbDrv`: it asks the user to plug the flash disk in,
// waits about five seconds for a drive to appear, and runs the action on it.
//
// A drive root is a folder path ending in "/" (the mount point of the flash
// disk); one without the slash is taken as well.
#pragma once

#include "files/configuration_files.h"
#include "files/usb_driver_files.h"

#include "device/operator.h"
#include "model/config_image.h"

#include <pravik/shell_notify.h>

#include <QString>

#include <cstdint>
#include <functional>

namespace pravik {

// The USB controller version word (register 0xFFF8) that the last
// identification read; 0 when it read none.
using ControllerVersionSource = std::function<std::uint16_t()>;

class FlashDiskTransfer {
  public:
    // drivers are the controller firmware files found at start-up.
    FlashDiskTransfer(ConfigImage& image, ConfigurationFiles& files, Operator& op,
                      ControllerVersionSource controllerVersion, const UsbDriverFiles& drivers);

    // Saves the configuration to the drive as the selected kind's file.
    bool exportTo(const QString& drive);
    // Loads the selected kind's file from the drive; a drive without it gets
    // "Configuration for import settings not found" and nothing changes.
    bool importFrom(const QString& drive);
    // Copies the newest controller firmware file for the device's controller
    // generation to the drive ("ftrfb.ftd" for the first generation,
    // "FTRFBV2.FTD" otherwise), replacing what is there. The copy is written
    // beside the target and renamed over it once complete, so a failed copy
    // leaves no partial file.
    bool copyUsbDriver(const QString& drive);

    // The full path of a file on a drive.
    static QString onDrive(const QString& drive, const QString& fileName);

  private:
    ConfigImage& m_image;
    ConfigurationFiles& m_files;
    Operator& m_op;
    ControllerVersionSource m_controllerVersion;
    const UsbDriverFiles& m_drivers;
};

// Pending action of the wait and the arrival mark.
enum class FlashDiskAction : std::uint8_t { None = 0, Import = 1, Export = 2, CopyUsbDriver = 3 };
// The action of a button, by its object name: "Importuj", "Eksportuj",
// "LoadUsbDrv"; None for any other.
FlashDiskAction FlashDiskActionOf(const QString& senderName);

class FlashDisk {
  public:
    // drives is `ShellNotify1`: inactive until a button is pressed, asking
    // for drive arrivals (a TShellNotify with NotifyEvents [neDriveAdd]).
    // Its notifications come here while this object lives.
    FlashDisk(ConfigImage& image, ConfigurationFiles& files, Operator& op,
              ControllerVersionSource controllerVersion, const UsbDriverFiles& drivers,
              DriveArrivalSource& drives);
    ~FlashDisk();
    FlashDisk(const FlashDisk&) = delete;
    FlashDisk& operator=(const FlashDisk&) = delete;

    // The button with this object name was pressed. Runs to its end: the
    // commands are disabled meanwhile and enabled again whatever the outcome.
    void HandleFlashDisk(const QString& senderName);
    // A notification of the drive source: the first new drive during a wait
    // is the flash disk; the source is switched off at once.
    void ShellNotify1Notify(TShellNotifyEvent event, const QString& path1, const QString& path2);

    // The blocking 500 ms pauses of the wait; tests make them instant.
    void setSleep(std::function<void(int milliseconds)> sleep) { m_sleep = std::move(sleep); }

    FlashDiskTransfer& transfer() { return m_transfer; }

  private:
    bool waitForDrive(FlashDiskAction action);
    void run(FlashDiskAction action, const QString& drive);

    FlashDiskTransfer m_transfer;
    Operator& m_op;
    DriveArrivalSource& m_drives;
    std::function<void(int)> m_sleep;
    FlashDiskAction m_pending = FlashDiskAction::None;
    FlashDiskAction m_arrived = FlashDiskAction::None;
    QString m_drivePath;
};

}  // namespace pravik
