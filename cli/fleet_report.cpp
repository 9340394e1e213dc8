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
    return message.startsWith(QLatin1String("pravikctl: ")) ? message.mid(11) : message;
}

}  // namespace

// "1 device", "3 devices".
QString Count(int n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

void FleetProgress::deviceEnded(const InventoryDevice& d, const DeviceOutcome& outcome)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    Bus& bus = m_buses[d.port];
    ++bus.ended;
    bus.device.clear();
    const QString line =
        QStringLiteral("%1 %2: %3%4 (%5 s)\n")
            .arg(d.port, d.name, QLatin1String(ResultName(outcome.result)),
                 outcome.message.isEmpty() ? QString() : QStringLiteral(", ") + Bare(outcome.message))
            .arg(outcome.seconds, 0, 'f', 1);
    if (m_terminal)
        m_pending += PrintableMessage(line);
    else
        PrintError(line);
}

void FleetProgress::draw(bool last)
{
    if (!m_terminal)
        return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The texts come from the inventory and the device: made printable,
    // and each bus line cut to the terminal's width, so that the lines
    // drawn are the lines counted when they are drawn over.
    winsize size{};
    const int width = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    QByteArray bytes;
    if (m_drawn > 0)
        bytes += QStringLiteral("\r\x1b[%1A\x1b[J").arg(m_drawn).toLatin1();
    bytes += m_pending.toLocal8Bit();
    m_pending.clear();
    m_drawn = 0;
    if (!last)
        for (const QString& port : m_order) {
            const Bus& bus = m_buses[port];
            QString now = bus.device.isEmpty() ? (bus.ended == bus.count ? QStringLiteral("finished")
                                                                         : QStringLiteral("waiting"))
                                               : bus.device + QStringLiteral(": ") + bus.label;
            if (!bus.device.isEmpty() && bus.percent >= 0)
                now += QStringLiteral(" %1 %").arg(bus.percent);
            const QString line = PrintableText(
                QStringLiteral("%1 [%2/%3] %4").arg(port).arg(bus.ended).arg(bus.count).arg(now));
            bytes += line.left(width - 1).toLocal8Bit() + "\x1b[K\n";
            ++m_drawn;
        }
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QString FleetTable(const std::vector<InventoryDevice>& devices, const std::vector<DeviceOutcome>& outcomes,
                   const QString& action)
{
    int nameWidth = 6, portWidth = 4;
    for (const InventoryDevice& d : devices) {
        nameWidth = std::max(nameWidth, int(d.name.size()));
        portWidth = std::max(portWidth, int(d.port.size()));
    }
    const auto row = [&](const QString& name, const QString& port, const QString& act, const QString& result,
                         const QString& time, const QString& message) {
        return QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(name, -nameWidth)
                   .arg(port, -portWidth)
                   .arg(act, -6)
                   .arg(result, -9)
                   .arg(time, 7)
                   .arg(message)
                   .trimmed() +
               QLatin1Char('\n');
    };
    QString text = row(QStringLiteral("Device"), QStringLiteral("Port"), QStringLiteral("Action"),
                       QStringLiteral("Result"), QStringLiteral("Time"), QStringLiteral("Message"));
    for (std::size_t i = 0; i < devices.size(); ++i)
        text += row(devices[i].name, devices[i].port, action, QLatin1String(ResultName(outcomes[i].result)),
                    QStringLiteral("%1 s").arg(outcomes[i].seconds, 0, 'f', 1),
                    PrintableText(Bare(outcomes[i].message)));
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

QJsonObject FleetDocument(const QString& inventory, const QString& action, int exitCode,
                          const std::vector<InventoryDevice>& devices,
                          const std::vector<DeviceOutcome>& outcomes, bool stopped)
{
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
        QJsonObject device{{QStringLiteral("name"), d.name},
                           {QStringLiteral("line"), d.line},
                           {QStringLiteral("port"), d.port},
                           {QStringLiteral("speed"), d.speed},
                           {QStringLiteral("address"), d.address},
                           {QStringLiteral("result"), QLatin1String(ResultName(o.result))},
                           {QStringLiteral("seconds"), o.seconds},
                           {QStringLiteral("message"), Bare(o.message)},
                           {QStringLiteral("messages"), messages}};
        if (o.kind >= 0)
            device.insert(QStringLiteral("kind"), o.kind);
        if (!o.serial.isEmpty())
            device.insert(QStringLiteral("serialNumber"), o.serial);
        if (!d.file.isEmpty())
            device.insert(QStringLiteral("file"), d.file);
        if (!o.backup.isEmpty())
            device.insert(QStringLiteral("backup"), o.backup);
        if (action == QLatin1String("check") && o.result != Result::Skipped)
            device.insert(QStringLiteral("differences"), QJsonArray::fromStringList(o.differences));
        list.append(device);
    }
    document.insert(QStringLiteral("devices"), list);
    return document;
}

}  // namespace pravik::cli
