// What a command does to one device: the bench's safety steps
// (bench/device_safety.h) with the run's choices and in pravikctl's words,
// every message going through the bench's operator. The fleet runs take the
// same steps through the bench's action on a device.
#pragma once

#include "bench/bench.h"
#include "bench/device_safety.h"
#include "device/device_operations.h"
#include "files/configuration_backups.h"

#include <QString>

#include <memory>

namespace pravik::cli {

// What the commands work with: one bench's core and the run's choices.
struct Tools {
    Bench& bench;  // whose safety steps the commands take
    ConfigImage& image;
    DeviceLink& link;  // the device traffic: the bench's device link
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

// What pravikctl says when a safety step of the bench stops a change.
const SafetyTexts& ConsoleSafetyTexts();
// The run's choices as the bench's safety steps take them.
SafetyChoices ChoicesOf(const Tools& t);

// Whether the configuration read last was kept as a backup; with no backups
// kept (--no-backup) always true.
bool BackupKept(const Tools& t);

// The tools of a bench, its own operator speaking for them, with the backups
// it keeps (Bench::keepBackups before this call).
Tools ToolsOf(Bench& bench);

// write: the bench's WriteOverDevice with the run's choices; the backup of
// the configuration it replaced is kept in keptBefore.
bool WriteFile(Tools& t, const LinkTarget& target, const QString& path);

// clock, lock, erase: the device is identified before the command asks its
// question, so a device of another kind than --kind gives is refused before
// anyone is asked anything; without --kind the device's own kind is taken.
bool IdentifyBeforeAsking(Tools& t, const LinkTarget& target);

}  // namespace pravik::cli
