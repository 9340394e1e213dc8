// pravikctl's commands beside those of one device: fleet, kinds, backups
// and scan, and the help.
#pragma once

#include "cli/command_table.h"
#include "cli/pravikctl_options.h"

#include <QCommandLineParser>
#include <QStringList>

namespace pravik::cli {

// fleet INVENTORY ACTION.
int RunFleetCommand(const Invocation& in, const QStringList& positional);
int RunKindsCommand(const Invocation& in);
int RunBackupsCommand(const Invocation& in);
int RunScanCommand(const Invocation& in);
// --help, -h and -?: the overview, or with a command the help of that one;
// --help-all: the overview with Qt's own options.
void ServeHelp(QCommandLineParser& parser, const QStringList& arguments, const cli::CommandTable& table,
               const Options& options);

}  // namespace pravik::cli
