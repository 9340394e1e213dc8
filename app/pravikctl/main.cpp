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
#include "cli/backups_command.h"
#include "cli/command_line.h"
#include "cli/command_table.h"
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
#include <QList>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// pravikctl's options, each declared once; the table of commands says which
// go with which command.
struct Options {
    QCommandLineOption port{
        QStringLiteral("port"),
        QStringLiteral("Serial port, as COMn or its device path such as /dev/ttyUSB0 (default: the first "
                       "listed, named on standard error), or a network port: tcp://HOST:PORT, "
                       "rfc2217://HOST:PORT or modbus-tcp://HOST[:PORT]."),
        QStringLiteral("COMn|PATH|URL")};
    QCommandLineOption address{
        QStringLiteral("address"),
        QStringLiteral("Slave address 0-199; 0 = whatever device is connected (default 0)."),
        QStringLiteral("A"), QStringLiteral("0")};
    QCommandLineOption speed{QStringLiteral("speed"), QStringLiteral("Line speed in bit/s (default 9600)."),
                             QStringLiteral("B"), QStringLiteral("9600")};
    QCommandLineOption kind{QStringLiteral("kind"),
                            QStringLiteral("Device kind 0-21 the device must be (clock, lock, erase; "
                                           "write when given); the selected kind of the other file "
                                           "commands (default 0); the firmware to write with update "
                                           "--recover."),
                            QStringLiteral("K")};
    QCommandLineOption yes{QStringLiteral("yes"),
                           QStringLiteral("Answer Yes/OK to the questions; with write, also write a "
                                          "file that lacks parameters.")};
    QCommandLineOption outFile{QStringLiteral("out"),
                               QStringLiteral("With read: save the configuration to this register file."),
                               QStringLiteral("FILE.dlc")};
    QCommandLineOption slow{QStringLiteral("slow"),
                            QStringLiteral("With update: talk to the bootloader at 38400 bit/s instead "
                                           "of 115200.")};
    QCommandLineOption recover{
        QStringLiteral("recover"),
        QStringLiteral("With update and --kind: write that kind's firmware without asking the device first, "
                       "for a device that answers only in its bootloader.")};
    QCommandLineOption speeds{QStringLiteral("speeds"),
                              QStringLiteral("With scan: line speeds to try, a list or \"all\" "
                                             "(default: --speed)."),
                              QStringLiteral("L")};
    QCommandLineOption addresses{
        QStringLiteral("addresses"),
        QStringLiteral("With scan: addresses to try, numbers and ranges such as 1-10,20 (default 1-199)."),
        QStringLiteral("L"), QStringLiteral("1-199")};
    QCommandLineOption timeout{QStringLiteral("timeout"),
                               QStringLiteral("With scan: time-out of one request in ms, 10-10000 "
                                              "(default: from the line speed, see README)."),
                               QStringLiteral("MS")};
    QCommandLineOption first{QStringLiteral("first"),
                             QStringLiteral("With scan: stop at the first device found.")};
    QCommandLineOption noBackup{QStringLiteral("no-backup"),
                                QStringLiteral("Keep no backup of the configurations read; write, "
                                               "update and erase then do not read one first.")};
    QCommandLineOption noVerify{QStringLiteral("no-verify"),
                                QStringLiteral("With write: do not read the configuration back.")};
    QCommandLineOption json{
        QStringLiteral("json"),
        QStringLiteral("With identify, read, check, diff, backups, kinds, scan and fleet: one JSON "
                       "document on standard output (docs/pravikctl-json.schema.json).")};
    QCommandLineOption serial{
        QStringLiteral("serial"),
        QStringLiteral("With backups: only those of this device (1234 P 5601, also 1234-5601)."),
        QStringLiteral("S")};
    QCommandLineOption traceFile{
        QStringLiteral("trace"),
        QStringLiteral("Write every frame on the line to FILE: time, direction, port, bytes, decoded."),
        QStringLiteral("FILE")};
    QCommandLineOption report{
        QStringLiteral("report"),
        QStringLiteral(
            "With fleet: write the report to FILE too (JSON when FILE ends in .json, CSV when it ends in "
            ".csv, else the table)."),
        QStringLiteral("FILE")};
    QCommandLineOption inventoryOut{
        QStringLiteral("inventory-out"),
        QStringLiteral("With scan: write the devices found to FILE as an inventory for fleet."),
        QStringLiteral("FILE")};

    // In the order the help lists them.
    QList<QCommandLineOption> all() const
    {
        return {port,    address, speed,     kind,    yes,         outFile,  slow,
                recover, speeds,  addresses, timeout, first,       noBackup, noVerify,
                json,    serial,  traceFile, report,  inventoryOut};
    }
};

// The parsed command line a command runs on.
struct Invocation {
    const QCommandLineParser& cli;
    const Options& o;
};

// The device commands without file names.
struct Command {
    bool needsKind;  // the device must be of the kind given with --kind
    std::function<bool(Tools&, const LinkTarget&)> run;
    std::function<void(const cli::ConsoleOperator&, const DeviceOperations&, const ConfigImage&)> print;
};

// Commands that take file names; those that also talk to a device say so.
struct FileCommand {
    bool needsDevice;
    std::function<bool(Tools&, const LinkTarget&, const QStringList& files)> run;
};

const std::map<QString, Command>& DeviceCommands()
{
    static const auto PrintPage = [](const cli::ConsoleOperator& op, const DeviceOperations&,
                                     const ConfigImage& image) { Out(DevicePageText(op.page(), image)); };
    static const std::map<QString, Command> Table{
        {QStringLiteral("identify"),
         {false,
          [](Tools& t, const LinkTarget& target) {
              return t.ops.identifyTask(target, IdentifyMode::Adopt).isDone();
          },
          PrintPage}},
        {QStringLiteral("read"),
         {false, [](Tools& t, const LinkTarget& target) { return t.ops.readDeviceTask(target).isDone(); },
          [](const cli::ConsoleOperator&, const DeviceOperations&, const ConfigImage& image) {
              Out(cli::ConfigurationText(image));
          }}},
        {QStringLiteral("clock"),
         {true,
          [](Tools& t, const LinkTarget& target) {
              return cli::IdentifyBeforeAsking(t, target) && t.ops.clockSyncTask(target).isDone();
          },
          nullptr}},
        {QStringLiteral("lock"),
         {true,
          [](Tools& t, const LinkTarget& target) {
              return cli::IdentifyBeforeAsking(t, target) && t.ops.lockWriteTask(target).isDone();
          },
          nullptr}},
        {QStringLiteral("erase"),
         {true,
          [](Tools& t, const LinkTarget& target) {
              return cli::IdentifyBeforeAsking(t, target) && t.ops.eraseMemoryTask(target).isDone();
          },
          nullptr}},
        {QStringLiteral("update"),
         {false,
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
    return Table;
}

const std::map<QString, FileCommand>& FileCommands()
{
    static const std::map<QString, FileCommand> Table{
        {QStringLiteral("write"),
         {true, [](Tools& t, const LinkTarget& target,
                   const QStringList& names) { return WriteFile(t, target, names[0]); }}},
        {QStringLiteral("diff"), {true, nullptr}},
        {QStringLiteral("check"),
         {false, [](Tools& t, const LinkTarget&,
                    const QStringList& names) { return t.files.OpenConfigurationFile(names[0]); }}},
        {QStringLiteral("convert"),
         {false,
          [](Tools& t, const LinkTarget&, const QStringList& names) {
              return t.files.LoadLegacyFile(names[0]) && t.files.SaveConfigurationFile(names[1]);
          }}},
        {QStringLiteral("export"),
         {true,
          [](Tools& t, const LinkTarget& target, const QStringList& names) {
              return t.ops.readDeviceTask(target) && t.flashDisk.exportTo(names[0]);
          }}},
        {QStringLiteral("import"),
         {false,
          [](Tools& t, const LinkTarget&, const QStringList& names) {
              if (!t.flashDisk.importFrom(names[0]))
                  return false;
              Out(cli::ConfigurationText(t.image));
              return true;
          }}},
    };
    return Table;
}

// fleet INVENTORY ACTION.
int RunFleetCommand(const Invocation& in, const QStringList& positional)
{
    const QCommandLineParser& cli = in.cli;
    const Options& o = in.o;
    cli::FleetOptions options;
    options.inventory = cli::ParseFileName(positional[0], "fleet");
    options.action = positional[1];
    if (!cli::IsFleetAction(options.action)) {
        const QString nearest =
            cli::NearestWord(options.action, {QStringLiteral("read"), QStringLiteral("check"),
                                              QStringLiteral("write"), QStringLiteral("update")});
        UsageError(QStringLiteral("fleet: unknown action \"%1\"%2 (read, check, write or update)")
                       .arg(options.action, nearest.isEmpty()
                                                ? QString()
                                                : QStringLiteral("; did you mean \"%1\"?").arg(nearest)));
    }
    if (cli.isSet(o.noVerify) && options.action != QStringLiteral("write"))
        UsageError(QStringLiteral("--no-verify goes with write only"));
    if (cli.isSet(o.slow) && options.action != QStringLiteral("update"))
        UsageError(QStringLiteral("--slow goes with update only"));
    options.yes = cli.isSet(o.yes);
    options.json = cli.isSet(o.json);
    if (cli.isSet(o.report))
        options.report = cli::ParseFileName(cli.value(o.report), "--report");
    options.backup = !cli.isSet(o.noBackup);
    options.verify = !cli.isSet(o.noVerify);
    options.slow = cli.isSet(o.slow);
    cli::RefuseOverlappingFiles(
        {{QStringLiteral("--trace"), cli.value(o.traceFile)}, {QStringLiteral("--report"), options.report}},
        cli::FleetInputs(options.inventory));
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
    return Finish(cli::ListBackups(
        cli.isSet(in.o.serial) ? std::optional(cli::ParseSerial(cli.value(in.o.serial))) : std::nullopt,
        cli.isSet(in.o.json)));
}

int RunScanCommand(const Invocation& in)
{
    const QCommandLineParser& cli = in.cli;
    const Options& o = in.o;
    ScanSettings settings;
    settings.speeds = cli.isSet(o.speeds) ? cli::ParseSpeeds(cli.value(o.speeds))
                                          : std::vector<int>{cli::ParseSpeed(cli.value(o.speed))};
    settings.addresses = cli::ParseAddresses(cli.value(o.addresses));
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
    cli::RefuseOverlappingFiles({{QStringLiteral("--trace"), cli.value(o.traceFile)},
                                 {QStringLiteral("--inventory-out"), cli.value(o.inventoryOut)}},
                                {});
    const std::unique_ptr<TrafficTrace> trace = StartTrace(cli, o.traceFile);
    return Finish(cli::RunScan(scanPorts, settings, cli.isSet(o.json),
                               cli.isSet(o.inventoryOut)
                                   ? cli::ParseFileName(cli.value(o.inventoryOut), "--inventory-out")
                                   : QString()));
}

// The commands of one device and of configuration files: identify, read,
// clock, lock, erase, update, write, diff, check, convert, export, import.
int RunOnDevice(const Invocation& in, const cli::CommandEntry& entry, QStringList fileNames)
{
    const QCommandLineParser& cli = in.cli;
    const Options& o = in.o;
    const auto found = DeviceCommands().find(entry.name);
    const auto foundFile = FileCommands().find(entry.name);
    const bool isFileCommand = foundFile != FileCommands().end();
    // The table sends here only the commands of the two maps above.
    if (!isFileCommand && found == DeviceCommands().end())
        cli::RefuseUnknownCommand({}, entry.name);
    const bool isDiff = entry.name == QStringLiteral("diff");
    const bool isUpdate = entry.name == QStringLiteral("update");
    if (cli.isSet(o.recover) && !cli.isSet(o.kind))
        UsageError(QStringLiteral("--recover needs --kind: the kind whose firmware to write"));
    for (QString& name : fileNames)
        name = cli::ParseFileName(name, qPrintable(entry.name));
    const QString outName =
        cli.isSet(o.outFile) ? cli::ParseFileName(cli.value(o.outFile), "--out") : QString();
    // A conversion onto its own input would destroy the input before it is read.
    if (entry.name == QStringLiteral("convert") && cli::SameFile(fileNames[0], fileNames[1]))
        UsageError(QStringLiteral("convert would overwrite its input: %1 and %2 are the same file")
                       .arg(fileNames[0], fileNames[1]));
    {
        // No output may empty an input before it is read, nor another output.
        const bool isConvert = entry.name == QStringLiteral("convert");
        const QStringList argumentNames = QString(entry.arguments)
                                              .remove(QLatin1Char('['))
                                              .remove(QLatin1Char(']'))
                                              .split(QLatin1Char(' '));
        std::vector<cli::NamedFile> inputs;
        inputs.reserve(std::size_t(fileNames.size()));
        for (int i = 0; i < fileNames.size() - (isConvert ? 1 : 0); ++i)
            inputs.push_back({entry.name + QLatin1Char(' ') + argumentNames.value(i), fileNames[i]});
        cli::RefuseOverlappingFiles(
            {{QStringLiteral("--trace"), cli.value(o.traceFile)},
             {QStringLiteral("--out"), outName},
             {QStringLiteral("convert FILE.dlc"), isConvert ? fileNames[1] : QString()}},
            inputs);
    }

    LinkTarget target;
    target.slave = cli::ParseNumber(cli.value(o.address), "--address", 0, 199);
    target.speed = cli::ParseSpeed(cli.value(o.speed));
    // A network port on the command line becomes a COMn of a ports folder of
    // this run's own, which the register link and the firmware loader both
    // resolve as they resolve the user's.
    cli::UrlPorts urlPorts;
    if (cli.isSet(o.port)) {
        const QString name = cli::ParsePortName(cli.value(o.port));
        if (QString why; !urlPorts.map({name}, &why))
            UsageError(why);
        target.port = *urlPorts.number(name);
    }

    std::optional<DeviceKind> givenKind;
    if (cli.isSet(o.kind))
        givenKind = static_cast<DeviceKind>(cli::ParseNumber(cli.value(o.kind), "--kind", 0, KindCount - 1));
    else if (!isFileCommand && found->second.needsKind)
        UsageError(
            QStringLiteral("%1 needs --kind: the kind the device must be (\"pravikctl identify\" tells it)")
                .arg(found->first));

    // Only a command that talks to a device looks for a port (a diff of two
    // files reads none).
    const bool needsDevice =
        !isFileCommand || (foundFile->second.needsDevice && !(isDiff && fileNames.size() == 2));
    if (!cli.isSet(o.port) && needsDevice) {
        PortList ports;
        FillPortList(ports);
        target.port = SelectedPort(ports);
        NameDefaultPort(target.port);
    }

    const std::unique_ptr<TrafficTrace> trace = StartTrace(cli, o.traceFile);
    cli::ConsoleOperator op(cli.isSet(o.yes), ::isatty(STDERR_FILENO) == 1);
    Bench bench(op, nullptr, QCoreApplication::applicationDirPath());
    ConfigImage& image = bench.image();
    DeviceOperations& ops = bench.operations();
    ConfigurationFiles& files = bench.files();
    if (givenKind)
        image.SelectKind(*givenKind);
    if (cli.isSet(o.recover)) {
        // As the program started with "update<K>": the kind is fixed and the
        // device is not asked who it is before its bootloader is.
        ops.setUpdateMode(image.kind() + 1);
    }
    if (isUpdate)
        op.catchInterrupts();
    if (!cli.isSet(o.noBackup))
        bench.keepBackups(cli::ConsoleBackupWarning);
    Tools tools = cli::ToolsOf(bench);
    tools.slow = cli.isSet(o.slow);
    tools.answerYes = cli.isSet(o.yes);
    tools.kindGiven = cli.isSet(o.kind);
    tools.verify = !cli.isSet(o.noVerify);
    if (isDiff)
        return Finish(cli::RunDiff(
            fileNames, cli.isSet(o.kind) ? std::optional<DeviceKind>(image.kind()) : std::nullopt,
            cli.isSet(o.json), [&] { return ops.readDeviceTask(target).isDone(); }, image,
            PortLabel(target.port)));
    if (isFileCommand) {
        const bool done = foundFile->second.run(tools, target, fileNames);
        if (cli.isSet(o.json))
            cli::PrintCommandJson(entry.name, done, op.page(), image, fileNames.value(0), op.lastFailure());
        return Finish(done ? ExitOk : ExitFailed);
    }

    const Command& command = found->second;
    // An update the port cannot carry is refused before the backup reads
    // anything.
    if (isUpdate && bench.update().refusesPort(target.port))
        return Finish(ExitFailed);
    // A command that changes the device keeps its configuration first.
    const bool changesDevice = (isUpdate && !cli.isSet(o.recover)) || entry.name == QStringLiteral("erase");
    if (changesDevice && tools.backups && !cli::BackUpFirst(tools, target))
        return Finish(ExitFailed);
    // A read whose backup could not be kept is not a success.
    bool ok = command.run(tools, target);
    if (ok && entry.name == QStringLiteral("read") && !cli::BackupKept(tools)) {
        op.showError(QStringLiteral("pravikctl: the configuration was read, but its backup could not be "
                                    "kept (--no-backup reads without one)"));
        ok = false;
    }
    if (cli.isSet(o.json)) {
        if (ok && !outName.isEmpty())
            ok = files.SaveConfigurationFile(outName);
        cli::PrintCommandJson(entry.name, ok, op.page(), image, outName, op.lastFailure());
    } else if (ok && !outName.isEmpty())
        ok = files.SaveConfigurationFile(outName);
    else if (ok && command.print)
        command.print(op, ops, image);
    else if (ok)
        Out(op.taskPanel() + QStringLiteral(": ") + op.statePanel() + QLatin1Char('\n'));
    return Finish(ok ? ExitOk : ExitFailed);
}

// --help, -h and -?: the overview, or with a command the help of that one;
// --help-all: the overview with Qt's own options.
void ServeHelp(QCommandLineParser& parser, const QStringList& arguments, const cli::CommandTable& table,
               const Options& options)
{
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(arguments);
    if (!parser.isSet(QStringLiteral("help")))
        return;
    const QStringList positional = parser.positionalArguments();
    QString name = positional.value(0);
    // help COMMAND --help is the help of COMMAND, help --help that of help.
    if (name == QStringLiteral("help") && positional.size() > 1)
        name = positional[1];
    if (const cli::CommandEntry* command = cli::FindCommand(table, name))
        Out(cli::CommandHelp(*command, options.all()));
    else
        Out(parser.helpText());
    std::exit(Finish(ExitOk));
}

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
         device,
         QStringLiteral("set the device clock to this computer's local time"),
         QStringLiteral("Sets the device clock to this computer's local time. The device must be of the kind "
                        "given with --kind; the question is answered Yes only with --yes."),
         onDevice},
        {QStringLiteral("lock"),
         {},
         0,
         0,
         {},
         device,
         QStringLiteral("lock register writes (unlocking is done on the device)"),
         QStringLiteral("Locks the device's registers against writes; unlocking is done on the device. The "
                        "device must be of the kind given with --kind."),
         onDevice},
        {QStringLiteral("erase"),
         {},
         0,
         0,
         {},
         device,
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
         device + QStringList{QStringLiteral("slow"), QStringLiteral("recover")},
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
         device + QStringList{QStringLiteral("no-verify")},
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
