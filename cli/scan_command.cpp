/*
 * Scans one or more ports for devices with one ScanRun thread per port and reports what each
 * found. The threads report through PortListener into the mutex-guarded Shared record: devices,
 * collisions, notes, the speeds and time-outs tried, and the current request on each port.
 * Meanwhile the main thread waits 20 ms at a time for a stop signal and redraws a progress line on
 * a terminal. When all runs end, or a signal arrives, it prints a text or JSON summary and can
 * write the devices as an inventory. The parsers for the --addresses, --speeds and --port lists
 * live here too.
 */
#include "cli/scan_command.h"
#include "cli/json_output.h"

#include "cli/command_line.h"
#include "cli/configuration_text.h"
#include "cli/console_operator.h"
#include "cli/printable_text.h"
#include "cli/url_ports.h"

#include "bench/scan_run.h"
#include "device/device_info.h"
#include "fleet/inventory.h"

#include <pravik/atomic_file.h>

#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

namespace pravik::cli {

namespace {

// A line of the summary within a terminal's width, what does not fit on
// indented lines below it; ends with a line end.
QString WrappedLine(const QString& line)
{
    // Wraps at two columns less than TextWidth, so that continuation lines, indented by two
    // spaces, still fit.
    return WrapText(line, TextWidth - 2).join(QStringLiteral("\n  ")) + QLatin1Char('\n');
}

}  // namespace

std::vector<int> ParseAddresses(const QString& text)
{
    const auto bad = [&text](const QString& why) {
        UsageError(QStringLiteral("--addresses takes addresses 1-199 as a list of numbers and ranges such as "
                                  "1-10,20 (%1), not \"%2\"")
                       .arg(why, text));
    };
    std::set<int> addresses;
    // Each comma item is a number or a low-high range. For example, "1-10,20,5" yields 1 to 10 and
    // 20, and the set drops the repeated 5 and sorts the result.
    for (const QString& item : text.split(QLatin1Char(','))) {
        const QStringList ends = item.split(QLatin1Char('-'));
        bool ok1 = false, ok2 = false;
        // An item with more than one dash leaves ok1 false, so "1-2-3" counts as not a number or
        // range. A single number gives high equal to low.
        const int low = ends.size() <= 2 ? ends[0].trimmed().toInt(&ok1, 10) : 0;
        const int high = ends.size() == 2 ? ends[1].trimmed().toInt(&ok2, 10) : low;
        if (!ok1 || (ends.size() == 2 && !ok2))
            bad(QStringLiteral("\"%1\" is not a number or range").arg(item));
        // 0 is refused here even though --address takes it as whatever device is connected.
        if (low < 1 || high > 199)
            bad(QStringLiteral("\"%1\" lies outside 1-199").arg(item));
        if (low > high)
            bad(QStringLiteral("\"%1\" ends before it starts").arg(item));
        for (int a = low; a <= high; ++a)
            addresses.insert(a);
    }
    // Comes out ascending and without repeats because of the set.
    return {addresses.begin(), addresses.end()};
}

std::vector<int> ParseSpeeds(const QString& text)
{
    // Only the exact word "all" gives every speed in LineSpeeds, in the table's order.
    if (text == QLatin1String("all"))
        return {std::begin(LineSpeeds), std::end(LineSpeeds)};
    std::vector<int> speeds;
    // Keeps the order of first appearance and drops repeats, so "19200,9600,19200" gives 19200
    // then 9600.
    for (const QString& item : text.split(QLatin1Char(','))) {
        const int speed = ParseSpeed(item);
        if (std::find(speeds.begin(), speeds.end(), speed) == speeds.end())
            speeds.push_back(speed);
    }
    return speeds;
}

QStringList ParsePorts(const QString& text)
{
    QStringList ports;
    // Two spellings that ParsePortName turns into one name are scanned once.
    for (const QString& item : text.split(QLatin1Char(','))) {
        const QString name = ParsePortName(item.trimmed());
        if (!ports.contains(name))
            ports << name;
    }
    return ports;
}

namespace {

QString Where(const QString& port, int speed, int address)
{
    // Address 255 is shown with the note that the device's own address was not asked.
    const QString a =
        address == 255 ? QStringLiteral("255 (any: its own address not asked)") : QString::number(address);
    return QStringLiteral("%1 %2 bit/s address %3").arg(port).arg(speed).arg(a);
}

QString FirmwareText(const ScanDevice& d)
{
    return QStringLiteral("%1 build %2")
        .arg(QString::fromStdString(VersionNumberText(d.version.word)))
        .arg(d.version.build);
}

QString KindOf(const ScanDevice& d)
{
    // Without a kind, the identification byte is shown as two lowercase hex digits.
    if (!d.kind)
        return QStringLiteral("unknown device (identification byte 0x%1)")
            .arg(d.identificationByte, 2, 16, QLatin1Char('0'));
    return QStringLiteral("%1  %2").arg(*d.kind).arg(KindText(*d.kind));
}

QString SerialOf(const ScanDevice& d)
{
    return QString::fromStdString(SerialNumberText(d.serial1, d.serial2));
}

// What the threads of the ports share with the main thread.
struct Shared {
    // Guards every field below except stop. stop is atomic so that cancelled() can read it without
    // the lock. The print method expects the lock to be held.
    std::mutex mutex;
    // In order of arrival across all threads. Summary and JSON keep this order, and only the
    // inventory sorts it.
    std::vector<ScanDevice> found;
    std::vector<QString> collisions;
    std::vector<QString> notes;  // what is no fault: several devices on a line, a speed the server sets
    struct Tried {
        std::vector<int> speeds;
        int shortestTimeout = 0;
        int longestTimeout = 0;
    };
    // Filled by tried(). A shortestTimeout of 0 means no time-out has been recorded yet.
    std::map<int, Tried> tried;     // port -> the speeds asked and the time-outs used
    std::set<int> serverSetsSpeed;  // the ports scanned once, their line speed being the server's
    std::map<int, QString> trying;  // port -> what it asks now
    std::map<int, QString> names;   // port -> its name on the command line (COMn or a URL)
    // Set when --first finds a device or when a stop signal arrives. Every run sees it through its
    // listener's cancelled().
    std::atomic<bool> stop{false};
    // True while a progress line without a line end sits on standard error. Whoever prints next
    // clears it first.
    bool progressShown = false;
    bool json = false;  // the summary as a JSON document; the found lines then go to standard error

    // In JSON mode the found lines go to standard error, so standard output carries only the
    // document.
    FILE* lines() const { return json ? stderr : stdout; }
    QString name(int port) const
    {
        const auto named = names.find(port);
        return named != names.end() ? named->second : QStringLiteral("COM%1").arg(port);
    }

    // Standard output and standard error under the lock, the progress line
    // cleared first.
    void print(FILE* stream, const QString& text)
    {
        // A carriage return followed by the erase-to-end-of-line sequence makes the next text
        // replace the progress line.
        if (progressShown) {
            std::fputs("\r\033[K", stderr);
            progressShown = false;
        }
        std::fputs(PrintableMessage(text).toLocal8Bit().constData(), stream);
        std::fflush(stream);
    }
};

class PortListener : public ScanListener {
  public:
    PortListener(Shared& shared, bool first) : m_shared(shared), m_first(first) {}
    void trying(int port, int speed, int address) override
    {
        const std::lock_guard<std::mutex> lock(m_shared.mutex);
        // Overwritten on each request, so the progress line shows what the port asks now. The
        // run's finish callback erases the entry.
        m_shared.trying[port] =
            QStringLiteral("%1 %2 bit/s address %3").arg(m_shared.name(port)).arg(speed).arg(address);
    }
    void found(const ScanDevice& d) override
    {
        const std::lock_guard<std::mutex> lock(m_shared.mutex);
        m_shared.found.push_back(d);
        // With --first, the first device found stops every port's run, not only this one.
        if (m_first)
            m_shared.stop = true;
        if (!d.identified) {
            m_shared.print(m_shared.lines(),
                           QStringLiteral("found: %1: a device that does not identify itself\n")
                               .arg(Where(m_shared.name(d.port), d.speed, d.address)));
            return;
        }
        m_shared.print(m_shared.lines(),
                       QStringLiteral("found: %1: kind %2, firmware %3, serial number %4, %5 channels\n")
                           .arg(Where(m_shared.name(d.port), d.speed, d.address), KindOf(d), FirmwareText(d),
                                SerialOf(d))
                           .arg(d.channelCount));
    }
    // Kept for the summary as well as printed at once.
    void collision(int port, int speed, int address) override
    {
        const std::lock_guard<std::mutex> lock(m_shared.mutex);
        const QString text =
            QStringLiteral("collision: %1: the answers are always damaged (two devices share this address?)")
                .arg(Where(m_shared.name(port), speed, address));
        m_shared.collisions.push_back(text);
        m_shared.print(m_shared.lines(), text + QLatin1Char('\n'));
    }
    void severalDevices(int port, int speed) override
    {
        note(QStringLiteral("note: %1 %2 bit/s: several devices on this line (they all answer address 255 at "
                            "once; each is asked at its own address)")
                 .arg(m_shared.name(port))
                 .arg(speed));
    }
    void speedNotSet(int port, int speed) override
    {
        {
            // The inner scope releases the lock before note() takes it again. std::mutex is not
            // recursive, so still holding it there would deadlock.
            const std::lock_guard<std::mutex> lock(m_shared.mutex);
            // Recorded so that NothingFoundText does not suggest other speeds for this port.
            m_shared.serverSetsSpeed.insert(port);
        }
        note(QStringLiteral("note: %1: the server sets this network port's line speed, pravikctl cannot: "
                            "scanned once, listed at %2 bit/s")
                 .arg(m_shared.name(port))
                 .arg(speed));
    }
    void tried(int port, int speed, int timeoutMs) override
    {
        const std::lock_guard<std::mutex> lock(m_shared.mutex);
        Shared::Tried& t = m_shared.tried[port];
        t.speeds.push_back(speed);
        // A value of 0 means unset, so the first call stores its time-out. For example, 200, then
        // 100, then 300 leaves 100 as the shortest and 300 as the longest.
        t.shortestTimeout = t.shortestTimeout > 0 ? std::min(t.shortestTimeout, timeoutMs) : timeoutMs;
        t.longestTimeout = std::max(t.longestTimeout, timeoutMs);
    }
    void noise(int port, int speed, int address) override
    {
        const std::lock_guard<std::mutex> lock(m_shared.mutex);
        // Noise goes to standard error only and is not kept for the summary.
        m_shared.print(stderr, QStringLiteral("pravikctl: %1: one damaged answer, then silence (noise on the "
                                              "line?)\n")
                                   .arg(Where(m_shared.name(port), speed, address)));
    }
    bool cancelled() const override { return m_shared.stop; }

  private:
    void note(const QString& text)
    {
        const std::lock_guard<std::mutex> lock(m_shared.mutex);
        m_shared.notes.push_back(text);
        m_shared.print(m_shared.lines(), WrappedLine(text));
    }

    Shared& m_shared;
    bool m_first;
};

// "1-12,17,40": the addresses asked, ranges joined.
QString AddressesText(const std::vector<int>& addresses)
{
    // Expects ascending addresses, as ParseAddresses returns them. For example, 1,2,3,4,17 gives
    // "1-4,17".
    QStringList parts;
    for (std::size_t i = 0; i < addresses.size();) {
        std::size_t j = i;
        while (j + 1 < addresses.size() && addresses[j + 1] == addresses[j] + 1)
            ++j;
        parts << (j == i ? QString::number(addresses[i])
                         : QStringLiteral("%1-%2").arg(addresses[i]).arg(addresses[j]));
        i = j + 1;
    }
    return parts.join(QLatin1Char(','));
}

// What "No device found." was the outcome of, port by port, and what to try
// next: every speed, then a longer time-out.
QString NothingFoundText(const Shared& shared, const ScanSettings& settings)
{
    if (shared.tried.empty())
        return {};  // no port could be asked: its error says why
    QString text;
    bool everySpeed = true;
    int longest = 0;
    // One "Tried" line for each port that got as far as asking.
    for (const auto& [port, t] : shared.tried) {
        QStringList speeds;
        for (const int speed : t.speeds)
            speeds << QString::number(speed);
        // A single time-out, or a range when it differed across speeds.
        const QString timeouts = t.shortestTimeout == t.longestTimeout
                                     ? QString::number(t.longestTimeout)
                                     : QStringLiteral("%1-%2").arg(t.shortestTimeout).arg(t.longestTimeout);
        text += QStringLiteral("Tried: %1 at %2 bit/s, addresses %3, time-out %4 ms a request.\n")
                    .arg(shared.name(port), speeds.join(QLatin1Char(',')), AddressesText(settings.addresses),
                         timeouts);
        // Another speed finds nothing new behind a port whose speed is the
        // server's.
        everySpeed = everySpeed && (settings.speeds.size() == std::size(LineSpeeds) ||
                                    shared.serverSetsSpeed.count(port) != 0);
        longest = std::max(longest, t.longestTimeout);
    }
    // Suggests four times the longest time-out used, at least 500 and at most 10000, the top of
    // --timeout's range. A longest of 150 suggests 600, 50 suggests 500, and 3000 suggests 10000.
    const int longer = std::min(10000, std::max(500, 4 * longest));
    // Other speeds are suggested first while any port missed some. Once every port has had every
    // speed, or has its speed set by the server, only a longer time-out and the wiring remain.
    if (!everySpeed)
        text += QStringLiteral("Next: --speeds all to try every line speed, or a longer time-out such as "
                               "--timeout %1.\n")
                    .arg(longer);
    else
        text += QStringLiteral("Next: a longer time-out such as --timeout %1, and a look at the wiring and "
                               "the devices' power.\n")
                    .arg(longer);
    return text;
}

QString Summary(const Shared& shared, const ScanSettings& settings)
{
    QString text;
    if (shared.found.empty()) {
        text += QStringLiteral("No device found.\n") + NothingFoundText(shared, settings);
    } else {
        // The kind text, the longest, comes last and is wrapped under its
        // column; the port and firmware columns are as wide as their texts.
        int portWidth = 4, firmwareWidth = 8;
        // The port and firmware columns start at the width of their headers, 4 and 8, and grow to
        // the longest text among the devices.
        for (const ScanDevice& d : shared.found) {
            // Measured on the escaped name, the form actually printed, so that escapes do not
            // shift the columns.
            portWidth = std::max(portWidth, int(PrintableText(shared.name(d.port)).size()));
            if (d.identified)
                firmwareWidth = std::max(firmwareWidth, int(FirmwareText(d).size()));
        }
        const auto row = [&](const QString& port, const QString& speed, const QString& address,
                             const QString& serial, const QString& firmware, const QString& channels,
                             const QString& kind) {
            return RowWithLastCell(QStringLiteral("%1 %2 %3 %4 %5 %6 ")
                                       .arg(port, -portWidth)
                                       .arg(speed, -6)
                                       .arg(address, -7)
                                       .arg(serial, -13)
                                       .arg(firmware, -firmwareWidth)
                                       .arg(channels, -8),
                                   kind);
        };
        text += QLatin1Char('\n') + row(QStringLiteral("Port"), QStringLiteral("Speed"),
                                        QStringLiteral("Address"), QStringLiteral("Serial number"),
                                        QStringLiteral("Firmware"), QStringLiteral("Channels"),
                                        QStringLiteral("Kind"));
        // An unidentified device gets blank serial, firmware and channel cells and the kind "not
        // identified".
        for (const ScanDevice& d : shared.found)
            text +=
                row(PrintableText(shared.name(d.port)), QString::number(d.speed), QString::number(d.address),
                    d.identified ? SerialOf(d) : QString(), d.identified ? FirmwareText(d) : QString(),
                    d.identified ? QString::number(d.channelCount) : QString(),
                    d.identified ? KindOf(d) : QStringLiteral("not identified"));
    }
    // The same serial number at two addresses: one device seen twice is not
    // possible on one bus, so two devices carry one number.
    std::map<std::pair<int, int>, std::vector<const ScanDevice*>> bySerial;
    // Only identified devices are grouped, since an unidentified one has no serial number to
    // compare.
    for (const ScanDevice& d : shared.found)
        if (d.identified)
            bySerial[{d.serial1, d.serial2}].push_back(&d);
    for (const auto& [serial, devices] : bySerial) {
        if (devices.size() < 2)
            continue;
        QStringList places;
        for (const ScanDevice* d : devices)
            places << Where(shared.name(d->port), d->speed, d->address);
        text += QStringLiteral("same serial number %1: %2\n")
                    .arg(SerialOf(*devices.front()), places.join(QStringLiteral(", ")));
    }
    // Collisions and notes are repeated after the table, and after the nothing-found text as well.
    for (const QString& c : shared.collisions)
        text += WrappedLine(c);
    for (const QString& n : shared.notes)
        text += WrappedLine(n);
    return text;
}

int ExitStatus(const Shared& shared)
{
    // Any device found means success. Collisions and notes do not change the status.
    return shared.found.empty() ? ExitFailed : ExitOk;
}

QJsonObject SummaryJson(const Shared& shared)
{
    QJsonArray devices;
    for (const ScanDevice& d : shared.found) {
        QJsonObject device{{QStringLiteral("port"), shared.name(d.port)},
                           {QStringLiteral("speed"), d.speed},
                           {QStringLiteral("address"), d.address},
                           {QStringLiteral("identified"), d.identified}};
        // The identification fields appear only for identified devices, and "kind" only when the
        // kind is known.
        if (d.identified) {
            device.insert(QStringLiteral("identificationByte"), d.identificationByte);
            if (d.kind)
                device.insert(QStringLiteral("kind"), int(*d.kind));
            device.insert(QStringLiteral("kindText"), KindOf(d));
            device.insert(QStringLiteral("firmware"), FirmwareText(d));
            InsertFirmwareJson(device, d.version);
            device.insert(QStringLiteral("serialNumber"), SerialOf(d));
            device.insert(QStringLiteral("channels"), d.channelCount);
        }
        devices.append(device);
    }
    QJsonArray collisions;
    for (const QString& c : shared.collisions)
        collisions.append(c);
    QJsonArray notes;
    for (const QString& n : shared.notes)
        notes.append(n);
    QJsonObject document = JsonDocument(QStringLiteral("scan"), ExitStatus(shared));
    document.insert(QStringLiteral("devices"), devices);
    document.insert(QStringLiteral("collisions"), collisions);
    document.insert(QStringLiteral("notes"), notes);
    return document;
}

// The devices found as inventory rows, in port and address order.
QByteArray InventoryText(const Shared& shared)
{
    // Pointers are sorted, so found keeps its arrival order for the summary.
    std::vector<const ScanDevice*> devices;
    for (const ScanDevice& d : shared.found)
        devices.push_back(&d);
    std::sort(devices.begin(), devices.end(), [](const ScanDevice* a, const ScanDevice* b) {
        return std::tie(a->port, a->address) < std::tie(b->port, b->address);
    });
    QStringList columns;
    for (const char* c : InventoryColumns)
        columns << QLatin1String(c);
    QString text = columns.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const ScanDevice* d : devices) {
        // 255 is written as 0, the --address value for whatever device is connected.
        const int address = d->address == 255 ? 0 : d->address;
        // The first field joins name and address, as in "COM3-5". The kind is blank when unknown,
        // and the last field is left empty.
        const QStringList row{QStringLiteral("%1-%2").arg(shared.name(d->port)).arg(address),
                              shared.name(d->port),
                              QString::number(d->speed),
                              QString::number(address),
                              d->identified && d->kind ? QString::number(*d->kind) : QString(),
                              d->identified ? SerialOf(*d) : QString(),
                              QString()};
        QStringList fields;
        for (const QString& f : row)
            fields << CsvField(f);
        text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

bool WriteInventory(const Shared& shared, const QString& path)
{
    QString reason;
    // On failure the reason goes to standard error and the caller turns the result into
    // ExitFailed.
    if (WriteFileAtomically(path, InventoryText(shared), &reason))
        return true;
    std::fprintf(stderr, "pravikctl: the inventory could not be written to %s: %s\n",
                 PrintableMessage(path).toLocal8Bit().constData(),
                 PrintableMessage(reason).toLocal8Bit().constData());
    return false;
}

// The caller must hold shared.mutex, because shared.print relies on it.
void PrintSummary(Shared& shared, const ScanSettings& settings)
{
    if (shared.json) {
        // PrintJson does not go through shared.print, so the progress line is cleared here first.
        if (shared.progressShown) {
            std::fputs("\r\033[K", stderr);
            shared.progressShown = false;
        }
        PrintJson(SummaryJson(shared));
    } else {
        shared.print(stdout, Summary(shared, settings));
    }
}

}  // namespace

int RunScan(const QStringList& portNames, const ScanSettings& settings, bool json,
            const QString& inventoryOut)
{
    // Network ports become entries of a ports folder of the scan's own.
    UrlPorts urlPorts;
    // Every name is mapped before any thread starts, so a URL that cannot be mapped ends the scan
    // before any port is asked.
    if (QString why; !urlPorts.map(portNames, &why)) {
        std::fprintf(stderr, "pravikctl: %s\n", qPrintable(why));
        return ExitFailed;
    }

    // Ctrl+C and a termination are taken by this thread alone, between
    // requests of the scan, so the answer to them never waits for a request.
    const sigset_t stopSignals = BlockStopSignals();

    Shared shared;
    shared.json = json;
    std::vector<int> ports;
    for (const QString& name : portNames) {
        // Dereferenced without a check; this relies on map() having given every name a number.
        ports.push_back(*urlPorts.number(name));
        shared.names[ports.back()] = name;
    }
    // Progress is drawn only when standard error is a terminal, so redirected output gets no
    // carriage-return lines.
    const bool progress = ::isatty(STDERR_FILENO) == 1;
    std::vector<std::unique_ptr<ScanRun>> runs;
    for (const int port : ports) {
        // Each run gets its own listener over the one Shared record. Its error callback prints
        // under the lock, and its finish callback drops the port from the progress line.
        runs.push_back(std::make_unique<ScanRun>(
            port, settings, std::make_unique<PortListener>(shared, settings.first),
            [&shared](const QString& text) {
                const std::lock_guard<std::mutex> lock(shared.mutex);
                shared.print(stderr, QStringLiteral("pravikctl: %1\n").arg(ConsoleText(text)));
            },
            [&shared, port] {
                const std::lock_guard<std::mutex> lock(shared.mutex);
                shared.trying.erase(port);
            }));
        runs.back()->start();
    }
    const auto allEnded = [&runs] {
        return std::all_of(runs.begin(), runs.end(), [](const auto& r) { return r->isFinished(); });
    };
    // A 20 ms wait per tick; with the progress line redrawn every fifth tick, that is about every
    // 100 ms.
    const timespec tick{0, 20 * 1000 * 1000};
    int ticks = 0;
    while (!allEnded()) {
        // sigtimedwait returns the signal's number when a blocked stop signal arrives, and -1 when
        // the tick passes without one.
        if (::sigtimedwait(&stopSignals, nullptr, &tick) > 0) {
            // Whatever the threads are waiting for, the scan ends here; the
            // system closes the ports.
            shared.stop = true;
            // The lock is held through _Exit so no thread prints between the summary and the end.
            const std::lock_guard<std::mutex> lock(shared.mutex);
            shared.print(stderr, QStringLiteral("pravikctl: scan stopped\n"));
            PrintSummary(shared, settings);
            // The inventory is written even on a stop, with the devices found so far.
            const bool written = inventoryOut.isEmpty() || WriteInventory(shared, inventoryOut);
            // _Exit skips the flushing of streams and the destructors, and the threads are never
            // joined, so every stream is flushed here.
            std::fflush(nullptr);
            std::_Exit(written ? ExitStatus(shared) : ExitFailed);
        }
        if (progress && ++ticks % 5 == 0) {
            const std::lock_guard<std::mutex> lock(shared.mutex);
            QStringList now;
            for (const auto& [port, text] : shared.trying)
                now << text;
            // No line end is written, which is why the next print clears the line first.
            std::fprintf(stderr, "\r\033[K%s, found %d",
                         PrintableMessage(now.join(QStringLiteral("; "))).toLocal8Bit().constData(),
                         int(shared.found.size()));
            std::fflush(stderr);
            shared.progressShown = true;
        }
    }
    // Every thread is joined before the summary reads the shared record.
    for (auto& r : runs)
        r->wait();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    PrintSummary(shared, settings);
    // An inventory that cannot be written turns the status into ExitFailed even when devices were
    // found.
    if (!inventoryOut.isEmpty() && !WriteInventory(shared, inventoryOut))
        return ExitFailed;
    return ExitStatus(shared);
}

}  // namespace pravik::cli
