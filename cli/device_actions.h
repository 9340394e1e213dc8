// What a command does to one device, shared by the single-device commands
// and the fleet runs over an inventory: the same reads, writes, verifies and
// comparisons, with every message going through the operator given.
#pragma once

#include "bench/bench.h"
#include "device/device_operations.h"
#include "files/configuration_backups.h"

#include <QString>

#include <memory>

namespace pravik::cli {

// What the commands work with: one bench's core and the run's choices.
struct Tools {
    ConfigImage& image;
    RegisterLink& link;
    DeviceOperations& ops;
    ConfigurationFiles& files;
    FlashDiskTransfer& flashDisk;
    FirmwareUpdate& update;
    bool slow = false;                     // update at 38400 bit/s
    bool answerYes = false;                // --yes
    bool kindGiven = false;                // the device must be of the selected kind
    bool verify = true;                    // write: read back and compare
    const ReadBackups* backups = nullptr;  // the bench's, keeping each configuration read; none: --no-backup
    QString keptBefore = {};               // write: the backup of the configuration it replaced
    Operator* op = nullptr;
};

// Whether the configuration read last was kept as a backup; with no backups
// kept (--no-backup) always true.
bool BackupKept(const Tools& t);
// The same before a command changes the device; when the backup was not
// kept, says so through the operator: the device must not be changed then.
bool BackupKeptBeforeChange(const Tools& t);

// The tools of a bench, its own operator speaking for them, with the backups
// it keeps (Bench::keepBackups before this call).
Tools ToolsOf(Bench& bench);

// write: the device's own configuration is read first (its backup, which
// must be kept unless backups are off) and the file loaded over it, so that
// every word the file lacks keeps the device's value rather than that of an
// empty image. A file that lacks parameters (each reported
// as the load goes) is written only with answerYes; a file the load refuses
// is never written. With verify the configuration is read back and compared.
bool WriteFile(Tools& t, const LinkTarget& target, const QString& path);

// clock, lock, erase: the device is identified before the command asks its
// question, so a device of another kind than --kind gives is refused before
// anyone is asked anything; without --kind the device's own kind is taken.
bool IdentifyBeforeAsking(Tools& t, const LinkTarget& target);

}  // namespace pravik::cli
