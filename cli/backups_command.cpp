/*
 * Handles the console side of configuration backups: a one-line warning for a backup not saved,
 * the read before a change through the shared bench step with pravikctl's texts, parsing of
 * --serial, and the backups listing. ListBackups prints the records of a freshly built
 * ConfigurationBackups in the order list() gives them, either as one JSON object or as an aligned
 * text table.
 */
#include "cli/backups_command.h"

#include "cli/command_line.h"
#include "cli/device_actions.h"
#include "cli/json_output.h"
#include "cli/printable_text.h"

#include "files/configuration_backups.h"
#include "update/offered_firmware.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace pravik::cli {

void ConsoleBackupWarning(const QString& detail)
{
    std::fprintf(stderr, "pravikctl: warning: the configuration backup could not be saved: %s\n",
                 PrintableMessage(detail).toLocal8Bit().constData());
}

bool BackUpFirst(Tools& t, const LinkTarget& target)
{
    // Delegates to the bench-level step with the choices drawn from the tools and the console's
    // wording, so every front end refuses a change under the same rules.
    return pravik::BackUpFirst(t.bench, target, ChoicesOf(t), ConsoleSafetyTexts());
}

SerialNumber ParseSerial(const QString& text)
{
    const std::optional<SerialNumber> serial = ParseSerialNumber(text.toStdString());
    // UsageError ends the process with std::exit, so the dereference below runs only with a parsed
    // serial.
    if (!serial)
        UsageError(QStringLiteral("--serial takes a serial number as the device page shows it, such as "
                                  "\"1234 P 5601\" (or 1234-5601, 12345601), not \"%1\"")
                       .arg(text));
    return *serial;
}

int ListBackups(std::optional<SerialNumber> device, bool json)
{
    const ConfigurationBackups backups;
    const std::vector<BackupRecord> records = backups.list(device);
    if (json) {
        QJsonArray list;
        for (const BackupRecord& r : records)
            list.append(QJsonObject{{QStringLiteral("device"), r.device},
                                    {QStringLiteral("time"), r.time.toString(Qt::ISODateWithMs)},
                                    {QStringLiteral("kind"), r.kind},
                                    {QStringLiteral("file"), r.path}});
        PrintJson(QJsonObject{{QStringLiteral("command"), QStringLiteral("backups")},
                              {QStringLiteral("exitCode"), ExitOk},
                              {QStringLiteral("folder"), backups.folder()},
                              {QStringLiteral("backups"), list}});
        return ExitOk;
    }
    // Each file is named under the folder, given once, so that a row fits a
    // terminal's width; the folder and file names are made printable, as
    // they may hold anything. A file name is never broken: it is to be
    // copied. The time goes to the second; the file's name holds its
    // milliseconds.
    const QString folder = PrintableText(backups.folder());
    // The device column is at least six characters wide, the width of "Device", and it widens to
    // the longest printable device name. A name of 11 characters makes every row's column 11 wide.
    int deviceWidth = 6;
    for (const BackupRecord& r : records)
        deviceWidth = std::max(deviceWidth, int(PrintableText(r.device).size()));
    const auto row = [deviceWidth](const QString& name, const QString& time, const QString& kind,
                                   const QString& file) {
        // A negative width in QString::arg pads on the right, which left-aligns each column. The
        // time takes 19 characters, exactly the length of "yyyy-MM-dd HH:mm:ss", and the kind
        // takes 4. The file column is last and unpadded.
        return QStringLiteral("%1 %2 %3 %4\n").arg(name, -deviceWidth).arg(time, -19).arg(kind, -4).arg(file);
    };
    QString text;
    if (records.empty())
        text = QStringLiteral("No backups in %1\n").arg(folder);
    else
        text = QStringLiteral("Backups in %1:\n").arg(folder) +
               row(QStringLiteral("Device"), QStringLiteral("Time (UTC)"), QStringLiteral("Kind"),
                   QStringLiteral("File"));
    const QDir root(backups.folder());
    for (const BackupRecord& r : records)
        text += row(PrintableText(r.device), r.time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                    QString::number(r.kind), PrintableText(root.relativeFilePath(r.path)));
    std::fputs(PrintableMessage(text).toLocal8Bit().constData(), stdout);
    return ExitOk;
}

}  // namespace pravik::cli
