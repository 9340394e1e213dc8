// pravikctl: the device commands of the program from the command line, for
// scripts and service work.
//
//   pravikctl [--port COMn|URL] [--address A] [--speed B] [--kind K] [--yes] [--trace FILE]
//             identify | read [--out FILE.dlc] | clock | lock | erase
//             | update [--slow] [--recover] | export DIR | import DIR
//             | write FILE | check FILE | convert LEGACY FILE.dlc
//   pravikctl [--port COMn,...] scan [--speeds L] [--addresses L] [--timeout MS] [--first]
//             [--inventory-out FILE]
//   pravikctl [--yes] [--json] [--report FILE] fleet INVENTORY read | check | write | update
//   pravikctl [--json] kinds | backups [--serial S]
//   pravikctl help [COMMAND] | COMMAND --help
//
// main is the table of the commands (cli/command_table.h): each command's
// words, the options that go with it, its summary and help, and the function
// that runs it. The command line is checked against the table before the
// command runs; the manual page and the completions are checked against it
// by a test.
//
// Each command runs the same task as the program's button: the same requests
// on the wire, the same messages (on standard error), the same questions
// (answered Yes only with --yes; otherwise the command stops, as when the
// user says No). The file commands load and save configuration files as the
// program's file buttons do, with the kind given by --kind (kind 0 without
// it) as the selected kind; export and import do what the flash-disk buttons
// do, on the folder given (the flash disk's mount point) without waiting for
// a drive. The exit status is 0 on success, 1 when the task failed, a
// question stopped it or standard output could not be written, 2 for a bad
// command line (found before any port is opened or file read).
//
// write reads the device's configuration first and loads the file over it,
// so words the file lacks keep the device's values; a file that lacks
// parameters is written only with --yes.
#include "cli/command_line.h"
#include "cli/command_output.h"
#include "cli/command_table.h"
#include "cli/device_command.h"
#include "cli/pravikctl_options.h"
#include "cli/printable_text.h"
#include "cli/run_commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>

using namespace pravik;

namespace {

using cli::ExitOk;
using cli::Finish;
using cli::Invocation;
using cli::Options;
using cli::Out;
using cli::RunBackupsCommand;
using cli::RunFleetCommand;
using cli::RunKindsCommand;
using cli::RunOnDevice;
using cli::RunScanCommand;
using cli::ServeHelp;
using cli::UsageError;

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pravikctl"));
    QCommandLineParser cli;
    const Options o;
    const Invocation in{cli, o};

    // What goes with each device or file command: the line, the kind and the
    // run.
    const QStringList device{QStringLiteral("port"), QStringLiteral("address"), QStringLiteral("speed"),
                             QStringLiteral("kind"), QStringLiteral("yes"),     QStringLiteral("no-backup"),
                             QStringLiteral("trace")};
    const QString json = QStringLiteral("json");
    const auto onDevice = [&in](const cli::CommandEntry& command, const QStringList& arguments) {
        return RunOnDevice(in, command, arguments);
    };

    // The commands, in the order the help lists them.
    const cli::CommandTable commands{
        {QStringLiteral("identify"),
         {},
         0,
         0,
         {},
         device + QStringList{json},
         QStringLiteral("identify the device and show what its device page shows"),
         QStringLiteral(
             "Identifies the device at --address on --port, as the program's identify button does, "
             "and shows what its device page shows: kind, channels, serial number, firmware, "
             "memory and recording, the firmware Pravik offers for it."),
         onDevice},
        {QStringLiteral("read"),
         {},
         0,
         0,
         {},
         device + QStringList{json, QStringLiteral("out")},
         QStringLiteral(
             "read the whole configuration and print it; with --out FILE.dlc save it to a register "
             "file"),
         QStringLiteral(
             "Reads the whole configuration of the device and prints it, or with --out saves it to "
             "a register file. A backup of every configuration read is kept (see backups) unless "
             "--no-backup is given; a read whose backup cannot be kept fails."),
         onDevice},
        {QStringLiteral("clock"),
         {},
         0,
         0,
         {},
         device + QStringList{json},
         QStringLiteral("set the device clock to this computer's local time"),
         QStringLiteral("Sets the device clock to this computer's local time. The device must be of the kind "
                        "given with --kind; the question is answered Yes only with --yes."),
         onDevice},
        {QStringLiteral("lock"),
         {},
         0,
         0,
         {},
         device + QStringList{json},
         QStringLiteral("lock register writes (unlocking is done on the device)"),
         QStringLiteral("Locks the device's registers against writes; unlocking is done on the device. The "
                        "device must be of the kind given with --kind."),
         onDevice},
        {QStringLiteral("erase"),
         {},
         0,
         0,
         {},
         device + QStringList{json},
         QStringLiteral("erase the logger memory (the device must stand in its \"Device information\" menu)"),
         QStringLiteral(
             "Erases the logger memory. The device must be of the kind given with --kind and stand "
             "in its \"Device information\" menu; its configuration is backed up first unless "
             "--no-backup is given."),
         onDevice},
        {QStringLiteral("update"),
         {},
         0,
         0,
         {},
         device + QStringList{json, QStringLiteral("slow"), QStringLiteral("recover")},
         QStringLiteral("update the device firmware to what Pravik offers for its kind (see --slow, "
                        "--recover)"),
         QStringLiteral(
             "Updates the device firmware to what Pravik offers for its kind, through the device's "
             "serial bootloader, after a backup of its configuration. Ctrl+C is taken between "
             "steps, not in the middle of one."),
         onDevice},
        {QStringLiteral("write"),
         QStringLiteral("FILE"),
         1,
         1,
         {},
         device + QStringList{json, QStringLiteral("no-verify")},
         QStringLiteral("read the device's configuration, load a configuration file over it and write the "
                        "result to the device (a file that lacks parameters only with --yes)"),
         QStringLiteral("Reads the device's configuration, loads FILE over it, so that words the file lacks "
                        "keep the device's values, and writes the result to the device; then reads it back "
                        "and compares (exit status 1 when it differs) unless --no-verify is given. A file "
                        "that lacks parameters is written only with --yes. The configuration it replaces is "
                        "backed up first unless --no-backup is given."),
         onDevice},
        {QStringLiteral("diff"),
         QStringLiteral("A [B]"),
         1,
         2,
         {},
         device + QStringList{json},
         QStringLiteral("compare configuration file A with the device, or with file B, field by field; exit "
                        "status 0 same, 1 different, 2 error"),
         QStringLiteral(
             "Compares configuration file A with the device's configuration, or with file B, field "
             "by field in engineering units; only the fields that differ are shown, each with both "
             "values.\n\nExit status: 0 the same, 1 different, 2 an error or a bad command line."),
         onDevice},
        {QStringLiteral("check"),
         QStringLiteral("FILE"),
         1,
         1,
         {},
         device + QStringList{json},
         QStringLiteral(
             "load a configuration file (.dlc or legacy) as the program would, showing its messages"),
         QStringLiteral(
             "Loads a configuration file (.dlc or legacy) as the program would, with the kind given "
             "by --kind (kind 0 without it) as the selected kind, and shows its messages. No "
             "device is asked."),
         onDevice},
        {QStringLiteral("convert"),
         QStringLiteral("LEGACY FILE.dlc"),
         2,
         2,
         {},
         device,
         QStringLiteral("load a legacy configuration file and save it as a register file"),
         QStringLiteral("Loads the legacy configuration file LEGACY and saves it as the register file "
                        "FILE.dlc, which must not be the same file. No device is asked."),
         onDevice},
        {QStringLiteral("export"),
         QStringLiteral("DIR"),
         1,
         1,
         {},
         device,
         QStringLiteral("read the configuration from the device into DIR, a flash disk's mount point, as the "
                        "file the device looks for there"),
         QStringLiteral("Reads the configuration from the device and saves it into DIR, a flash disk's mount "
                        "point, as the file the device looks for there (CFG_Qnn.dlc of its kind)."),
         onDevice},
        {QStringLiteral("import"),
         QStringLiteral("DIR"),
         1,
         1,
         {},
         device,
         QStringLiteral(
             "load the configuration file of --kind from DIR, a flash disk's mount point, and print "
             "it"),
         QStringLiteral("Loads the configuration file of the kind given by --kind from DIR, a flash disk's "
                        "mount point, and prints it. No device is asked."),
         onDevice},
        {QStringLiteral("backups"),
         {},
         0,
         0,
         {},
         device + QStringList{json, QStringLiteral("serial")},
         QStringLiteral("list the backups kept of every configuration read (under $XDG_DATA_HOME/pravik/"
                        "backups); --serial S: those of one device"),
         QStringLiteral("Lists the backups kept of every configuration read (device, time, kind, file), "
                        "oldest first, from $XDG_DATA_HOME/pravik/backups (~/.local/share/pravik/backups); "
                        "with --serial only those of one device. No device is asked."),
         [&in](const cli::CommandEntry&, const QStringList&) { return RunBackupsCommand(in); }},
        {QStringLiteral("kinds"),
         {},
         0,
         0,
         QStringLiteral("kinds takes no argument"),
         {json},
         QStringLiteral("list the device kinds: number, role, channels, outputs and inputs"),
         QStringLiteral("Lists the device kinds 0-21: each kind's number, role (logger or indicator), "
                        "channels, outputs and inputs with their ranges: the numbers --kind and an "
                        "inventory's kind column take."),
         [&in](const cli::CommandEntry&, const QStringList&) { return RunKindsCommand(in); }},
        {QStringLiteral("scan"),
         {},
         0,
         0,
         {},
         {QStringLiteral("port"), QStringLiteral("speed"), QStringLiteral("speeds"),
          QStringLiteral("addresses"), QStringLiteral("timeout"), QStringLiteral("first"),
          QStringLiteral("no-backup"), json, QStringLiteral("trace"), QStringLiteral("inventory-out")},
         QStringLiteral("find the devices on the buses of --port (a list such as COM7,COM8: scanned in "
                        "parallel), then list them; exit status 0 when one was found, 1 when none; "
                        "--inventory-out FILE writes them as an inventory"),
         QStringLiteral("Finds the devices on the buses of --port (a list such as COM7,COM8 or URLs: scanned "
                        "in parallel) at each speed of --speeds and each address of --addresses, identifies "
                        "each one found and lists them. With --inventory-out also writes them to FILE as an "
                        "inventory for fleet.\n\nExit status: 0 when a device was found, 1 when none."),
         [&in](const cli::CommandEntry&, const QStringList&) { return RunScanCommand(in); }},
        {QStringLiteral("fleet"),
         QStringLiteral("INVENTORY ACTION"),
         2,
         2,
         QStringLiteral("fleet takes INVENTORY ACTION (read, check, write or update)"),
         {QStringLiteral("yes"), QStringLiteral("no-backup"), QStringLiteral("no-verify"), json,
          QStringLiteral("trace"), QStringLiteral("report"), QStringLiteral("slow")},
         QStringLiteral("one action over every device of an inventory (CSV: name,port,speed,address,kind,"
                        "serial,file), the buses in parallel, the devices of a bus in turn: read backs each "
                        "device up, check compares it with its file, write writes its file (backup, verify), "
                        "update its firmware; exit status 0 all done, 1 some failed, 2 bad inventory"),
         QStringLiteral(
             "Does ACTION to every device of INVENTORY, a CSV file with the columns name, port, "
             "speed, address, kind, serial and file: the buses side by side, the devices of one bus "
             "in turn; one device failing never stops the others. read identifies every device and "
             "keeps a backup of its configuration; check compares each device with its file; write "
             "writes each device's file, with a backup before and a verify after (--no-verify goes "
             "with write only); update updates the firmware (--slow goes with update only). write "
             "and update ask once for the whole run; without a terminal only --yes goes ahead."
             "\n\nExit status: 0 all done, 1 a device failed, drifted, was refused or skipped, 2 a "
             "bad inventory (nothing was sent)."),
         [&in](const cli::CommandEntry&, const QStringList& arguments) {
             return RunFleetCommand(in, arguments);
         }},
        {QStringLiteral("help"),
         QStringLiteral("[COMMAND]"),
         0,
         1,
         QStringLiteral("help takes one command at most"),
         {},
         QStringLiteral("this overview, or with a command that command's usage, options and help"),
         QStringLiteral("Shows the overview of every command, or with COMMAND that command's usage, the "
                        "options that go with it and its help (as COMMAND --help does)."),
         [&](const cli::CommandEntry&, const QStringList& arguments) {
             if (arguments.isEmpty()) {
                 Out(cli.helpText());
                 return Finish(ExitOk);
             }
             const cli::CommandEntry* command = cli::FindCommand(commands, arguments[0]);
             if (command == nullptr)
                 cli::RefuseUnknownCommand(commands, arguments[0]);
             Out(cli::CommandHelp(*command, o.all()));
             return Finish(ExitOk);
         }},
    };

    cli.setApplicationDescription(
        QStringLiteral("Device commands of Pravik over a serial port.\n\nCommands:\n") +
        cli::CommandOverview(commands) + QLatin1Char('\n') +
        cli::WrapText(QStringLiteral("\"pravikctl help COMMAND\" or \"pravikctl COMMAND --help\" shows the "
                                     "options that go with a command and its help."),
                      cli::TextWidth)
            .join(QLatin1Char('\n')) +
        QStringLiteral("\n\n") +
        cli::WrapText(QStringLiteral("Exit status: 0 done, 1 failed or stopped at a question, 2 bad "
                                     "command line; diff: 0 same, 1 different, 2 error or bad "
                                     "command line."),
                      cli::TextWidth)
            .join(QLatin1Char('\n')));
    cli.addHelpOption();
    cli.addOptions(o.all());
    cli.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral("identify, read, clock, lock, erase, update, export DIR, import "
                       "DIR, write FILE, check FILE, convert LEGACY FILE.dlc, diff A [B], backups, kinds, "
                       "scan, fleet INVENTORY ACTION or help [COMMAND]"));
    cli::ParseArguments(cli, QCoreApplication::arguments());
    ServeHelp(cli, QCoreApplication::arguments(), commands, o);

    const QStringList positional = cli.positionalArguments();
    if (positional.isEmpty())
        UsageError(QStringLiteral("give one command: identify, read, clock, lock, erase, update, export, "
                                  "import, write, check, convert, diff, backups, kinds, scan or fleet (see "
                                  "--help)"));
    const cli::CommandEntry* command = cli::FindCommand(commands, positional.first());
    if (command == nullptr)
        cli::RefuseUnknownCommand(commands, positional.first());
    cli::RefuseOtherOptions(*command, cli, o.all());
    const QStringList arguments = positional.mid(1);
    cli::CheckArgumentCount(*command, arguments);
    return command->run(*command, arguments);
}
