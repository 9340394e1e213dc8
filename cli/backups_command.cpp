#include "cli/backups_command.h"

#include "cli/command_line.h"
#include "cli/device_actions.h"
#include "cli/json_output.h"
#include "cli/printable_text.h"

#include "files/configuration_backups.h"
#include "update/offered_firmware.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

namespace pravik::cli {

std::shared_ptr<ReadBackups> ConsoleBackups()
{
    return std::make_shared<ReadBackups>(LookUpOfferedFirmware, [](const QString& detail) {
        std::fprintf(stderr, "pravikctl: warning: the configuration backup could not be saved: %s\n",
                     PrintableMessage(detail).toLocal8Bit().constData());
    });
}

bool BackUpFirst(Tools& t, const LinkTarget& target)
{
    if (!t.ops.readDeviceTask(target, t.kindGiven ? IdentifyMode::Verify : IdentifyMode::Adopt)) {
        t.op->showError(QStringLiteral("pravikctl: the configuration could not be read for its backup; "
                                       "nothing was changed (--no-backup goes ahead without it)"));
        return false;
    }
    return BackupKeptBeforeChange(t);
}

SerialNumber ParseSerial(const QString& text)
{
    const std::optional<SerialNumber> serial = ParseSerialNumber(text.toStdString());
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
    QString text;
    if (records.empty())
        text = QStringLiteral("No backups in %1\n").arg(backups.folder());
    else
        text = QStringLiteral("%1 %2 %3 %4\n")
                   .arg(QStringLiteral("Device"), -11)
                   .arg(QStringLiteral("Time (UTC)"), -24)
                   .arg(QStringLiteral("Kind"), -5)
                   .arg(QStringLiteral("File"));
    for (const BackupRecord& r : records)
        text += QStringLiteral("%1 %2 %3 %4\n")
                    .arg(r.device, -11)
                    .arg(r.time.toString(Qt::ISODateWithMs), -24)
                    .arg(r.kind, -5)
                    .arg(r.path);
    std::fputs(PrintableMessage(text).toLocal8Bit().constData(), stdout);
    return ExitOk;
}

}  // namespace pravik::cli
