// The safety steps around a change to a device, the same for every front end
// that changes one: the backup read before a change, a configuration file
// written over the device's own configuration, the read-back that verifies a
// write, and the action a run over an inventory does to each of its devices.
//
// Every step works on one bench: its device operations over its device link,
// its configuration files over the register link's file pseudo-slave, the
// backups it keeps (Bench::keepBackups), and every message goes through the
// bench's operator. What a step says when it stops a change is the front
// end's (SafetyTexts), since it names the front end's own options.
#pragma once

#include "bench/bench.h"
#include "bench/device_outcome.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pravik {

// A register whose value read back is not the value written.
struct RegisterMismatch {
    std::uint16_t reg = 0;
    std::uint16_t written = 0;
    std::uint16_t readBack = 0;
};

// What a verify found: the registers that differ, in the order written, and
// the configuration as written and as read back.
struct VerifyFinding {
    std::vector<RegisterMismatch> registers;
    ConfigImage written;
    ConfigImage readBack;
};

// What the steps tell the user when one stops a change, in the front end's
// words; each goes to the bench's operator as an error.
struct SafetyTexts {
    QString backupNotRead;    // the configuration could not be read for its backup
    QString backupNotKept;    // the backup of the configuration read could not be kept
    QString lacksParameters;  // the file lacks parameters, and the run did not say go ahead
    QString readBackFailed;   // the configuration could not be read back to verify a write
    // The device does not hold what was written.
    std::function<QString(const VerifyFinding&)> mismatch;
};

// The choices of a run.
struct SafetyChoices {
    bool kindGiven = false;  // the device must be of the selected kind (else its own is taken)
    bool answerYes = false;  // a file that lacks parameters is written all the same
    bool verify = true;      // a write is read back and compared
};

// Whether the configuration read last was kept as a backup; true when the
// bench keeps no backups.
bool BackupKept(const Bench& bench);
// The same before a change: when the backup was not kept, says so: the
// device must not be changed then.
bool BackupKeptBeforeChange(Bench& bench, const SafetyTexts& texts);

// Reads the device's configuration (kept as a backup by the bench) before a
// change; in Verify mode when the kind was given. False, with a message, when
// it cannot be read or its backup cannot be kept: nothing is changed then.
bool BackUpFirst(Bench& bench, const LinkTarget& target, const SafetyChoices& choices,
                 const SafetyTexts& texts);

// Writes the configuration file at path over the device's own configuration:
// the device's configuration is read first (its backup, which must be kept
// when the bench keeps backups) and the file loaded over it, so that every
// word the file lacks keeps the device's value rather than that of an empty
// image. A file that lacks parameters (each reported as the load goes) is
// written only with answerYes; a file the load refuses is never written.
// With verify the configuration is read back and compared. keptBefore, when
// given, receives the backup of the configuration the write replaced (empty
// without one), also when the write fails after it.
bool WriteOverDevice(Bench& bench, const LinkTarget& target, const QString& path,
                     const SafetyChoices& choices, const SafetyTexts& texts, QString* keptBefore = nullptr);

// Reads the device's configuration back after the bench's image was written
// and compares every register the read returns with the value written to it.
// The read-back is kept as a backup like any read. True when the device holds
// what was written; false, with a message, also when the read-back failed.
bool VerifyWrite(Bench& bench, const LinkTarget& target, const SafetyTexts& texts);

// One device of a run over an inventory: where it is, what the inventory says
// it is (nothing: anything) and its configuration file.
struct DeviceOrder {
    LinkTarget target;
    std::optional<DeviceKind> kind;
    QString serial;  // as the device page shows it; empty: any
    QString file;
};

enum class DeviceAction { Read, Check, Write, Update };

// What the action leaves to the run that calls it.
struct DeviceActionSteps {
    // Kept backups (through Bench::keepBackups, anew for each device, so
    // that a device keeps its own even when another of its serial number is
    // on another bus); warn hears a backup that could not be saved.
    bool backups = true;
    BackupWarning warn;
    // check: the fields in which the file differs from the device's
    // configuration, one line each ("section / field: file -> device"); none
    // when the file does not load.
    std::function<std::optional<QStringList>(const QString& file, const ConfigImage& device)> compare;
    // update: the firmware update itself, once the backup is kept; a failed
    // one may name its error and the row's message in out.
    std::function<bool(DeviceOutcome& out)> update;
};

// The action of a run on one device: the device is identified (read: its
// configuration read and kept) and compared with what the inventory says;
// a device that is not the inventory's is never changed. read keeps its
// backup, check compares it with its file, write writes its file over it
// (backup first, verify after), update keeps its backup and runs the update.
// The outcome's time and messages are the run's to fill in.
DeviceOutcome ActOnDevice(Bench& bench, const DeviceOrder& order, DeviceAction action,
                          const SafetyChoices& choices, const SafetyTexts& texts,
                          const DeviceActionSteps& steps);

}  // namespace pravik
