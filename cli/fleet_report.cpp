/*
 * Renders a fleet run for people and files. FleetProgress receives each device's start, progress
 * and end under one mutex and keeps a small record per bus. On a terminal, ended devices are
 * queued until the next draw, which erases the bus lines, prints the queue and draws the bus lines
 * again. FleetTable, FleetCsv and FleetDocument pair devices[i] with outcomes[i], so both vectors
 * must be in inventory order and outcomes must be at least as long as devices. FleetReportBytes
 * picks one of these three forms by the report file's suffix.
 */
#include "cli/fleet_report.h"

#include "cli/json_output.h"
#include "cli/printable_text.h"

#include <QJsonArray>

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace pravik::cli {

namespace {

using Result = DeviceOutcome::Result;

// The messages of the device tasks carry the tool's name for the console;
// in the report they stand beside the device instead.
QString Bare(const QString& message)
{
    // The prefix "pravikctl: " is eleven characters, so "pravikctl: no answer" becomes "no
    // answer"; a message without that exact prefix is returned unchanged.
    return message.startsWith(QLatin1String("pravikctl: ")) ? message.mid(11) : message;
}

}  // namespace

// "1 device", "3 devices".
QString Count(int n, const char* one, const char* many)
{
    // Only n == 1 takes the singular, so 0 gives "0 devices".
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// Holds the same mutex as draw, so a redraw never sees a bus half updated; clearing the bus's
// device makes it show as waiting or finished until its next device starts.
void FleetProgress::deviceEnded(const InventoryDevice& d, const DeviceOutcome& outcome)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    Bus& bus = m_buses[d.port];
    ++bus.ended;
    bus.device.clear();
    // One line per device, whatever its name holds; the detail lines of
    // its message stay indented under it.
    QString message = PrintableMessage(Bare(outcome.message));
    message.replace(QLatin1Char('\n'), QLatin1String("\n    "));
    const QString line =
        QStringLiteral("%1 %2: %3%4 (%5 s)\n")
            .arg(PrintableText(d.port), PrintableText(d.name), QLatin1String(ResultName(outcome.result)),
                 message.isEmpty() ? QString() : QStringLiteral(", ") + message)
            .arg(outcome.seconds, 0, 'f', 1);
    // On a terminal the line waits in m_pending, because printing it now would land among the bus
    // lines that draw later moves the cursor up over; draw prints it above them.
    if (m_terminal)
        m_pending += line;
    else
        PrintError(line);
}

void FleetProgress::draw(bool last)
{
    // m_terminal is fixed at construction, so it can be read before taking the lock.
    if (!m_terminal)
        return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The texts come from the inventory and the device: made printable,
    // and each bus line cut to the terminal's width, so that the lines
    // drawn are the lines counted when they are drawn over.
    winsize size{};
    // Falls back to 80 columns when standard error has no window size or reports zero columns.
    const int width = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    QByteArray bytes;
    // Returns to the line start, moves up over the bus lines drawn last time and erases from there
    // to the end of the screen; on the first draw nothing has been drawn, so nothing is erased.
    if (m_drawn > 0)
        bytes += QStringLiteral("\r\x1b[%1A\x1b[J").arg(m_drawn).toLatin1();
    bytes += m_pending.toLocal8Bit();
    m_pending.clear();
    m_drawn = 0;
    // With last set, only the queued outcome lines are written and m_drawn stays 0, so the bus
    // lines are erased and not drawn again.
    if (!last)
        for (const QString& port : m_order) {
            const Bus& bus = m_buses[port];
            // A bus with no device running reads "finished" once all its devices have ended and
            // "waiting" before that; a running one shows the device's name and its current step.
            QString now = bus.device.isEmpty() ? (bus.ended == bus.count ? QStringLiteral("finished")
                                                                         : QStringLiteral("waiting"))
                                               : bus.device + QStringLiteral(": ") + bus.label;
            // A percent of -1, set when a device starts, means no progress has been reported yet,
            // so no figure is shown.
            if (!bus.device.isEmpty() && bus.percent >= 0)
                now += QStringLiteral(" %1 %").arg(bus.percent);
            const QString line = PrintableText(
                QStringLiteral("%1 [%2/%3] %4").arg(port).arg(bus.ended).arg(bus.count).arg(now));
            // Cut to one column short of the width, so the terminal never wraps a line and the
            // count in m_drawn matches the rows on screen. ESC[K clears whatever was left on that
            // row.
            bytes += line.left(width - 1).toLocal8Bit() + "\x1b[K\n";
            ++m_drawn;
        }
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QString FleetTable(const std::vector<InventoryDevice>& devices, const std::vector<DeviceOutcome>& outcomes,
                   const QString& action)
{
    // The names and ports come from the inventory: every cell is made
    // printable before it is measured, so that no name breaks its row or
    // cuts the table off, and the long message is wrapped under its column.
    std::vector<std::pair<QString, QString>> places;
    // The minimums are the widths of the headers "Device" and "Port", so the header row always
    // fits its columns.
    int nameWidth = 6, portWidth = 4;
    for (const InventoryDevice& d : devices) {
        places.emplace_back(PrintableText(d.name), PrintableText(d.port));
        nameWidth = std::max(nameWidth, int(places.back().first.size()));
        portWidth = std::max(portWidth, int(places.back().second.size()));
    }
    const auto row = [&](const QString& name, const QString& port, const QString& act, const QString& result,
                         const QString& time, const QString& message) {
        // A negative width left-aligns the value, so the name, port, action and result are padded
        // on the right. The time is right-aligned in 7 characters, e.g. "  2.3 s".
        return RowWithLastCell(QStringLiteral("%1 %2 %3 %4 %5 ")
                                   .arg(name, -nameWidth)
                                   .arg(port, -portWidth)
                                   .arg(act, -6)
                                   .arg(result, -9)
                                   .arg(time, 7),
                               message);
    };
    QString text = row(QStringLiteral("Device"), QStringLiteral("Port"), QStringLiteral("Action"),
                       QStringLiteral("Result"), QStringLiteral("Time"), QStringLiteral("Message"));
    for (std::size_t i = 0; i < devices.size(); ++i)
        text += row(places[i].first, places[i].second, PrintableText(action),
                    QLatin1String(ResultName(outcomes[i].result)),
                    QStringLiteral("%1 s").arg(outcomes[i].seconds, 0, 'f', 1),
                    PrintableText(Bare(outcomes[i].message)));
    // The std::map keeps the results in enum order, and only results that occurred are counted.
    // For example, three devices might give "3 devices: 2 …, 1 …".
    std::map<Result, int> counts;
    for (const DeviceOutcome& o : outcomes)
        ++counts[o.result];
    QStringList summary;
    for (const auto& [result, count] : counts)
        summary << QStringLiteral("%1 %2").arg(count).arg(QLatin1String(ResultName(result)));
    return text +
           QStringLiteral("%1: %2\n")
               .arg(Count(int(devices.size()), "device", "devices"), summary.join(QStringLiteral(", ")));
}

QString ReportCell(const QString& text)
{
    // Control characters escaped as on the terminal; a cell a spreadsheet
    // would take for a formula (or for one after a tab or carriage return)
    // starts with an apostrophe, which spreadsheets show as text.
    QString cell = PrintableText(text);
    static const QString FormulaStarts = QStringLiteral("=+-@\t\r");
    // Tests the first character of the raw text as well as the escaped one. A text that begins
    // with a tab or carriage return still gets the apostrophe even if escaping changes that first
    // character. For example, =1+1 becomes "'=1+1".
    if (!text.isEmpty() && (FormulaStarts.contains(text.front()) || FormulaStarts.contains(cell.front())))
        cell.prepend(QLatin1Char('\''));
    // CSV quoting doubles each quote inside the cell, so a"b is written as "a""b".
    cell.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

QString FleetCsv(const std::vector<InventoryDevice>& devices, const std::vector<DeviceOutcome>& outcomes,
                 const QString& action)
{
    // Cells are passed raw; ReportCell makes each one printable and quoted.
    QString text = QStringLiteral("name,port,speed,address,action,result,seconds,kind,serial,file,backup,"
                                  "message\n");
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const InventoryDevice& d = devices[i];
        const DeviceOutcome& o = outcomes[i];
        const QStringList cells{d.name,
                                d.port,
                                QString::number(d.speed),
                                QString::number(d.address),
                                action,
                                QLatin1String(ResultName(o.result)),
                                QString::number(o.seconds, 'f', 1),
                                o.kind >= 0 ? QString::number(o.kind) : QString(),
                                o.serial,
                                d.file,
                                o.backup,
                                Bare(o.message)};
        QStringList quoted;
        for (const QString& c : cells)
            quoted << ReportCell(c);
        text += quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text;
}

QByteArray FleetReportBytes(const QString& path, const QJsonObject& document, const QString& table,
                            const std::vector<InventoryDevice>& devices,
                            const std::vector<DeviceOutcome>& outcomes, const QString& action)
{
    // The suffix test ignores case, so report.JSON and report.Csv count as JSON and CSV. Any other
    // suffix gets the terminal table.
    if (path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return JsonBytes(document);
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return FleetCsv(devices, outcomes, action).toUtf8();
    return table.toUtf8();
}

QJsonObject FleetDocument(const QString& inventory, const QString& action, int exitCode,
                          const std::vector<InventoryDevice>& devices,
                          const std::vector<DeviceOutcome>& outcomes, bool stopped)
{
    // Starts from the common command and exitCode fields shared by every pravikctl document.
    QJsonObject document = JsonDocument(QStringLiteral("fleet"), exitCode);
    document.insert(QStringLiteral("inventory"), inventory);
    document.insert(QStringLiteral("action"), action);
    document.insert(QStringLiteral("stopped"), stopped);
    QJsonArray list;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const InventoryDevice& d = devices[i];
        const DeviceOutcome& o = outcomes[i];
        QJsonArray messages;
        for (const QString& m : o.messages)
            messages.append(Bare(m));
        // "line" is the device's line in the inventory, so a device in the document can be traced
        // back to its entry.
        QJsonObject device{{QStringLiteral("name"), d.name},
                           {QStringLiteral("line"), d.line},
                           {QStringLiteral("port"), d.port},
                           {QStringLiteral("speed"), d.speed},
                           {QStringLiteral("address"), d.address},
                           {QStringLiteral("result"), QLatin1String(ResultName(o.result))},
                           {QStringLiteral("seconds"), o.seconds},
                           {QStringLiteral("message"), Bare(o.message)},
                           {QStringLiteral("messages"), messages}};
        // An error id is added only for a failed device, and only when that outcome carries an
        // error.
        if (o.result == Result::Failed)
            InsertErrorJson(device, o.error);
        // Kind, serial number, file and backup are omitted when unknown or empty, rather than
        // written as null or "".
        if (o.kind >= 0)
            device.insert(QStringLiteral("kind"), o.kind);
        if (!o.serial.isEmpty())
            device.insert(QStringLiteral("serialNumber"), o.serial);
        if (!d.file.isEmpty())
            device.insert(QStringLiteral("file"), d.file);
        if (!o.backup.isEmpty())
            device.insert(QStringLiteral("backup"), o.backup);
        // Every check that was not skipped carries a differences array, even an empty one, so an
        // empty list means the device matched its file.
        if (action == QLatin1String("check") && o.result != Result::Skipped)
            device.insert(QStringLiteral("differences"), QJsonArray::fromStringList(o.differences));
        list.append(device);
    }
    document.insert(QStringLiteral("devices"), list);
    return document;
}

}  // namespace pravik::cli
