/*
 * Runs one pravikctl command against a device or against configuration files. Two static tables
 * map command names to handlers. A device command has a --kind requirement, a run function and an
 * optional printer; a file command says whether it needs a device and has a run function over the
 * file names. RunOnDevice checks the options and file names and refuses outputs that overlap
 * inputs. It then builds the link target and a Bench with a ConsoleOperator, and either hands over
 * to RunDiff, runs a file command, or runs a device command (with a backup first when it changes
 * the device). Finally it prints JSON, saves --out, or prints the command's own output.
 */
#include "cli/device_command.h"

#include "cli/backups_command.h"
#include "cli/command_line.h"
#include "cli/command_output.h"
#include "cli/configuration_text.h"
#include "cli/console_operator.h"
#include "cli/device_actions.h"
#include "cli/diff_command.h"
#include "cli/json_output.h"
#include "cli/url_ports.h"

#include "bench/bench.h"
#include "device/port_name.h"
#include "localisation/translate.h"

#include <pravik/port_list.h>

#include <QCoreApplication>

#include <unistd.h>

#include <functional>
#include <map>
#include <optional>

namespace pravik::cli {

namespace {

// What the program would show on its device page after identification.
QString DevicePageText(const cli::DevicePage& page, const ConfigImage& image)
{
    QStringList lines;
    // The label and its colon are left-aligned in 18 characters. "Channels:" is 9 characters, so
    // it gets 9 spaces of padding plus the separating space, and every value starts in the same
    // column.
    const auto row = [&lines](const char* label, const QString& value) {
        lines << QStringLiteral("%1 %2").arg(QString::fromLatin1(label) + QLatin1Char(':'), -18).arg(value);
    };
    // The kind's number comes first, then its text after two spaces.
    row("Device kind", QStringLiteral("%1  %2").arg(image.kind()).arg(cli::KindText(image.kind())));
    // The row is printed even without a channel count; its value is then empty.
    row("Channels", page.channelCount ? QString::number(*page.channelCount) : QString());
    row("Serial number", page.serialNumber);
    row("Firmware", page.deviceVersion);
    // Only the offered version is trimmed; the device's version is printed as stored.
    row("Offered firmware", page.offeredVersion.trimmed());
    // The memory row exists only with a known size. The gauge is added only when visible, so a
    // size of 512 with position 37 prints "512 kB, 37 % used".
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
        // Any recording state other than RecordingStopsWhenFull prints as "cyclic" while recording
        // runs.
        row("Recording",
            m.recordingStateVisible
                ? Translate(QString::fromLatin1(RecordingStateText(m.recordingState)))
                : QStringLiteral("running, %1")
                      .arg(Translate(QString::fromLatin1(
                          m.recordingState == RecordingStopsWhenFull ? "until full" : "cyclic"))));
        // An empty number leaves the value blank. Only the unit is translated, not the number.
        const RemainingTime left = FormatRemainingTime(page.memory->remainingSeconds);
        row("Remaining time",
            left.number.empty() ? QString()
                                : QStringLiteral("%1 %2").arg(QString::fromStdString(left.number),
                                                              Translate(QString::fromStdString(left.unit))));
    }
    // The feature bits are printed as four zero-padded hex digits, so 165 prints as 0x00a5.
    row("Features", QStringLiteral("0x%1").arg(image.features(), 4, 16, QLatin1Char('0')));
    row("Memory erase", page.eraseEnabled ? QStringLiteral("available") : QStringLiteral("not available"));
    row("Firmware update", page.updateEnabled ? QStringLiteral("offered") : QStringLiteral("not offered"));
    // Every row, the last included, ends with a newline.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The device commands without file names.
struct Command {
    bool needsKind;  // the device must be of the kind given with --kind
    std::function<bool(Tools&, const LinkTarget&)> run;
    // print is null for clock, lock and erase. For these, RunOnDevice prints the task and state
    // panels after a success.
    std::function<void(const cli::ConsoleOperator&, const DeviceOperations&, const ConfigImage&)> print;
};

// Commands that take file names; those that also talk to a device say so.
struct FileCommand {
    // When true and no --port is given, RunOnDevice picks the selected default port. A diff given
    // two files overrides this and looks for no port.
    bool needsDevice;
    // run is null for diff, because RunOnDevice hands diff to RunDiff before any file command's
    // run is called.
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
              // identify always adopts the device's kind, even when --kind was given. clock, lock
              // and erase instead go through IdentifyBeforeAsking.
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
              // The && short-circuits, so the clock task never starts unless the identification
              // before it is done.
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
              // The firmware update takes the --slow choice from the tools.
              return t.update.BootloadujClick(target, t.slow).isDone();
          },
          [](const cli::ConsoleOperator& op, const DeviceOperations&, const ConfigImage&) {
              // After an update, the task and state panels are printed on one line, then the
              // device's version as the page holds it.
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
                    const QStringList& names) { return t.files.OpenConfigurationFile(names[0]).isDone(); }}},
        {QStringLiteral("convert"),
         {false,
          [](Tools& t, const LinkTarget&, const QStringList& names) {
              // The save runs only after the legacy load succeeds. The input and output were
              // already checked not to be the same file.
              return t.files.LoadLegacyFile(names[0]) && t.files.SaveConfigurationFile(names[1]);
          }}},
        {QStringLiteral("export"),
         {true,
          [](Tools& t, const LinkTarget& target, const QStringList& names) {
              // The export runs only after the device read succeeds, so it writes the
              // configuration just read.
              return t.ops.readDeviceTask(target) && t.flashDisk.exportTo(names[0]);
          }}},
        {QStringLiteral("import"),
         {false,
          [](Tools& t, const LinkTarget&, const QStringList& names) {
              // On success, the imported configuration is printed as read prints it.
              if (!t.flashDisk.importFrom(names[0]))
                  return false;
              Out(cli::ConfigurationText(t.image));
              return true;
          }}},
    };
    return Table;
}

}  // namespace

int RunOnDevice(const Invocation& in, const cli::CommandEntry& entry, QStringList fileNames)
{
    const QCommandLineParser& cli = in.cli;
    const Options& o = in.o;
    const auto found = DeviceCommands().find(entry.name);
    const auto foundFile = FileCommands().find(entry.name);
    // The command name is looked up in both tables. A name in neither is refused, so at least one
    // lookup below is valid.
    const bool isFileCommand = foundFile != FileCommands().end();
    // The table sends here only the commands of the two maps above.
    if (!isFileCommand && found == DeviceCommands().end())
        cli::RefuseUnknownCommand({}, entry.name);
    const bool isDiff = entry.name == QStringLiteral("diff");
    const bool isUpdate = entry.name == QStringLiteral("update");
    // This is checked before any file name is parsed or any port opened.
    if (cli.isSet(o.recover) && !cli.isSet(o.kind))
        UsageError(QStringLiteral("--recover needs --kind: the kind whose firmware to write"));
    // Each name is parsed with the command's name as its context, for the error message.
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
        // Brackets are stripped from the argument synopsis, and the rest is split on spaces. A
        // synopsis of "A [B]" would name the inputs "diff A" and "diff B". value(i) gives an empty
        // name when the synopsis is shorter than the list of files.
        const QStringList argumentNames = QString(entry.arguments)
                                              .remove(QLatin1Char('['))
                                              .remove(QLatin1Char(']'))
                                              .split(QLatin1Char(' '));
        std::vector<cli::NamedFile> inputs;
        inputs.reserve(std::size_t(fileNames.size()));
        // convert's second file is its output. It is left out of the inputs and listed among the
        // outputs as "convert FILE.dlc".
        for (int i = 0; i < fileNames.size() - (isConvert ? 1 : 0); ++i)
            inputs.push_back({entry.name + QLatin1Char(' ') + argumentNames.value(i), fileNames[i]});
        cli::RefuseOverlappingFiles(
            {{QStringLiteral("--trace"), cli.value(o.traceFile)},
             {QStringLiteral("--out"), outName},
             {QStringLiteral("convert FILE.dlc"), isConvert ? fileNames[1] : QString()}},
            inputs);
    }

    LinkTarget target;
    // The slave address must lie in 0 to 199.
    target.slave = cli::ParseNumber(cli.value(o.address), "--address", 0, 199);
    target.speed = cli::ParseSpeed(cli.value(o.speed));
    // A network port on the command line becomes a COMn of a ports folder of
    // this run's own, which the register link and the firmware loader both
    // resolve as they resolve the user's.
    cli::UrlPorts urlPorts;
    if (cli.isSet(o.port)) {
        const QString name = cli::ParsePortName(cli.value(o.port));
        // Mapping failure is a usage error carrying the reason that map gave.
        if (QString why; !urlPorts.map({name}, &why))
            UsageError(why);
        // The number is dereferenced only after map has succeeded for this name.
        target.port = *urlPorts.number(name);
    }

    // --kind must lie in 0 to KindCount - 1. Without it, a device command whose needsKind is set
    // is refused before any port is looked up.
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
    // The default port is looked up only when no --port was given and the command talks to a
    // device. Otherwise the target keeps the --port value, or no port at all.
    if (!cli.isSet(o.port) && needsDevice) {
        PortList ports;
        FillPortList(ports);
        target.port = SelectedPort(ports);
        NameDefaultPort(target.port);
    }

    // The trace starts before the bench is built, so the traffic of every task can be recorded.
    const std::unique_ptr<TrafficTrace> trace = StartTrace(cli, o.traceFile);
    // The progress line is drawn only when standard error is a terminal. Questions are answered
    // Yes only with --yes.
    cli::ConsoleOperator op(cli.isSet(o.yes), ::isatty(STDERR_FILENO) == 1);
    Bench bench(op, nullptr, QCoreApplication::applicationDirPath());
    ConfigImage& image = bench.image();
    DeviceOperations& ops = bench.operations();
    ConfigurationFiles& files = bench.files();
    // The kind is selected before --recover reads image.kind() below.
    if (givenKind)
        image.SelectKind(*givenKind);
    if (cli.isSet(o.recover)) {
        // As the program started with "update<K>": the kind is fixed and the
        // device is not asked who it is before its bootloader is.
        ops.setUpdateMode(image.kind() + 1);
    }
    // Only update catches interrupts; every other command can still be ended by Ctrl+C at once.
    if (isUpdate)
        op.catchInterrupts();
    // This must come before ToolsOf, which copies bench.backups() into the tools.
    if (!cli.isSet(o.noBackup))
        bench.keepBackups(cli::ConsoleBackupWarning);
    Tools tools = cli::ToolsOf(bench);
    tools.slow = cli.isSet(o.slow);
    tools.answerYes = cli.isSet(o.yes);
    tools.kindGiven = cli.isSet(o.kind);
    tools.verify = !cli.isSet(o.noVerify);
    // diff returns here. The kind is passed only with --kind, and the device is read through the
    // captured target only when a single file was given.
    if (isDiff)
        return Finish(cli::RunDiff(
            fileNames, cli.isSet(o.kind) ? std::optional<DeviceKind>(image.kind()) : std::nullopt,
            cli.isSet(o.json), [&] { return ops.readDeviceTask(target).isDone(); }, image,
            PortLabel(target.port)));
    // A file command's JSON names its first file; with no files, value(0) gives an empty name.
    if (isFileCommand) {
        const bool done = foundFile->second.run(tools, target, fileNames);
        if (cli.isSet(o.json))
            cli::PrintCommandJson(entry.name, done, op.page(), image, fileNames.value(0), op.lastFailure());
        return Finish(done ? ExitOk : ExitFailed);
    }

    const Command& command = found->second;
    // A command that changes the device keeps its configuration first.
    const bool changesDevice = (isUpdate && !cli.isSet(o.recover)) || entry.name == QStringLiteral("erase");
    // An update the port cannot carry is refused before the backup reads
    // anything.
    const bool refused = isUpdate && bench.update().refusesPort(target.port);
    // Steps run in order and stop at the first failure: the port refusal for update, then the
    // backup read, then the command. The backup runs only when the device changes and backups are
    // kept. An update with --recover counts as not changing, so no backup read is tried.
    bool ok = !refused && (!changesDevice || !tools.backups || cli::BackUpFirst(tools, target)) &&
              command.run(tools, target);
    // A read whose backup could not be kept is not a success.
    if (ok && entry.name == QStringLiteral("read") && !cli::BackupKept(tools)) {
        op.showError(QStringLiteral("pravikctl: the configuration was read, but its backup could not be "
                                    "kept (--no-backup reads without one)"));
        ok = false;
    }
    // With JSON, --out is saved first, so the document reports the save's result too. Without
    // JSON, --out takes the place of the printed output, and the command's printer runs only when
    // no --out was given.
    if (cli.isSet(o.json)) {
        if (ok && !outName.isEmpty())
            ok = files.SaveConfigurationFile(outName).isDone();
        cli::PrintCommandJson(entry.name, ok, op.page(), image, outName, op.lastFailure());
    } else if (ok && !outName.isEmpty())
        ok = files.SaveConfigurationFile(outName).isDone();
    else if (ok && command.print)
        command.print(op, ops, image);
    else if (ok)
        Out(op.taskPanel() + QStringLiteral(": ") + op.statePanel() + QLatin1Char('\n'));
    // This is reached also when a usage check above did not end the run. The status is ExitFailed
    // whenever any step set ok to false.
    return Finish(ok ? ExitOk : ExitFailed);
}

}  // namespace pravik::cli
