#include "files/configuration_backups.h"

#include "files/register_file_format.h"

#include "device/register_link.h"
#include "device/unattended_operator.h"
#include "model/register_map.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <memory>
#include <tuple>

namespace pravik {

namespace {

// "20261213T124632.153Z-kind19.dlc", and "-N" before ".dlc" for a second
// backup of the same millisecond.
const QRegularExpression& BackupName()
{
    static const QRegularExpression Form(
        QStringLiteral("^(\\d{8}T\\d{6}\\.\\d{3})Z-kind(\\d{1,2})(?:-(\\d{1,4}))?\\.dlc$"));
    return Form;
}

const QRegularExpression& DeviceName()
{
    static const QRegularExpression Form(QStringLiteral("^[0-9A-F]{4}-[0-9A-F]{4}$"));
    return Form;
}

struct ParsedName {
    QDateTime time;
    int kind = 0;
    int sequence = 0;
};

std::optional<ParsedName> ParseName(const QString& name)
{
    const QRegularExpressionMatch m = BackupName().match(name);
    if (!m.hasMatch())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd'T'HHmmss.zzz"));
    if (!time.isValid())
        return std::nullopt;
    time.setTimeSpec(Qt::UTC);
    return ParsedName{time, m.captured(2).toInt(), m.captured(3).toInt()};
}

// A regular file's bytes, or nothing when it cannot be read.
std::optional<QByteArray> ReadSmallFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A backup is at most 257 records; anything longer cannot equal one.
    QByteArray bytes = file.read(qint64(MaxRegisterRecords + 1) * qint64(RegisterRecordSize));
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

}  // namespace

QString DefaultBackupFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/pravik/backups");
}

QString BackupDeviceName(std::uint16_t serial1, std::uint16_t serial2)
{
    return QStringLiteral("%1-%2")
        .arg(serial1, 4, 16, QLatin1Char('0'))
        .arg(serial2, 4, 16, QLatin1Char('0'))
        .toUpper();
}

QByteArray RegisterFileBytes(const ConfigImage& image, FirmwareVersion offered)
{
    // The same records a save writes: the header, then the configuration's
    // register writes sent to the file pseudo-slave. The encode marks the
    // names it writes, so it works on a copy.
    ConfigImage copy = image;
    UnattendedOperator quiet;
    RegisterLink link(quiet);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    link.setOutputFile(&buffer);
    // Pseudo-slave writes into memory do not fail.
    for (const RegisterEntry& r : HeaderRecords(copy.kind(), copy.channelCount(), offered))
        static_cast<void>(link.WriteRegister(FILE_PSEUDO_SLAVE, r.reg, r.value));
    static_cast<void>(WriteConfiguration(copy, link, FILE_PSEUDO_SLAVE));
    link.setOutputFile(nullptr);
    return bytes;
}

ConfigurationBackups::ConfigurationBackups(QString folder) : m_folder(std::move(folder)) {}

std::vector<BackupRecord> ConfigurationBackups::list(const QString& device) const
{
    std::vector<std::tuple<QString, QDateTime, int, BackupRecord>> found;
    const QDir root(m_folder);
    const QStringList devices = device.isEmpty()
                                    ? root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)
                                    : QStringList{device};
    for (const QString& name : devices) {
        if (!DeviceName().match(name).hasMatch())
            continue;
        const QDir folder(root.filePath(name));
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files, QDir::Name)) {
            const std::optional<ParsedName> parsed = ParseName(file.fileName());
            if (!parsed)
                continue;
            found.emplace_back(name, parsed->time, parsed->sequence,
                               BackupRecord{name, parsed->time, parsed->kind, file.absoluteFilePath()});
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
               std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
    });
    std::vector<BackupRecord> records;
    records.reserve(found.size());
    for (auto& entry : found)
        records.push_back(std::move(std::get<3>(entry)));
    return records;
}

ConfigurationBackups::Outcome ConfigurationBackups::keep(const QByteArray& bytes, const QString& device,
                                                         int kind, const QDateTime& time) const
{
    using Status = Outcome::Status;
    const QString folderPath = QDir(m_folder).filePath(device);
    const std::vector<BackupRecord> earlier = list(device);
    if (!earlier.empty()) {
        const std::optional<QByteArray> newest = ReadSmallFile(earlier.back().path);
        if (newest && *newest == bytes)
            return {Status::Unchanged, earlier.back().path, {}};
    }
    if (!QDir().mkpath(folderPath))
        return {Status::Failed, {}, folderPath + QStringLiteral(": the folder cannot be made")};

    const QString stamp = time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz"));
    QString path;
    for (int sequence = 0; sequence < 10000; ++sequence) {
        const QString name = sequence == 0
                                 ? QStringLiteral("%1Z-kind%2.dlc").arg(stamp).arg(kind)
                                 : QStringLiteral("%1Z-kind%2-%3.dlc").arg(stamp).arg(kind).arg(sequence);
        const QString candidate = QDir(folderPath).filePath(name);
        if (!QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty())
        return {Status::Failed, {}, folderPath + QStringLiteral(": no free name")};

    // Written beside its name and renamed into place only when complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {Status::Failed, {}, path + QStringLiteral(": ") + file.errorString()};
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {Status::Failed, {}, path + QStringLiteral(": ") + reason};
    }
    if (!file.commit())
        return {Status::Failed, {}, path + QStringLiteral(": ") + file.errorString()};
    return {Status::Written, path, {}};
}

std::function<void(const ConfigImage&, const Identification&)>
BackupAfterRead(OfferedFirmwareLookup offered, BackupWarning warn, QString folder)
{
    // Whether the last backup failed: one warning for a run of failures.
    auto failing = std::make_shared<bool>(false);
    const ConfigurationBackups backups(std::move(folder));
    return [offered = std::move(offered), warn = std::move(warn), failing,
            backups](const ConfigImage& image, const Identification& id) {
        FirmwareVersion version{};
        if (offered)
            if (const std::optional<OfferedFirmware> o = offered(image.kind()))
                version = FirmwareVersionOf(o->major, o->minor, o->build);
        const ConfigurationBackups::Outcome outcome =
            backups.keep(RegisterFileBytes(image, version), BackupDeviceName(id.serial1, id.serial2),
                         int(image.kind()), QDateTime::currentDateTimeUtc());
        if (outcome.status != ConfigurationBackups::Outcome::Status::Failed) {
            *failing = false;
            return;
        }
        if (!*failing && warn)
            warn(outcome.error);
        *failing = true;
    };
}

}  // namespace pravik
