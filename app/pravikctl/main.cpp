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
#include "cli/backups_command.h"
#include "cli/command_line.h"
#include "cli/configuration_text.h"
#include "cli/console_operator.h"
#include "cli/device_actions.h"
#include "cli/diff_command.h"
#include "cli/fleet_command.h"
#include "cli/json_output.h"
#include "cli/kinds_command.h"
#include "cli/printable_text.h"
#include "cli/scan_command.h"
#include "cli/url_ports.h"

#include "bench/bench.h"
#include "device/port_name.h"
#include "device/traffic_trace.h"
#include "localisation/translate.h"

#include <pravik/com_port_path.h>
#include <pravik/port_list.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>

using namespace pravik;

namespace {

using cli::ExitFailed;
using cli::ExitOk;
using cli::Tools;
using cli::UsageError;
using cli::WriteFile;

// The first error of a write to standard output, 0 while none failed: a
// script that reads the output must not take a lost one (a full disk) for
// success.
int outputError = 0;

void NoteOutputError()
{
    if (outputError == 0)
        outputError = errno != 0 ? errno : EIO;
}

void Out(const QString& text)
{
    const QByteArray bytes = cli::PrintableMessage(text).toLocal8Bit();
    errno = 0;
    if (std::fputs(bytes.constData(), stdout) < 0 || std::fflush(stdout) != 0)
        NoteOutputError();
}

// The exit status, once standard output has been flushed: a failed write
// there fails the command.
int Finish(int status)
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        NoteOutputError();
    if (outputError == 0)
        return status;
    std::fprintf(stderr, "pravikctl: cannot write the output: %s\n", std::strerror(outputError));
    return ExitFailed;
}

// What the program would show on its device page after identification.
QString DevicePageText(const cli::DevicePage& page, const ConfigImage& image)
{
    QStringList lines;
    const auto row = [&lines](const char* label, const QString& value) {
        lines << QStringLiteral("%1 %2").arg(QString::fromLatin1(label) + QLatin1Char(':'), -18).arg(value);
    };
    row("Device kind", QStringLiteral("%1  %2").arg(image.kind()).arg(cli::KindText(image.kind())));
    row("Channels", page.channelCount ? QString::number(*page.channelCount) : QString());
    row("Serial number", page.serialNumber);
    row("Firmware", page.deviceVersion);
    row("Offered firmware", page.offeredVersion.trimmed());
    if (page.memorySize) {
        QString memory = QStringLiteral("%1 kB").arg(*page.memorySize);
        if (page.memory && page.memory->gaugeVisible)
            memory += QStringLiteral(", %1 % used").arg(page.memory->gaugePosition);
        row("Memory", memory);
    }
    if (page.memory) {
        // The page shows the state only when recording has stopped or nothing
        // is recorded; otherwise recording runs in the device's mode.
        const MemoryFigures& m = *page.memory;
        row("Recording",
            m.recordingStateVisible
                ? Translate(QString::fromLatin1(RecordingStateText(m.recordingState)))
                : QStringLiteral("running, %1")
                      .arg(Translate(QString::fromLatin1(
                          m.recordingState == RecordingStopsWhenFull ? "until full" : "cyclic"))));
        const RemainingTime left = FormatRemainingTime(page.memory->remainingSeconds);
        row("Remaining time",
            left.number.empty() ? QString()
                                : QStringLiteral("%1 %2").arg(QString::fromStdString(left.number),
                                                              Translate(QString::fromStdString(left.unit))));
    }
    row("Features", QStringLiteral("0x%1").arg(image.features(), 4, 16, QLatin1Char('0')));
    row("Memory erase", page.eraseEnabled ? QStringLiteral("available") : QStringLiteral("not available"));
    row("Firmware update", page.updateEnabled ? QStringLiteral("offered") : QStringLiteral("not offered"));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Opens and installs the traffic trace when --trace asks for one, once the
// command line is known to be good; a file that cannot take it stops the
// command before any port is opened.
std::unique_ptr<TrafficTrace> StartTrace(const QCommandLineParser& cli, const QCommandLineOption& option)
{
    if (!cli.isSet(option))
        return nullptr;
    QString error;
    std::unique_ptr<TrafficTrace> trace =
        TrafficTrace::open(cli::ParseFileName(cli.value(option), "--trace"), &error);
    if (!trace)
        UsageError(error);
    InstallTrafficTrace(trace.get());
    return trace;
}

// The port taken when --port is not given, named before anything is asked
// of it, so that a wrong guess is seen at once.
void NameDefaultPort(int port)
{
    if (port < 1) {
        cli::PrintError(QStringLiteral("pravikctl: no serial port is listed (--port names one)\n"));
        return;
    }
    const QString target = QString::fromStdString(ComPortTarget(port));
    cli::PrintError(
        target.isEmpty()
            ? QStringLiteral("pravikctl: port COM%1\n").arg(port)
            : QStringLiteral("pravikctl: port COM%1 (%2)\n").arg(port).arg(cli::PrintableText(target)));
}

struct Command {
    const char* help;
    bool needsKind;  // the device must be of the kind given with --kind
    std::function<bool(Tools&, const LinkTarget&)> run;
    std::function<void(const cli::ConsoleOperator&, const DeviceOperations&, const ConfigImage&)> print;
};

// Commands that take file names; those that also talk to a device say so.
struct FileCommand {
    const char* help;
    const char* arguments;  // as the usage shows them
    int fileCount;
    bool needsDevice;
    std::function<bool(Tools&, const LinkTarget&, const QStringList& files)> run;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pravikctl"));

    const auto printPage = [](const cli::ConsoleOperator& op, const DeviceOperations&,
                              const ConfigImage& image) { Out(DevicePageText(op.page(), image)); };
    const std::map<QString, Command> commands{
        {QStringLiteral("identify"),
         {"identify the device and show what its device page shows", false,
          [](Tools& t, const LinkTarget& target) {
              return t.ops.identifyTask(target, IdentifyMode::Adopt).isDone();
          },
          printPage}},
        {QStringLiteral("read"),
         {"read the whole configuration and print it", false,
          [](Tools& t, const LinkTarget& target) { return t.ops.readDeviceTask(target).isDone(); },
          [](const cli::ConsoleOperator&, const DeviceOperations&, const ConfigImage& image) {
              Out(cli::ConfigurationText(image));
          }}},
        {QStringLiteral("clock"),
         {"set the device clock to this computer's local time", true,
          [](Tools& t, const LinkTarget& target) {
              return cli::IdentifyBeforeAsking(t, target) && t.ops.clockSyncTask(target).isDone();
          },
          nullptr}},
        {QStringLiteral("lock"),
         {"lock register writes (unlocking is done on the device)", true,
          [](Tools& t, const LinkTarget& target) {
              return cli::IdentifyBeforeAsking(t, target) && t.ops.lockWriteTask(target).isDone();
          },
          nullptr}},
        {QStringLiteral("erase"),
         {"erase the logger memory (the device must stand in its \"Device information\" menu)", true,
          [](Tools& t, const LinkTarget& target) {
              return cli::IdentifyBeforeAsking(t, target) && t.ops.eraseMemoryTask(target).isDone();
          },
          nullptr}},
        {QStringLiteral("update"),
         {"update the device firmware to what Pravik offers for its kind (see --slow, --recover)", false,
          [](Tools& t, const LinkTarget& target) {
              return t.update.BootloadujClick(target, t.slow).isDone();
          },
          [](const cli::ConsoleOperator& op, const DeviceOperations&, const ConfigImage&) {
              Out(op.taskPanel() + QStringLiteral(": ") + op.statePanel() + QLatin1Char('\n'));
              Out(QStringLiteral("%1 %2\n")
                      .arg(QStringLiteral("Firmware:"), -18)
                      .arg(op.page().deviceVersion));
          }}},
    };

    const std::map<QString, FileCommand> fileCommands{
        {QStringLiteral("write"),
         {"read the device's configuration, load a configuration file over it and write the result to the "
          "device (a file that lacks parameters only with --yes)",
          "FILE", 1, true,
          [](Tools& t, const LinkTarget& target, const QStringList& names) {
              return WriteFile(t, target, names[0]);
          }}},
        {QStringLiteral("diff"),
         {"compare configuration file A with the device, or with file B, field by field; exit status 0 "
          "same, 1 different, 2 error",
          "A [B]", 1, true, nullptr}},
        {QStringLiteral("check"),
         {"load a configuration file (.dlc or legacy) as the program would, showing its messages", "FILE", 1,
          false,
          [](Tools& t, const LinkTarget&, const QStringList& names) {
              return t.files.OpenConfigurationFile(names[0]);
          }}},
        {QStringLiteral("convert"),
         {"load a legacy configuration file and save it as a register file", "LEGACY FILE.dlc", 2, false,
          [](Tools& t, const LinkTarget&, const QStringList& names) {
              return t.files.LoadLegacyFile(names[0]) && t.files.SaveConfigurationFile(names[1]);
          }}},
        {QStringLiteral("export"),
         {"read the configuration from the device into DIR, a flash disk's mount point, as the file the "
          "device looks for there",
          "DIR", 1, true,
          [](Tools& t, const LinkTarget& target, const QStringList& names) {
              return t.ops.readDeviceTask(target) && t.flashDisk.exportTo(names[0]);
          }}},
        {QStringLiteral("import"),
         {"load the configuration file of --kind from DIR, a flash disk's mount point, and print it", "DIR",
          1, false,
          [](Tools& t, const LinkTarget&, const QStringList& names) {
              if (!t.flashDisk.importFrom(names[0]))
                  return false;
              Out(cli::ConfigurationText(t.image));
              return true;
          }}},
    };

    // The help fits a terminal of 80 columns: each command's text is wrapped
    // under a column of its own, beside the command when it fits there, else
    // on the lines below it.
    constexpr int helpColumn = 12;
    QString description = QStringLiteral("Device commands of Pravik over a serial port.\n\nCommands:\n");
    const auto entry = [&description](const QString& line, const char* help) {
        const QString indent(helpColumn, QLatin1Char(' '));
        const QStringList lines = cli::WrapText(QString::fromUtf8(help), cli::TextWidth - helpColumn);
        if (line.size() + 3 <= helpColumn)
            description +=
                QStringLiteral("  %1").arg(line, -(helpColumn - 2)) + lines.first() + QLatin1Char('\n');
        else
            description += QStringLiteral("  %1\n").arg(line) + indent + lines.first() + QLatin1Char('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            description += indent + lines[i] + QLatin1Char('\n');
    };
    for (const auto& [name, command] : commands)
        entry(name, command.help);
    entry(QStringLiteral("read --out FILE.dlc"), "read the whole configuration into a register file");
    for (const auto& [name, command] : fileCommands)
        entry(name + QLatin1Char(' ') + QString::fromLatin1(command.arguments), command.help);
    entry(QStringLiteral("backups [--serial S]"),
          "list the backups kept of every configuration read (under $XDG_DATA_HOME/pravik/backups)");
    entry(QStringLiteral("kinds"), "list the device kinds: number, role, channels, outputs and inputs");
    entry(QStringLiteral("scan [--speeds L] [--addresses L] [--timeout MS] [--first]"),
          "find the devices on the buses of --port (a list such as COM7,COM8: scanned in parallel), "
          "then list them; exit status 0 when one was found, 1 when none; --inventory-out FILE writes "
          "them as an inventory");
    entry(QStringLiteral("fleet INVENTORY read|check|write|update [--yes] [--report FILE]"),
          "one action over every device of an inventory (CSV: name,port,speed,address,kind,serial,file), "
          "the buses in parallel, the devices of a bus in turn: read backs each device up, check "
          "compares it with its file, write writes its file (backup, verify), update its firmware; "
          "exit status 0 all done, 1 some failed, 2 bad inventory");
    description +=
        QLatin1Char('\n') +
        cli::WrapText(QStringLiteral("Exit status: 0 done, 1 failed or stopped at a question, 2 bad "
                                     "command line; diff: 0 same, 1 different, 2 error or bad "
                                     "command line."),
                      cli::TextWidth)
            .join(QLatin1Char('\n'));

    QCommandLineParser cli;
    cli.setApplicationDescription(description);
    cli.addHelpOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Serial port, as COMn or its device path such as /dev/ttyUSB0 (default: the first "
                       "listed, named on standard error), or a network port: tcp://HOST:PORT, "
                       "rfc2217://HOST:PORT or modbus-tcp://HOST[:PORT]."),
        QStringLiteral("COMn|PATH|URL"));
    const QCommandLineOption address(
        QStringLiteral("address"),
        QStringLiteral("Slave address 0-199; 0 = whatever device is connected (default 0)."),
        QStringLiteral("A"), QStringLiteral("0"));
    const QCommandLineOption speed(QStringLiteral("speed"),
                                   QStringLiteral("Line speed in bit/s (default 9600)."), QStringLiteral("B"),
                                   QStringLiteral("9600"));
    const QCommandLineOption kind(QStringLiteral("kind"),
                                  QStringLiteral("Device kind 0-21 the device must be (clock, lock, erase; "
                                                 "write when given); the selected kind of the other file "
                                                 "commands (default 0); the firmware to write with update "
                                                 "--recover."),
                                  QStringLiteral("K"));
    const QCommandLineOption yes(QStringLiteral("yes"),
                                 QStringLiteral("Answer Yes/OK to the questions; with write, also write a "
                                                "file that lacks parameters."));
    const QCommandLineOption outFile(
        QStringLiteral("out"), QStringLiteral("With read: save the configuration to this register file."),
        QStringLiteral("FILE.dlc"));
    const QCommandLineOption slow(QStringLiteral("slow"),
                                  QStringLiteral("With update: talk to the bootloader at 38400 bit/s instead "
                                                 "of 115200."));
    const QCommandLineOption recover(
        QStringLiteral("recover"),
        QStringLiteral("With update and --kind: write that kind's firmware without asking the device first, "
                       "for a device that answers only in its bootloader."));
    const QCommandLineOption speeds(QStringLiteral("speeds"),
                                    QStringLiteral("With scan: line speeds to try, a list or \"all\" "
                                                   "(default: --speed)."),
                                    QStringLiteral("L"));
    const QCommandLineOption addresses(
        QStringLiteral("addresses"),
        QStringLiteral("With scan: addresses to try, numbers and ranges such as 1-10,20 (default 1-199)."),
        QStringLiteral("L"), QStringLiteral("1-199"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("With scan: time-out of one request in ms, 10-10000 "
                                                    "(default: from the line speed, see README)."),
                                     QStringLiteral("MS"));
    const QCommandLineOption first(QStringLiteral("first"),
                                   QStringLiteral("With scan: stop at the first device found."));
    const QCommandLineOption noBackup(QStringLiteral("no-backup"),
                                      QStringLiteral("Keep no backup of the configurations read; write, "
                                                     "update and erase then do not read one first."));
    const QCommandLineOption noVerify(QStringLiteral("no-verify"),
                                      QStringLiteral("With write: do not read the configuration back."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("With identify, read, check, diff, backups, kinds, scan and fleet: one JSON "
                       "document on standard output (docs/pravikctl-json.schema.json)."));
    const QCommandLineOption serial(
        QStringLiteral("serial"),
        QStringLiteral("With backups: only those of this device (1234 P 5601, also 1234-5601)."),
        QStringLiteral("S"));
    const QCommandLineOption traceFile(
        QStringLiteral("trace"),
        QStringLiteral("Write every frame on the line to FILE: time, direction, port, bytes, decoded."),
        QStringLiteral("FILE"));
    const QCommandLineOption report(
        QStringLiteral("report"),
        QStringLiteral(
            "With fleet: write the report to FILE too (JSON when FILE ends in .json, CSV when it ends in "
            ".csv, else the table)."),
        QStringLiteral("FILE"));
    const QCommandLineOption inventoryOut(
        QStringLiteral("inventory-out"),
        QStringLiteral("With scan: write the devices found to FILE as an inventory for fleet."),
        QStringLiteral("FILE"));
    cli.addOptions({port, address, speed, kind, yes, outFile, slow, recover, speeds, addresses, timeout,
                    first, noBackup, noVerify, json, serial, traceFile, report, inventoryOut});
    cli.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral("identify, read, clock, lock, erase, update, export DIR, import "
                       "DIR, write FILE, check FILE, convert LEGACY FILE.dlc, diff A [B], backups, kinds, "
                       "scan or fleet INVENTORY ACTION"));
    cli::ParseArguments(cli, QCoreApplication::arguments());

    const QStringList positional = cli.positionalArguments();
    if (positional.isEmpty())
        UsageError(QStringLiteral("give one command: identify, read, clock, lock, erase, update, export, "
                                  "import, write, check, convert, diff, backups, kinds, scan or fleet (see "
                                  "--help)"));
    const QString& commandName = positional.first();
    // A command mistyped is told at once, with the one it most likely meant.
    QStringList commandNames{QStringLiteral("backups"), QStringLiteral("kinds"), QStringLiteral("scan"),
                             QStringLiteral("fleet")};
    for (const auto& [name, command] : commands)
        commandNames << name;
    for (const auto& [name, command] : fileCommands)
        commandNames << name;
    if (!commandNames.contains(commandName)) {
        const QString nearest = cli::NearestWord(commandName, commandNames);
        UsageError(nearest.isEmpty()
                       ? QStringLiteral("unknown command \"%1\" (see --help)").arg(commandName)
                       : QStringLiteral("unknown command \"%1\"; did you mean \"%2\"? (see --help)")
                             .arg(commandName, nearest));
    }
    if (cli.isSet(json) &&
        !QStringList{QStringLiteral("identify"), QStringLiteral("read"), QStringLiteral("check"),
                     QStringLiteral("diff"), QStringLiteral("backups"), QStringLiteral("kinds"),
                     QStringLiteral("scan"), QStringLiteral("fleet")}
             .contains(commandName))
        UsageError(
            QStringLiteral("--json goes with identify, read, check, diff, backups, kinds, scan and fleet"));
    if (cli.isSet(serial) && commandName != QStringLiteral("backups"))
        UsageError(QStringLiteral("--serial goes with backups only"));
    const bool isFleet = commandName == QStringLiteral("fleet");
    if (cli.isSet(noVerify) && commandName != QStringLiteral("write") &&
        !(isFleet && positional.value(2) == QStringLiteral("write")))
        UsageError(QStringLiteral("--no-verify goes with write only"));
    if (cli.isSet(report) && !isFleet)
        UsageError(QStringLiteral("--report goes with fleet only"));
    if (cli.isSet(inventoryOut) && commandName != QStringLiteral("scan"))
        UsageError(QStringLiteral("--inventory-out goes with scan only"));
    if (isFleet) {
        if (positional.size() != 3)
            UsageError(QStringLiteral("fleet takes INVENTORY ACTION (read, check, write or update)"));
        cli::FleetOptions options;
        options.inventory = cli::ParseFileName(positional[1], "fleet");
        options.action = positional[2];
        if (!cli::IsFleetAction(options.action)) {
            const QString nearest =
                cli::NearestWord(options.action, {QStringLiteral("read"), QStringLiteral("check"),
                                                  QStringLiteral("write"), QStringLiteral("update")});
            UsageError(QStringLiteral("fleet: unknown action \"%1\"%2 (read, check, write or update)")
                           .arg(options.action, nearest.isEmpty()
                                                    ? QString()
                                                    : QStringLiteral("; did you mean \"%1\"?").arg(nearest)));
        }
        for (const QCommandLineOption* other : {&port, &address, &speed, &kind, &outFile, &recover, &speeds,
                                                &addresses, &timeout, &first, &serial})
            if (cli.isSet(*other))
                UsageError(QStringLiteral("--%1 does not go with fleet").arg(other->names().first()));
        if (cli.isSet(slow) && options.action != QStringLiteral("update"))
            UsageError(QStringLiteral("--slow goes with update only"));
        options.yes = cli.isSet(yes);
        options.json = cli.isSet(json);
        if (cli.isSet(report))
            options.report = cli::ParseFileName(cli.value(report), "--report");
        options.backup = !cli.isSet(noBackup);
        options.verify = !cli.isSet(noVerify);
        options.slow = cli.isSet(slow);
        cli::RefuseOverlappingFiles(
            {{QStringLiteral("--trace"), cli.value(traceFile)}, {QStringLiteral("--report"), options.report}},
            cli::FleetInputs(options.inventory));
        const std::unique_ptr<TrafficTrace> trace = StartTrace(cli, traceFile);
        return Finish(cli::RunFleet(options));
    }
    if (commandName == QStringLiteral("kinds")) {
        if (positional.size() > 1)
            UsageError(QStringLiteral("kinds takes no argument"));
        for (const QCommandLineOption* other :
             {&port, &address, &speed, &kind, &yes, &outFile, &slow, &recover, &speeds, &addresses, &timeout,
              &first, &noBackup, &noVerify, &serial, &traceFile, &report, &inventoryOut})
            if (cli.isSet(*other))
                UsageError(QStringLiteral("--%1 does not go with kinds").arg(other->names().first()));
        return Finish(cli::ListKinds(cli.isSet(json)));
    }
    if (commandName == QStringLiteral("backups")) {
        if (positional.size() > 1)
            UsageError(QStringLiteral("backups takes no file name"));
        return Finish(cli::ListBackups(cli.isSet(serial) ? std::optional(cli::ParseSerial(cli.value(serial)))
                                                         : std::nullopt,
                                       cli.isSet(json)));
    }
    const bool isScan = positional.first() == QStringLiteral("scan");
    for (const QCommandLineOption* scanOnly : {&speeds, &addresses, &timeout, &first})
        if (cli.isSet(*scanOnly) && !isScan)
            UsageError(QStringLiteral("--%1 goes with scan only").arg(scanOnly->names().first()));
    if (isScan) {
        if (positional.size() > 1)
            UsageError(QStringLiteral("scan takes no file name"));
        for (const QCommandLineOption* other : {&address, &kind, &yes, &outFile, &slow, &recover})
            if (cli.isSet(*other))
                UsageError(QStringLiteral("--%1 does not go with scan").arg(other->names().first()));
        ScanSettings settings;
        settings.speeds = cli.isSet(speeds) ? cli::ParseSpeeds(cli.value(speeds))
                                            : std::vector<int>{cli::ParseSpeed(cli.value(speed))};
        settings.addresses = cli::ParseAddresses(cli.value(addresses));
        if (cli.isSet(timeout))
            settings.timeoutMs = cli::ParseNumber(cli.value(timeout), "--timeout", 10, 10000);
        settings.first = cli.isSet(first);
        QStringList scanPorts;
        if (cli.isSet(port)) {
            scanPorts = cli::ParsePorts(cli.value(port));
        } else {
            PortList ports;
            FillPortList(ports);
            scanPorts = {QStringLiteral("COM%1").arg(SelectedPort(ports))};
            NameDefaultPort(SelectedPort(ports));
        }
        cli::RefuseOverlappingFiles({{QStringLiteral("--trace"), cli.value(traceFile)},
                                     {QStringLiteral("--inventory-out"), cli.value(inventoryOut)}},
                                    {});
        const std::unique_ptr<TrafficTrace> trace = StartTrace(cli, traceFile);
        return Finish(cli::RunScan(scanPorts, settings, cli.isSet(json),
                                   cli.isSet(inventoryOut)
                                       ? cli::ParseFileName(cli.value(inventoryOut), "--inventory-out")
                                       : QString()));
    }
    const auto found = commands.find(positional.first());
    const auto foundFile = fileCommands.find(positional.first());
    QStringList fileNames = positional.mid(1);
    const bool isFileCommand = foundFile != fileCommands.end();
    const bool isDiff = positional.first() == QStringLiteral("diff");
    if (isFileCommand && fileNames.size() != foundFile->second.fileCount &&
        !(isDiff && fileNames.size() == 2))
        UsageError(QStringLiteral("%1 takes %2")
                       .arg(positional.first(), QString::fromLatin1(foundFile->second.arguments)));
    if (!isFileCommand && !fileNames.isEmpty())
        UsageError(QStringLiteral("%1 takes no file name").arg(positional.first()));
    if (cli.isSet(outFile) && positional.first() != QStringLiteral("read"))
        UsageError(QStringLiteral("--out goes with read only"));
    const bool isUpdate = positional.first() == QStringLiteral("update");
    if ((cli.isSet(slow) || cli.isSet(recover)) && !isUpdate)
        UsageError(QStringLiteral("--slow and --recover go with update only"));
    if (cli.isSet(recover) && !cli.isSet(kind))
        UsageError(QStringLiteral("--recover needs --kind: the kind whose firmware to write"));
    for (QString& name : fileNames)
        name = cli::ParseFileName(name, qPrintable(positional.first()));
    const QString outName = cli.isSet(outFile) ? cli::ParseFileName(cli.value(outFile), "--out") : QString();
    // A conversion onto its own input would destroy the input before it is read.
    if (positional.first() == QStringLiteral("convert") && cli::SameFile(fileNames[0], fileNames[1]))
        UsageError(QStringLiteral("convert would overwrite its input: %1 and %2 are the same file")
                       .arg(fileNames[0], fileNames[1]));
    {
        // No output may empty an input before it is read, nor another output.
        const bool isConvert = positional.first() == QStringLiteral("convert");
        const QStringList argumentNames = isFileCommand ? QString::fromLatin1(foundFile->second.arguments)
                                                              .remove(QLatin1Char('['))
                                                              .remove(QLatin1Char(']'))
                                                              .split(QLatin1Char(' '))
                                                        : QStringList();
        std::vector<cli::NamedFile> inputs;
        inputs.reserve(std::size_t(fileNames.size()));
        for (int i = 0; i < fileNames.size() - (isConvert ? 1 : 0); ++i)
            inputs.push_back({positional.first() + QLatin1Char(' ') + argumentNames.value(i), fileNames[i]});
        cli::RefuseOverlappingFiles(
            {{QStringLiteral("--trace"), cli.value(traceFile)},
             {QStringLiteral("--out"), outName},
             {QStringLiteral("convert FILE.dlc"), isConvert ? fileNames[1] : QString()}},
            inputs);
    }

    LinkTarget target;
    target.slave = cli::ParseNumber(cli.value(address), "--address", 0, 199);
    target.speed = cli::ParseSpeed(cli.value(speed));
    // A network port on the command line becomes a COMn of a ports folder of
    // this run's own, which the register link and the firmware loader both
    // resolve as they resolve the user's.
    cli::UrlPorts urlPorts;
    if (cli.isSet(port)) {
        const QString name = cli::ParsePortName(cli.value(port));
        if (QString why; !urlPorts.map({name}, &why))
            UsageError(why);
        target.port = *urlPorts.number(name);
    }

    std::optional<DeviceKind> givenKind;
    if (cli.isSet(kind))
        givenKind = static_cast<DeviceKind>(cli::ParseNumber(cli.value(kind), "--kind", 0, KindCount - 1));
    else if (!isFileCommand && found->second.needsKind)
        UsageError(
            QStringLiteral("%1 needs --kind: the kind the device must be (\"pravikctl identify\" tells it)")
                .arg(found->first));

    // Only a command that talks to a device looks for a port.
    if (!cli.isSet(port) && (!isFileCommand || foundFile->second.needsDevice)) {
        PortList ports;
        FillPortList(ports);
        target.port = SelectedPort(ports);
        NameDefaultPort(target.port);
    }

    const std::unique_ptr<TrafficTrace> trace = StartTrace(cli, traceFile);
    cli::ConsoleOperator op(cli.isSet(yes), ::isatty(STDERR_FILENO) == 1);
    Bench bench(op, nullptr, QCoreApplication::applicationDirPath());
    ConfigImage& image = bench.image();
    DeviceOperations& ops = bench.operations();
    ConfigurationFiles& files = bench.files();
    if (givenKind)
        image.SelectKind(*givenKind);
    if (cli.isSet(recover)) {
        // As the program started with "update<K>": the kind is fixed and the
        // device is not asked who it is before its bootloader is.
        ops.setUpdateMode(image.kind() + 1);
    }
    if (isUpdate)
        op.catchInterrupts();
    Tools tools = cli::ToolsOf(bench);
    tools.slow = cli.isSet(slow);
    tools.answerYes = cli.isSet(yes);
    tools.kindGiven = cli.isSet(kind);
    tools.verify = !cli.isSet(noVerify);
    if (!cli.isSet(noBackup))
        cli::KeepBackups(tools, cli::ConsoleBackups());
    if (isDiff)
        return Finish(cli::RunDiff(
            fileNames, cli.isSet(kind) ? std::optional<DeviceKind>(image.kind()) : std::nullopt,
            cli.isSet(json), [&] { return ops.readDeviceTask(target).isDone(); }, image,
            PortName(target.port)));
    if (isFileCommand) {
        const bool done = foundFile->second.run(tools, target, fileNames);
        if (cli.isSet(json))
            cli::PrintCommandJson(positional.first(), done, op.page(), image, fileNames.value(0),
                                  op.lastFailure());
        return Finish(done ? ExitOk : ExitFailed);
    }

    const Command& command = found->second;
    // An update the port cannot carry is refused before the backup reads
    // anything.
    if (isUpdate && bench.update().refusesPort(target.port))
        return Finish(ExitFailed);
    // A command that changes the device keeps its configuration first.
    const bool changesDevice =
        (isUpdate && !cli.isSet(recover)) || positional.first() == QStringLiteral("erase");
    if (changesDevice && tools.backups && !cli::BackUpFirst(tools, target))
        return Finish(ExitFailed);
    // A read whose backup could not be kept is not a success.
    bool ok = command.run(tools, target);
    if (ok && positional.first() == QStringLiteral("read") && !cli::BackupKept(tools)) {
        op.showError(QStringLiteral("pravikctl: the configuration was read, but its backup could not be "
                                    "kept (--no-backup reads without one)"));
        ok = false;
    }
    if (cli.isSet(json)) {
        if (ok && !outName.isEmpty())
            ok = files.SaveConfigurationFile(outName);
        cli::PrintCommandJson(positional.first(), ok, op.page(), image, outName, op.lastFailure());
    } else if (ok && !outName.isEmpty())
        ok = files.SaveConfigurationFile(outName);
    else if (ok && command.print)
        command.print(op, ops, image);
    else if (ok)
        Out(op.taskPanel() + QStringLiteral(": ") + op.statePanel() + QLatin1Char('\n'));
    return Finish(ok ? ExitOk : ExitFailed);
}
