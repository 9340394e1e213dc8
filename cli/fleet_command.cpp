#include "cli/fleet_command.h"
#include "cli/fleet_report.h"

#include "cli/backups_command.h"
#include "cli/command_line.h"
#include "cli/configuration_fields.h"
#include "cli/configuration_text.h"
#include "cli/device_actions.h"
#include "cli/diff_command.h"
#include "cli/json_output.h"
#include "cli/printable_text.h"
#include "cli/url_ports.h"

#include "device/device_info.h"
#include "device/task_error.h"
#include "files/configuration_backups.h"
#include "fleet/fleet_run.h"
#include "update/offered_firmware.h"

#include <pravik/atomic_file.h>
#include <pravik/trace_line.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <map>

namespace pravik::cli {

namespace {

using Result = DeviceOutcome::Result;

// The firmware loader keeps one port and one image for a whole process, so
// each bus's update runs in a pravikctl of its own: the single-device update
// with its backup first, the run's question already answered. Its messages
// become the device's; the error that ended it comes back in its JSON
// document. It inherits the blocked Ctrl+C, so an update under way is never
// cut off.
bool UpdateApart(const FleetOptions& options, const InventoryDevice& d, FleetOperator& op, DeviceOutcome& out)
{
    QStringList arguments{QStringLiteral("--port"),    d.port,
                          QStringLiteral("--speed"),   QString::number(d.speed),
                          QStringLiteral("--address"), QString::number(d.address),
                          QStringLiteral("--yes"),     QStringLiteral("--json")};
    if (options.slow)
        arguments << QStringLiteral("--slow");
    // The run has kept the device's backup already.
    arguments << QStringLiteral("--no-backup") << QStringLiteral("update");
    QProcess update;
    // The run's trace descriptor is not the child's: its loader must not
    // write to whatever the child opens under that number.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QString::fromLatin1(trace::FdVariable));
    update.setProcessEnvironment(environment);
    update.start(QCoreApplication::applicationFilePath(), arguments);
    if (!update.waitForStarted()) {
        op.note(QStringLiteral("the update could not be started: %1").arg(update.errorString()));
        return false;
    }
    update.waitForFinished(-1);
    for (const QString& line :
         QString::fromLocal8Bit(update.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        op.note(line.trimmed());
    const bool done = update.exitStatus() == QProcess::NormalExit && update.exitCode() == 0;
    // The document is one object of a few hundred bytes; anything else is
    // not the child's and is ignored.
    const QByteArray document = update.readAllStandardOutput();
    if (!done && document.size() < 64 * 1024) {
        const QJsonObject result = QJsonDocument::fromJson(document).object();
        if (const std::optional<ErrorId> id =
                ErrorIdOfWord(result.value(QStringLiteral("errorId")).toString())) {
            out.error = TaskError{*id, {}, {}, {}, {}, {}, {}};
            out.message =
                result.value(QStringLiteral("message")).toString().section(QLatin1Char('\n'), 0, 0).trimmed();
        }
    }
    return done;
}

// The action's own words for it.
DeviceAction ActionOf(const QString& action)
{
    if (action == QLatin1String("write"))
        return DeviceAction::Write;
    if (action == QLatin1String("update"))
        return DeviceAction::Update;
    if (action == QLatin1String("check"))
        return DeviceAction::Check;
    return DeviceAction::Read;
}

// The fields in which a device's file differs from the device, each as the
// row lists it; none when the file does not load.
std::optional<QStringList> FileDifferences(const QString& path, const ConfigImage& device, Operator& op)
{
    ConfigImage file;
    if (!LoadConfiguration(file, path, device.kind(), op))
        return std::nullopt;
    QStringList lines;
    for (const FieldDifference& f : FieldDifferences(ConfigurationFields(file), ConfigurationFields(device)))
        lines << QStringLiteral("%1%2%3: %4 -> %5")
                     .arg(f.section, f.section.isEmpty() ? QString() : QStringLiteral(" / "), f.label,
                          f.a.isNull() ? QStringLiteral("(none)") : f.a,
                          f.b.isNull() ? QStringLiteral("(none)") : f.b);
    return lines;
}

// One device: the bench's action on it, with the run's choices; the update
// of a pravikctl of its own.
DeviceOutcome Act(const FleetOptions& options, const FleetPortNumber& portNumber, Bench& bench,
                  FleetOperator& op, const InventoryDevice& d)
{
    const std::optional<int> port = portNumber(d.port);
    if (!port) {
        DeviceOutcome out;
        out.result = Result::Failed;
        out.message = QStringLiteral("no port number for %1").arg(d.port);
        return out;
    }
    const DeviceOrder order{{*port, d.speed, d.address}, d.kind, d.serial, d.file};
    DeviceActionSteps steps;
    steps.backups = options.backup;
    steps.warn = [&op](const QString& detail) {
        op.note(QStringLiteral("warning: the configuration backup could not be saved: %1").arg(detail));
    };
    steps.compare = [&op](const QString& file, const ConfigImage& device) {
        return FileDifferences(file, device, op);
    };
    steps.update = [&options, &d, &op](DeviceOutcome& out) { return UpdateApart(options, d, op, out); };
    SafetyChoices choices;
    choices.answerYes = options.yes;
    choices.verify = options.verify;
    return ActOnDevice(bench, order, ActionOf(options.action), choices, ConsoleSafetyTexts(), steps);
}

// The question for the whole run: how many devices of which kinds change.
bool Confirmed(const FleetOptions& options, const std::vector<InventoryDevice>& devices, int buses)
{
    std::map<int, int> kinds;  // -1: a kind the inventory leaves open
    for (const InventoryDevice& d : devices)
        ++kinds[d.kind ? int(*d.kind) : -1];
    QStringList parts;
    for (const auto& [kind, count] : kinds)
        parts << (kind < 0 ? QStringLiteral("%1 of any kind").arg(count)
                           : QStringLiteral("%1 of kind %2 (%3)")
                                 .arg(count)
                                 .arg(kind)
                                 .arg(KindText(DeviceKind(kind))));
    PrintError(QStringLiteral("pravikctl: fleet %1 will change %2 on %3: %4.\n")
                   .arg(options.action, Count(int(devices.size()), "device", "devices"),
                        Count(buses, "bus", "buses"), parts.join(QStringLiteral(", "))));
    if (options.yes)
        return true;
    if (::isatty(STDIN_FILENO) != 1) {
        PrintError(QStringLiteral("pravikctl: nothing was changed (give --yes to go ahead)\n"));
        return false;
    }
    PrintError(QStringLiteral("Go ahead? [y/N] "));
    char answer[16] = {};
    const bool yes =
        std::fgets(answer, sizeof answer, stdin) != nullptr && (answer[0] == 'y' || answer[0] == 'Y');
    if (!yes)
        PrintError(QStringLiteral("pravikctl: nothing was changed\n"));
    return yes;
}

bool WriteReport(const QString& path, const QByteArray& bytes)
{
    QString reason;
    if (WriteFileAtomically(path, bytes, &reason))
        return true;
    PrintError(QStringLiteral("pravikctl: the report could not be written to %1: %2\n").arg(path, reason));
    return false;
}

}  // namespace

bool IsFleetAction(const QString& action)
{
    return action == QLatin1String("read") || action == QLatin1String("check") ||
           action == QLatin1String("write") || action == QLatin1String("update");
}

FleetRun::Action FleetAction(const FleetOptions& options, FleetPortNumber portNumber)
{
    return [options, portNumber = std::move(portNumber)](Bench& bench, FleetOperator& op,
                                                         const InventoryDevice& d) {
        return Act(options, portNumber, bench, op, d);
    };
}

std::vector<NamedFile> FleetInputs(const QString& inventory)
{
    std::vector<NamedFile> inputs{{QStringLiteral("the inventory"), inventory}};
    // A pipe is read once, by the run itself.
    if (!QFileInfo(inventory).isFile())
        return inputs;
    for (const InventoryDevice& d : ReadInventory(inventory).devices)
        inputs.push_back(
            {QStringLiteral("the file of device \"%1\" (inventory line %2)").arg(d.name).arg(d.line),
             d.file});
    return inputs;
}

int RunFleet(const FleetOptions& options)
{
    Inventory inventory = ReadInventory(options.inventory);
    // A file to compare with or to write is part of the row for these.
    if (options.action == QLatin1String("check") || options.action == QLatin1String("write"))
        for (const InventoryDevice& d : inventory.devices)
            if (d.file.isEmpty())
                inventory.problems.push_back(
                    {d.line,
                     QStringLiteral("no file for device \"%1\": %2 needs one").arg(d.name, options.action)});
    std::sort(inventory.problems.begin(), inventory.problems.end(),
              [](const InventoryProblem& a, const InventoryProblem& b) { return a.line < b.line; });
    if (!inventory.problems.empty()) {
        QJsonArray problems;
        for (const InventoryProblem& p : inventory.problems) {
            // A problem quotes the row: one line each, whatever the row holds.
            PrintError(p.line > 0 ? QStringLiteral("pravikctl: %1:%2: %3\n")
                                        .arg(PrintableText(options.inventory))
                                        .arg(p.line)
                                        .arg(PrintableText(p.text))
                                  : QStringLiteral("pravikctl: %1\n").arg(PrintableText(p.text)));
            problems.append(
                QJsonObject{{QStringLiteral("line"), p.line}, {QStringLiteral("problem"), p.text}});
        }
        PrintError(QStringLiteral("pravikctl: the inventory is refused; no device was contacted\n"));
        if (options.json) {
            QJsonObject document = JsonDocument(QStringLiteral("fleet"), ExitUsage);
            document.insert(QStringLiteral("inventory"), options.inventory);
            document.insert(QStringLiteral("action"), options.action);
            document.insert(QStringLiteral("problems"), problems);
            PrintJson(document);
        }
        return ExitUsage;
    }

    const bool changes =
        options.action == QLatin1String("write") || options.action == QLatin1String("update");
    const std::vector<InventoryDevice>& devices = inventory.devices;
    // Network ports become entries of a ports folder of the run's own before
    // any bus starts; the inventory has checked every name already.
    UrlPorts ports;
    QStringList names;
    for (const InventoryDevice& d : devices)
        names << d.port;
    if (QString why; !ports.map(names, &why)) {
        PrintError(QStringLiteral("pravikctl: %1\n").arg(why));
        return ExitFailed;
    }
    const FleetRun::Action action =
        FleetAction(options, [&ports](const QString& port) { return ports.number(port); });
    FleetProgress progress(devices, ::isatty(STDERR_FILENO) == 1);
    FleetRun run(devices, action, progress);
    if (changes && !Confirmed(options, devices, int(run.buses().size())))
        return ExitFailed;

    // Ctrl+C and a termination are taken by this thread alone; the bus
    // threads started below inherit the mask. The question above is still
    // left with Ctrl+C.
    const sigset_t stopSignals = BlockStopSignals();

    run.start();
    const timespec tick{0, 0};
    while (!run.waitFor(200)) {
        if (::sigtimedwait(&stopSignals, nullptr, &tick) > 0) {
            if (run.stopped()) {
                PrintError(QStringLiteral("\npravikctl: fleet ended at once\n"));
                std::_Exit(ExitFailed);
            }
            run.stop();
            progress.draw(true);
            PrintError(
                QStringLiteral("pravikctl: stopping: each bus finishes the device in progress (Ctrl+C again "
                               "ends at once)\n"));
        }
        progress.draw();
    }
    progress.draw(true);
    const std::vector<DeviceOutcome> outcomes = run.outcomes();
    const bool allDone = std::all_of(outcomes.begin(), outcomes.end(),
                                     [](const DeviceOutcome& o) { return o.result == Result::Done; });
    const int status = allDone ? ExitOk : ExitFailed;
    const QJsonObject document =
        FleetDocument(options.inventory, options.action, status, devices, outcomes, run.stopped());
    const QString table = FleetTable(devices, outcomes, options.action);
    if (options.json)
        PrintJson(document);
    else
        std::fputs(table.toLocal8Bit().constData(), stdout);
    if (!options.report.isEmpty() &&
        !WriteReport(options.report,
                     FleetReportBytes(options.report, document, table, devices, outcomes, options.action)))
        return ExitFailed;
    return status;
}

}  // namespace pravik::cli
