/*
 * Reads a hand-written or generated CSV inventory and turns it into checked device rows or a list
 * of problems. SplitRecords cuts the text into records, keeping quoted commas and line breaks and
 * the line each record starts on. ParseInventory then maps the header's column names to field
 * positions and checks each later row field by field. A row with no field problem is also checked
 * against the rows accepted before it, so one device takes one row. CsvField is the writing side
 * of the same quoting, for files this parser reads back.
 */
#include "fleet/inventory.h"

#include "device/device_info.h"
#include "device/port_name.h"
#include "model/line_speeds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <set>

namespace pravik {

namespace {

// One record of the file: its fields and the line it starts on. A quoted
// field may hold commas, doubled quotes and line breaks.
struct Record {
    int line = 0;
    QStringList fields;
    bool unterminated = false;  // a quote opened and never closed
};

// A record ends at a line break outside quotes. A line with nothing but its line end yields no
// record, so blank lines are dropped. A line of spaces still counts as a record with one field.
std::vector<Record> SplitRecords(const QString& text)
{
    std::vector<Record> records;
    Record current;
    QString field;
    bool quoted = false;
    bool blank = true;  // nothing but the line end so far
    int line = 1;
    current.line = 1;
    // Only the field in progress is added here, because commas have already pushed the fields
    // before it. The next record starts at `line`, which the caller has already moved past the
    // break.
    const auto endRecord = [&] {
        current.fields << field;
        if (!blank)
            records.push_back(current);
        current = Record{};
        current.line = line;
        field.clear();
        blank = true;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character. A line break is kept
            // in the field and only advances `line`, so the record keeps the line it started on.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        // A CR is dropped only when LF follows and only outside quotes, so CRLF and LF files split
        // the same way.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            continue;
        if (c == QLatin1Char('\n')) {
            ++line;
            endRecord();
            continue;
        }
        blank = false;
        // A quote opens quoting only when nothing but whitespace stands before it in the field.
        // That whitespace is discarded. A quote in the middle of a field is kept as a plain
        // character.
        if (c == QLatin1Char('"') && field.trimmed().isEmpty())
            quoted = true, field.clear();
        else if (c == QLatin1Char(','))
            current.fields << field, field.clear();
        else
            field += c;
    }
    // At the end of the text with quoting still open, the half-read record is kept and marked, so
    // the caller can report its line instead of losing it.
    if (quoted) {
        current.unterminated = true;
        blank = false;
    }
    endRecord();
    return records;
}

// COMn or a port URL: an inventory names no device paths.
bool IsPort(const QString& port)
{
    const std::optional<PortName> name = PortName::parse(port);
    return name && name->form() != PortName::Form::Path;
}

}  // namespace

QString NormalSerial(const QString& text)
{
    const std::optional<SerialNumber> serial = ParseSerialNumber(text.toStdString());
    return serial ? QString::fromStdString(SerialNumberText(serial->serial1, serial->serial2)) : QString();
}

// The field is quoted when it holds a comma, a quote, CR or LF, or starts or ends with whitespace,
// because the reader trims unquoted fields. For example, `a"b` becomes `"a""b"`, and ` x` becomes
// `" x"`.
QString CsvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) && text.trimmed() == text)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

Inventory ReadInventory(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, {{0, QStringLiteral("%1: %2").arg(path, file.errorString())}}};
    return ParseInventory(file.readAll(), QFileInfo(path).absolutePath());
}

Inventory ParseInventory(const QByteArray& bytes, const QString& folder)
{
    Inventory inventory;
    const auto problem = [&inventory](int line, const QString& text) {
        inventory.problems.push_back({line, text});
    };
    // A UTF-8 byte order mark would otherwise become part of the first column name.
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const std::vector<Record> records = SplitRecords(text);
    if (records.empty()) {
        problem(1, QStringLiteral("the file is empty; its first row names the columns: %1")
                       .arg(QStringLiteral("name,port,speed,address,kind,serial,file")));
        return inventory;
    }

    // The header: which field holds which column.
    std::map<QString, int> column;
    const Record& header = records.front();
    // Column names are matched trimmed and case-insensitively. Every header problem is collected
    // before the parse stops, so all of them are reported together.
    for (int i = 0; i < header.fields.size(); ++i) {
        const QString name = header.fields[i].trimmed().toLower();
        bool known = false;
        for (const char* c : InventoryColumns)
            known = known || name == QLatin1String(c);
        if (!known)
            problem(header.line, QStringLiteral("unknown column \"%1\" (the columns are "
                                                "name,port,speed,address,kind,serial,file)")
                                     .arg(header.fields[i].trimmed()));
        else if (column.count(name))
            problem(header.line, QStringLiteral("column \"%1\" given twice").arg(name));
        else
            column[name] = i;
    }
    for (const char* needed : {"name", "port", "speed", "address"})
        if (!column.count(QLatin1String(needed)))
            problem(header.line, QStringLiteral("no column \"%1\"").arg(QLatin1String(needed)));
    // With a bad header no row can be read reliably, so no device is returned.
    if (!inventory.problems.empty())
        return inventory;

    std::map<QString, int> names;                   // name -> line
    std::map<std::pair<QString, int>, int> places;  // port, address -> line
    std::map<QString, int> serials;                 // serial -> line
    std::map<QString, int> anyAddress;              // port with address 0 -> line
    std::map<QString, int> portLines;               // port -> first line
    // Each row is checked in file order, so problems come out in line order. A rejected row
    // records nothing in the maps below. A later duplicate of it is therefore checked only against
    // the rows that were accepted.
    for (std::size_t r = 1; r < records.size(); ++r) {
        const Record& record = records[r];
        const int line = record.line;
        if (record.unterminated) {
            problem(line, QStringLiteral("a quote is opened and never closed"));
            continue;
        }
        if (record.fields.size() != header.fields.size()) {
            problem(line, QStringLiteral("%1 fields where the header has %2")
                              .arg(record.fields.size())
                              .arg(header.fields.size()));
            continue;
        }
        // An optional column missing from the header reads as empty, the same as an empty field.
        const auto field = [&](const char* name) {
            const auto it = column.find(QLatin1String(name));
            return it == column.end() ? QString() : record.fields[it->second].trimmed();
        };
        const int before = int(inventory.problems.size());
        InventoryDevice d;
        d.line = line;
        d.name = field("name");
        if (d.name.isEmpty())
            problem(line, QStringLiteral("no name"));
        d.port = field("port");
        if (d.port.isEmpty())
            problem(line, QStringLiteral("no port"));
        else if (!IsPort(d.port))
            problem(line, QStringLiteral("port \"%1\" is neither COMn nor a network port such as "
                                         "tcp://host:4001")
                              .arg(d.port));
        else if (d.port.startsWith(QLatin1String("com"), Qt::CaseInsensitive))
            d.port = d.port.toUpper();
        bool ok = false;
        d.speed = field("speed").toInt(&ok, 10);
        if (!ok || !IsLineSpeed(d.speed))
            problem(line, QStringLiteral("speed \"%1\" is none of %2")
                              .arg(field("speed"), QString::fromStdString(LineSpeedList())));
        d.address = field("address").toInt(&ok, 10);
        if (!ok || d.address < 0 || d.address > 199)
            problem(line, QStringLiteral("address \"%1\" lies outside 0-199").arg(field("address")));
        // An empty kind leaves `d.kind` unset, which means any kind.
        if (const QString kind = field("kind"); !kind.isEmpty()) {
            const int k = kind.toInt(&ok, 10);
            if (!ok || k < 0 || k >= KindCount)
                problem(line, QStringLiteral("kind \"%1\" lies outside 0-%2").arg(kind).arg(KindCount - 1));
            else
                d.kind = DeviceKind(k);
        }
        if (const QString serial = field("serial"); !serial.isEmpty()) {
            d.serial = NormalSerial(serial);
            if (d.serial.isEmpty())
                problem(line, QStringLiteral("serial \"%1\" is not a serial number such as 1234 P 5601 "
                                             "(or 1234-5601, 12345601)")
                                  .arg(serial));
        }
        if (const QString file = field("file"); !file.isEmpty())
            d.file = QDir::cleanPath(QDir(folder).absoluteFilePath(file));
        // Duplicate checks need a fully valid row. Only the first matching conflict is reported
        // for each row.
        if (int(inventory.problems.size()) != before)
            continue;

        // One device, one row.
        if (const auto it = names.find(d.name); it != names.end())
            problem(line, QStringLiteral("device \"%1\" is already on line %2").arg(d.name).arg(it->second));
        else if (const auto at = places.find({d.port, d.address}); at != places.end())
            problem(line, QStringLiteral("%1 address %2 is already on line %3")
                              .arg(d.port)
                              .arg(d.address)
                              .arg(at->second));
        else if (const auto s = serials.find(d.serial); !d.serial.isEmpty() && s != serials.end())
            problem(line,
                    QStringLiteral("serial number %1 is already on line %2").arg(d.serial).arg(s->second));
        else if (const auto any = anyAddress.find(d.port); any != anyAddress.end())
            problem(line, QStringLiteral("%1 has a device at address 0 (any device) on line %2; it cannot "
                                         "share its port")
                              .arg(d.port)
                              .arg(any->second));
        else if (const auto p = portLines.find(d.port); d.address == 0 && p != portLines.end())
            problem(line, QStringLiteral("address 0 (any device) on %1, which has devices from line %2 on")
                              .arg(d.port)
                              .arg(p->second));
        else {
            names[d.name] = line;
            places[{d.port, d.address}] = line;
            if (!d.serial.isEmpty())
                serials[d.serial] = line;
            if (d.address == 0)
                anyAddress[d.port] = line;
            // `emplace` leaves an existing entry alone, so the map keeps the port's first line.
            portLines.emplace(d.port, line);
            inventory.devices.push_back(d);
        }
    }
    // This fires only when no row had a problem. A file whose rows were all rejected reports those
    // rows instead.
    if (inventory.problems.empty() && inventory.devices.empty())
        problem(records.back().line, QStringLiteral("no device: the file holds only its header"));
    return inventory;
}

}  // namespace pravik
