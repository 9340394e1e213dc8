// pravikctl's part of the configuration backups (files/configuration_backups.h):
// the backup kept after every configuration read, the read that backs a
// device up before write, update and erase change it, and the backups
// command that lists them.
#pragma once

#include "device/device_operations.h"

#include <QString>

namespace pravik::cli {

// Keeps every configuration read as a backup; a backup that cannot be kept
// is reported once on standard error ("pravikctl: warning: ..."), and the
// command goes on.
DeviceOperations::ReadObserver ConsoleBackupObserver();

// Reads the device's configuration (kept as a backup by the observer) before
// a command changes the device; in Verify mode when the kind was given.
// False, with a message through op, when it cannot be read: nothing is changed then.
bool BackUpFirst(DeviceOperations& ops, Operator& op, const LinkTarget& target, bool kindGiven);

// "1234-5601", "12345601" (any case): the folder name of that device. A
// usage error for anything else.
QString ParseSerial(const QString& text);

// pravikctl backups [--serial S]: one line per backup (device, time, kind,
// file), oldest first, or the JSON document. Exit status 0.
int ListBackups(const QString& device, bool json);

}  // namespace pravik::cli
