// One link's worth of the core, without widgets: the configuration image,
// the register link, the device operations, the configuration files, the
// flash-disk transfer, the firmware update and the firmware the program
// offers for the selected kind.
//
// A front end holds one bench per link and talks to the user through the
// Operator it gives the bench: the main window holds one and shows it, the
// command-line tool holds one, a run over several buses holds one per bus
// (each on a thread of its own: bench_thread.h). The bench wires the objects
// together once, so no front end builds them by hand.
#pragma once

#include "device/device_operations.h"
#include "device/operator.h"
#include "device/register_link.h"
#include "files/configuration_backups.h"
#include "files/configuration_file_view.h"
#include "files/configuration_files.h"
#include "files/flash_disk.h"
#include "files/usb_driver_files.h"
#include "model/config_image.h"
#include "update/firmware_update.h"

#include <pravik/shell_notify.h>

#include <QString>

#include <optional>

namespace pravik {

class Bench {
  public:
    // view: what a configuration-file load shows beyond the operator's calls,
    // and what a device read reports on its way; none: nothing.
    // driverFolder: the program folder whose controller firmware files the
    // flash disk offers; empty: none are looked for now (scanDriverFiles).
    // The offered firmware comes from the loader's image store.
    // deviceLink: what the device operations and the firmware update talk
    // over instead of the register link (a device in a test's own process);
    // the configuration files keep the register link's file pseudo-slave.
    // The bench does not own it.
    explicit Bench(Operator& op, ConfigurationFileView* view = nullptr, const QString& driverFolder = {},
                   DeviceLink* deviceLink = nullptr);
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    ConfigImage& image() { return m_image; }
    const ConfigImage& image() const { return m_image; }
    // The register link: the file pseudo-slave of the configuration files,
    // and the port of the device tasks unless the bench was given a link.
    RegisterLink& link() { return m_link; }
    // The link the device operations and the firmware update talk over.
    DeviceLink& deviceLink() { return m_deviceLink; }
    DeviceOperations& operations() { return m_operations; }
    const DeviceOperations& operations() const { return m_operations; }
    ConfigurationFiles& files() { return m_files; }
    FirmwareUpdate& update() { return m_update; }
    // The flash-disk buttons' handler; its transfer() works on a folder given.
    FlashDisk& flashDisk() { return m_flashDisk; }
    FlashDiskTransfer& flashDiskTransfer() { return m_flashDisk.transfer(); }
    // `ShellNotify1`: the drive watcher the flash disk waits on.
    TShellNotify& driveWatcher() { return m_driveWatcher; }
    Operator& op() { return m_operator; }
    // The view of a front end that builds it over the bench's image, after
    // the bench: from now on it shows loads and reads.
    void setView(ConfigurationFileView& view);

    // The controller firmware files of a program folder, looked for again.
    void scanDriverFiles(const QString& folder);
    const UsbDriverFiles& drivers() const { return m_drivers; }

    // The firmware the program offers for the selected kind, looked up again
    // (after every change of kind); nothing when the store has none.
    void lookUpOfferedFirmware();
    const std::optional<OfferedFirmware>& offered() const { return m_offered; }
    // Its version as the device page shows it; " not exist" (translated)
    // without one.
    QString offeredVersionText() const;

    // From now on every configuration the operations read is also kept as a
    // backup of its device (in folder), and a write cut off midway names the
    // device's kept configuration; warn hears a backup that could not be
    // saved. The window, pravikctl and each bus of a fleet run keep theirs
    // this way.
    void keepBackups(BackupWarning warn, const QString& folder = DefaultBackupFolder());
    // The backups kept since keepBackups; none without it.
    const ReadBackups* backups() const { return m_backups ? &*m_backups : nullptr; }

  private:
    Operator& m_operator;
    ConfigurationFileView m_noView;
    ConfigImage m_image;
    RegisterLink m_link;
    DeviceLink& m_deviceLink;
    DeviceOperations m_operations;
    ConfigurationFiles m_files;
    UsbDriverFiles m_drivers;
    TShellNotify m_driveWatcher;
    FirmwareUpdate m_update;
    FlashDisk m_flashDisk;
    std::optional<OfferedFirmware> m_offered;
    std::optional<ReadBackups> m_backups;
};

}  // namespace pravik
