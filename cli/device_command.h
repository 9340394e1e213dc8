// pravikctl's commands of one device and of configuration files, each run as
// the program's button runs its task: identify, read, clock, lock, erase,
// update, write, diff, check, convert, export, import.
#pragma once

#include "cli/command_table.h"
#include "cli/pravikctl_options.h"

#include <QStringList>

namespace pravik::cli {

// The commands of one device and of configuration files: identify, read,
// clock, lock, erase, update, write, diff, check, convert, export, import.
int RunOnDevice(const Invocation& in, const cli::CommandEntry& entry, QStringList fileNames);

}  // namespace pravik::cli
