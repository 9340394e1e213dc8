/*
 * Turns the parsed command line into runs of the fleet, kinds, backups and scan commands, and
 * serves the help. Each Run function reads its options through Invocation and rejects combinations
 * that do not fit its command with UsageError. Fleet and scan also check their output files for
 * overlap, then start the traffic trace, then run the command and pass its status through Finish.
 * ServeHelp ends the process itself when help is asked for.
 */
#include "cli/run_commands.h"

#include "cli/backups_command.h"
#include "cli/command_line.h"
#include "cli/command_output.h"
#include "cli/fleet_command.h"
#include "cli/kinds_command.h"
#include "cli/scan_command.h"

#include <pravik/port_list.h>

#include <cstdlib>
#include <optional>

namespace pravik::cli {

// Both positional[0] and positional[1] are read without a check, so the caller must pass at least
// the inventory and the action.
int RunFleetCommand(const Invocation& in, const QStringList& positional)
{
    const QCommandLineParser& cli = in.cli;
    const Options& o = in.o;
    cli::FleetOptions options;
    options.inventory = cli::ParseFileName(positional[0], "fleet");
    options.action = positional[1];
    // NearestWord picks a suggestion from the four actions; an empty result means none is close,
    // and the hint is left out.
    if (!cli::IsFleetAction(options.action)) {
        const QString nearest =
            cli::NearestWord(options.action, {QStringLiteral("read"), QStringLiteral("check"),
                                              QStringLiteral("write"), QStringLiteral("update")});
        UsageError(QStringLiteral("fleet: unknown action \"%1\"%2 (read, check, write or update)")
                       .arg(options.action, nearest.isEmpty()
                                                ? QString()
                                                : QStringLiteral("; did you mean \"%1\"?").arg(nearest)));
    }
    // --no-verify and --slow each belong to one action. Any other action with them is a usage
    // error.
    if (cli.isSet(o.noVerify) && options.action != QStringLiteral("write"))
        UsageError(QStringLiteral("--no-verify goes with write only"));
    if (cli.isSet(o.slow) && options.action != QStringLiteral("update"))
        UsageError(QStringLiteral("--slow goes with update only"));
    options.yes = cli.isSet(o.yes);
    options.json = cli.isSet(o.json);
    if (cli.isSet(o.report))
        options.report = cli::ParseFileName(cli.value(o.report), "--report");
    // Backup and verification stay on unless their --no- option is given.
    options.backup = !cli.isSet(o.noBackup);
    options.verify = !cli.isSet(o.noVerify);
    options.slow = cli.isSet(o.slow);
    // The trace and report paths are compared with the files the inventory brings in, so that no
    // output lands on an input. This check happens before the trace file is opened.
    cli::RefuseOverlappingFiles(
        {{QStringLiteral("--trace"), cli.value(o.traceFile)}, {QStringLiteral("--report"), options.report}},
        cli::FleetInputs(options.inventory));
    // Kept in a local so the trace stays open and installed until RunFleet has returned.
    const std::unique_ptr<TrafficTrace> trace = StartTrace(cli, o.traceFile);
    return Finish(cli::RunFleet(options));
}

int RunKindsCommand(const Invocation& in)
{
    return Finish(cli::ListKinds(in.cli.isSet(in.o.json)));
}

int RunBackupsCommand(const Invocation& in)
{
    const QCommandLineParser& cli = in.cli;
    // Without --serial, ListBackups gets nullopt; otherwise it gets the serial that ParseSerial
    // reads from the option.
    return Finish(cli::ListBackups(
        cli.isSet(in.o.serial) ? std::optional(cli::ParseSerial(cli.value(in.o.serial))) : std::nullopt,
        cli.isSet(in.o.json)));
}

int RunScanCommand(const Invocation& in)
{
    const QCommandLineParser& cli = in.cli;
    const Options& o = in.o;
    ScanSettings settings;
    // --speeds takes priority. Without it, the scan tries only the --speed value, which defaults
    // to 9600.
    settings.speeds = cli.isSet(o.speeds) ? cli::ParseSpeeds(cli.value(o.speeds))
                                          : std::vector<int>{cli::ParseSpeed(cli.value(o.speed))};
    // --addresses has the default 1-199, so this always parses a list.
    settings.addresses = cli::ParseAddresses(cli.value(o.addresses));
    // Without --timeout, the ScanSettings default stays. A given value must lie within 10 to
    // 10000.
    if (cli.isSet(o.timeout))
        settings.timeoutMs = cli::ParseNumber(cli.value(o.timeout), "--timeout", 10, 10000);
    settings.first = cli.isSet(o.first);
    QStringList scanPorts;
    if (cli.isSet(o.port)) {
        scanPorts = cli::ParsePorts(cli.value(o.port));
    } else {
        PortList ports;
        FillPortList(ports);
        scanPorts = {QStringLiteral("COM%1").arg(SelectedPort(ports))};
        NameDefaultPort(SelectedPort(ports));
    }
    // Scan reads no input files, so the two outputs are checked only against each other.
    cli::RefuseOverlappingFiles({{QStringLiteral("--trace"), cli.value(o.traceFile)},
                                 {QStringLiteral("--inventory-out"), cli.value(o.inventoryOut)}},
                                {});
    const std::unique_ptr<TrafficTrace> trace = StartTrace(cli, o.traceFile);
    // An empty path tells RunScan to write no inventory.
    return Finish(cli::RunScan(scanPorts, settings, cli.isSet(o.json),
                               cli.isSet(o.inventoryOut)
                                   ? cli::ParseFileName(cli.value(o.inventoryOut), "--inventory-out")
                                   : QString()));
}

void ServeHelp(QCommandLineParser& parser, const QStringList& arguments, const cli::CommandTable& table,
               const Options& options)
{
    // --help-all goes to QCommandLineParser::process, which prints the help with Qt's own options
    // and ends the process.
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(arguments);
    if (!parser.isSet(QStringLiteral("help")))
        return;
    const QStringList positional = parser.positionalArguments();
    // value(0) gives an empty name when no command was given.
    QString name = positional.value(0);
    // help COMMAND --help is the help of COMMAND, help --help that of help.
    if (name == QStringLiteral("help") && positional.size() > 1)
        name = positional[1];
    // A known command gets its own help, built from the full option set; anything else gets the
    // general help text.
    if (const cli::CommandEntry* command = cli::FindCommand(table, name))
        Out(cli::CommandHelp(*command, options.all()));
    else
        Out(parser.helpText());
    // Help ends the process here, so the caller never goes on to run a command.
    std::exit(Finish(ExitOk));
}

}  // namespace pravik::cli
