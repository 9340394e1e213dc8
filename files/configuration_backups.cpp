/*
 * Keeps every configuration read from a device as a register file in a folder for that device, and
 * finds those backups again. RegisterFileBytes encodes an image into in-memory bytes through a
 * RegisterLink whose output is a buffer. ConfigurationBackups::keep compares those bytes with the
 * newest backup that list finds, and writes them under a fresh time-stamped name only when they
 * differ. ReadBackups holds one shared State, so every copy of its observer updates the same last
 * outcome and failure flag, and keptConfigurationOf reads them.
 */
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

#include <pravik/atomic_file.h>

#include <algorithm>
#include <memory>
#include <tuple>

namespace pravik {

namespace {

// "20261213T124632.153Z-kind19.dlc", and "-N" before ".dlc" for a second
// backup of the same millisecond.
const QRegularExpression& BackupName()
{
    // Built once, on the first call. The captures are the time stamp, a kind of one or two digits,
    // and an optional sequence of up to four digits, which covers every sequence keep can give (at
    // most 9999).
    static const QRegularExpression Form(
        QStringLiteral("^(\\d{8}T\\d{6}\\.\\d{3})Z-kind(\\d{1,2})(?:-(\\d{1,4}))?\\.dlc$"));
    return Form;
}

struct ParsedName {
    QDateTime time;
    int kind = 0;
    int sequence = 0;
};

// A name that matches the pattern but holds an impossible time, such as a month 13, fails the
// fromString check and is not taken as a backup. Without a "-N" part the sequence comes out as 0,
// the same sequence keep gives its first name.
std::optional<ParsedName> ParseName(const QString& name)
{
    const QRegularExpressionMatch m = BackupName().match(name);
    if (!m.hasMatch())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd'T'HHmmss.zzz"));
    if (!time.isValid())
        return std::nullopt;
    // fromString reads the fields as local time; this relabels the same fields as UTC without
    // shifting them, because names are written in UTC. For example, "20261213T124632.153" becomes
    // 12:46:32.153 UTC.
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

QString BackupDeviceName(SerialNumber serial)
{
    return QString::fromStdString(SerialNumberText(serial.serial1, serial.serial2));
}

QByteArray RegisterFileBytes(const ConfigImage& image, FirmwareVersion offered)
{
    // The same records a save writes: the header, then the configuration's
    // register writes sent to the file pseudo-slave. The encode marks the
    // names it writes, so it works on a copy.
    ConfigImage copy = image;
    // Nothing is shown during the encode; any error is only counted on this local operator and
    // then dropped with it.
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

std::vector<BackupRecord> ConfigurationBackups::list(std::optional<SerialNumber> device) const
{
    // Every folder whose name is a form of a serial number: the device page's,
    // the earlier "1234-5601", any letter case.
    std::vector<std::tuple<SerialNumber, QDateTime, int, QString, BackupRecord>> found;
    const QDir root(m_folder);
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const std::optional<SerialNumber> serial = ParseSerialNumber(name.toStdString());
        if (!serial || (device && *serial != *device))
            continue;
        const QDir folder(root.filePath(name));
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files, QDir::Name)) {
            const std::optional<ParsedName> parsed = ParseName(file.fileName());
            if (!parsed)
                continue;
            found.emplace_back(
                *serial, parsed->time, parsed->sequence, file.absoluteFilePath(),
                BackupRecord{BackupDeviceName(*serial), parsed->time, parsed->kind, file.absoluteFilePath()});
        }
    }
    // The path breaks ties between folders that are different forms of one serial number holding
    // the same time and sequence. For example, "1234-5601/…" sorts before "1234 P 5601/…".
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a), std::get<3>(a)) <
               std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b), std::get<3>(b));
    });
    std::vector<BackupRecord> records;
    records.reserve(found.size());
    for (auto& entry : found)
        records.push_back(std::move(std::get<4>(entry)));
    return records;
}

ConfigurationBackups::Outcome ConfigurationBackups::keep(const QByteArray& bytes, SerialNumber device,
                                                         int kind, const QDateTime& time) const
{
    using Status = Outcome::Status;
    const QString folderPath = QDir(m_folder).filePath(BackupDeviceName(device));
    // The newest backup is the last one that list returns. If that file cannot be read, the
    // comparison is skipped and a new backup is written.
    const std::vector<BackupRecord> earlier = list(device);
    if (!earlier.empty()) {
        const std::optional<QByteArray> newest = ReadSmallFile(earlier.back().path);
        if (newest && *newest == bytes)
            return {Status::Unchanged, earlier.back().path, {}};
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folderPath))
        return {Status::Failed, {}, folderPath + QStringLiteral(": the folder cannot be made")};

    // Put in place only whole, and never over another backup: a name taken
    // meanwhile (another bus's device of the same serial number in the same
    // millisecond) moves on to the next.
    const QString stamp = time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz"));
    // Sequence 0 gives the plain name; 1 to 9999 add "-N". A name that is already taken moves on
    // to the next number.
    for (int sequence = 0; sequence < 10000; ++sequence) {
        const QString name = sequence == 0
                                 ? QStringLiteral("%1Z-kind%2.dlc").arg(stamp).arg(kind)
                                 : QStringLiteral("%1Z-kind%2-%3.dlc").arg(stamp).arg(kind).arg(sequence);
        const QString path = QDir(folderPath).filePath(name);
        if (QFileInfo::exists(path))
            continue;
        QString reason;
        if (WriteFileAtomically(path, bytes, &reason, ExistingFile::Keep))
            return {Status::Written, path, {}};
        // If a failed write leaves a file at path, the name counts as taken in the meantime and
        // the loop tries the next one. Otherwise the failure is real and its reason is returned.
        if (!QFileInfo::exists(path))
            return {Status::Failed, {}, path + QStringLiteral(": ") + reason};
    }
    return {Status::Failed, {}, folderPath + QStringLiteral(": no free name")};
}

// Shared between the ReadBackups and every copy of its observer, so one read's outcome is seen by
// all of them.
struct ReadBackups::State {
    OfferedFirmwareLookup offered;
    BackupWarning warn;
    ConfigurationBackups backups;
    std::optional<Kept> last;
    bool failing = false;  // the last backup failed: one warning for a run of failures
};

ReadBackups::ReadBackups(OfferedFirmwareLookup offered, BackupWarning warn, QString folder)
    : m_state(std::make_shared<State>(
          State{std::move(offered), std::move(warn), ConfigurationBackups(std::move(folder)), {}, false}))
{
}

DeviceOperations::ReadObserver ReadBackups::observer() const
{
    // The lambda holds the State by shared pointer, so the State outlives the ReadBackups that
    // made it, as BackupAfterRead needs.
    return [state = m_state](const ConfigImage& image, const Identification& id) {
        // Stays value-initialised when there is no lookup, or when no firmware is offered for the
        // kind.
        FirmwareVersion version{};
        if (state->offered)
            if (const std::optional<OfferedFirmware> o = state->offered(image.kind()))
                version = FirmwareVersionOf(o->major, o->minor, o->build);
        const SerialNumber device{id.serial1, id.serial2};
        state->last = Kept{device, state->backups.keep(RegisterFileBytes(image, version), device,
                                                       int(image.kind()), QDateTime::currentDateTimeUtc())};
        // Both Written and Unchanged end a run of failures. For failure, failure, success,
        // failure, the warning is given at the first and the fourth.
        if (state->last->outcome.status != ConfigurationBackups::Outcome::Status::Failed) {
            state->failing = false;
            return;
        }
        if (!state->failing && state->warn)
            state->warn(state->last->outcome.error);
        state->failing = true;
    };
}

std::optional<ReadBackups::Kept> ReadBackups::last() const
{
    return m_state->last;
}

// The last read is preferred, because the newest listed backup of this serial number may belong to
// another device with the same number. The list is used when the last read was of another device
// or its backup failed; the result is empty when nothing is kept.
QString ReadBackups::keptConfigurationOf(SerialNumber device) const
{
    const std::optional<Kept>& last = m_state->last;
    if (last && last->device == device &&
        last->outcome.status != ConfigurationBackups::Outcome::Status::Failed)
        return last->outcome.path;
    const std::vector<BackupRecord> kept = m_state->backups.list(device);
    return kept.empty() ? QString() : kept.back().path;
}

DeviceOperations::ReadObserver BackupAfterRead(OfferedFirmwareLookup offered, BackupWarning warn,
                                               QString folder)
{
    // The temporary ReadBackups is destroyed here, while the returned observer keeps its State
    // alive.
    return ReadBackups(std::move(offered), std::move(warn), std::move(folder)).observer();
}

}  // namespace pravik
