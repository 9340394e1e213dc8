// pravikctl's part of the configuration backups (files/configuration_backups.h):
// the backup kept after every configuration read, the read that backs a
// device up before write, update and erase change it, and the backups
// command that lists them.
#pragma once

#include "device/device_info.h"
#include "device/device_operations.h"
#include "files/configuration_backups.h"

#include <QString>

#include <memory>
#include <optional>

namespace pravik::cli {

struct Tools;

// What pravikctl says of a backup that could not be kept: one line on
// standard error ("pravikctl: warning: ..."); the bench keeps the backups.
void ConsoleBackupWarning(const QString& detail);

// Reads the device's configuration (kept as a backup by the tools' backups)
// before a command changes the device; in Verify mode when the kind was
// given. False, with a message through the tools' operator, when it cannot be
// read or its backup cannot be kept: nothing is changed then.
bool BackUpFirst(Tools& t, const LinkTarget& target);

// A serial number in any form ParseSerialNumber takes ("1234 P 5601",
// "1234-5601", "12345601", any case). A usage error for anything else.
SerialNumber ParseSerial(const QString& text);

// pravikctl backups [--serial S]: one line per backup (device, time, kind,
// file), oldest first, or the JSON document. Exit status 0.
int ListBackups(std::optional<SerialNumber> device, bool json);

}  // namespace pravik::cli
