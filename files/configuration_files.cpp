#include "files/configuration_files.h"

#include "files/legacy_file.h"
#include "files/register_file_format.h"
#include "files/register_list_check.h"

#include "device/task_report.h"
#include "localisation/translate.h"
#include "model/register_map.h"
#include "model/registers.h"

#include <pravik/atomic_file.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <span>

namespace pravik {

namespace {

// The first maxBytes bytes of a regular file, or nothing when it cannot be
// read. Directories, pipes and devices are refused before they are opened:
// opening a pipe could wait for a writer forever, and a device could deliver
// bytes without end. The type is checked again on the opened descriptor
// (opened without waiting), in case the name was swapped in between.
std::optional<QByteArray> ReadFileStart(const QString& path, qint64 maxBytes)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes = file.read(maxBytes);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// Whether a save may put its file at path: nothing is there yet, or a regular
// file (also behind a symbolic link, whose target the save replaces, keeping
// the link). A directory, pipe, device or socket is never replaced by a file.
bool SaveTargetAllowed(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return S_ISREG(st.st_mode);
    return errno == ENOENT;
}

std::span<const std::uint8_t> BytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// Why a register list is refused: unknown registers on the first line, values
// out of range on the second.
QString RefusalDetail(const RegisterListVerdict& verdict)
{
    QString message;
    if (!verdict.outOfRange.empty())
        message = Translate(QStringLiteral("- value out of range")) + QStringLiteral(" (") +
                  QString::fromStdString(verdict.outOfRange) + QLatin1Char(')');
    if (!verdict.unknown.empty())
        message = Translate(QStringLiteral("- unknown parameter")) + QStringLiteral(" (") +
                  QString::fromStdString(verdict.unknown) + QStringLiteral(")\r\n") + message;
    return message;
}

}  // namespace

ConfigurationFiles::ConfigurationFiles(ConfigImage& image, RegisterLink& link, Operator& op,
                                       ConfigurationFileView& view, OfferedFirmwareLookup offered)
    : m_image(image), m_link(link), m_operator(op), m_view(&view),
      m_offered(offered ? std::move(offered) : NoOfferedFirmware)
{
}

FirmwareVersion ConfigurationFiles::currentVersion() const
{
    return offeredVersion(m_image.kind());
}

FirmwareVersion ConfigurationFiles::offeredVersion(DeviceKind kind) const
{
    const std::optional<OfferedFirmware> offered = m_offered(kind);
    if (!offered)
        return {};
    return FirmwareVersionOf(offered->major, offered->minor, offered->build);
}

void ConfigurationFiles::selectKind(DeviceKind kind)
{
    m_image.SelectKind(kind);
    m_operator.kindSelected(kind);
}

bool ConfigurationFiles::fail(TaskKind task, std::optional<ErrorId> error, const QString& detail)
{
    ReportTask(m_operator, task, tsError, m_path);
    if (error)
        ShowError(m_operator, *error, detail);
    return false;
}

bool ConfigurationFiles::acceptOtherKind()
{
    const QString question =
        Translate(QStringLiteral("File contain data for different device type!\r\nDo you want to change the "
                                 "device type?"));
    return m_operator.ask(question, Operator::Buttons::YesNo, Operator::Icon::Warning,
                          Operator::Answer::No) == Operator::Answer::Yes;
}

void ConfigurationFiles::setChannelCount(int count)
{
    if (IsFixedLayoutKind(m_image.kind()))
        count = KindInfo(m_image.kind()).channels;
    else if (count == 0 || count > MaxChannels)
        count = MaxChannels;
    m_image.setChannelCount(count);
    m_operator.showChannelCount(count);
}

bool ConfigurationFiles::save(const QString& path)
{
    m_path = path;
    m_operator.applyEditor();
    ReportTask(m_operator, tkSaveFile, tsRunning);

    // The records are gathered in memory, then written whole to a temporary
    // file beside the target, which replaces the target only once every byte
    // is written and synced: a failed save (a full disk) leaves the previous
    // file untouched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    bool written = false;
    if (SaveTargetAllowed(path) && buffer.open(QIODevice::WriteOnly)) {
        m_link.setOutputFile(&buffer);
        try {
            const DeviceKind kind = m_image.kind();
            // Pseudo-slave writes fail only by OutputFileError.
            for (const RegisterEntry& r : HeaderRecords(kind, m_image.channelCount(), currentVersion()))
                static_cast<void>(m_link.WriteRegister(FILE_PSEUDO_SLAVE, r.reg, r.value));
            WriteConfiguration(m_image, m_link, FILE_PSEUDO_SLAVE);  // fails only by OutputFileError
            written = true;
        } catch (const OutputFileError&) {
            written = false;
        }
        m_link.setOutputFile(nullptr);
    }
    if (written) {
        // The header already holds the channel count from before this.
        m_operator.setKindList(m_image.kind());
        if (IsFixedLayoutKind(m_image.kind()))
            m_image.setChannelCount(KindInfo(m_image.kind()).channels);
        m_operator.showChannelCount(m_image.channelCount());
        // The target may have changed meanwhile.
        written = SaveTargetAllowed(path) && WriteFileAtomically(path, bytes);
    }
    if (!written)
        return fail(tkSaveFile, eiFileSaveError, path);
    ReportTask(m_operator, tkSaveFile, tsDone, path);
    return true;
}

bool ConfigurationFiles::loadRegisterFile(const QString& path)
{
    m_path = path;
    m_operator.clearDeviceInfo();
    ReportTask(m_operator, tkReadFile, tsRunning);
    std::vector<RegisterEntry>& list = m_link.registerList();
    if (!QFileInfo::exists(path))
        return fail(tkReadFile, eiFileNotFound, path);

    // One record more than a file may hold is enough to refuse a longer one.
    const auto bytes = ReadFileStart(path, (MaxRegisterRecords + 1) * RegisterRecordSize);
    if (!bytes) {
        list.clear();
        return fail(tkReadFile, eiFileReadError, path);
    }
    list = DecodeRegisterRecords(BytesOf(*bytes));
    if (!HeaderAccepted(list)) {
        list.clear();
        return fail(tkReadFile, eiUnknownFileFormat);
    }
    return loadRegisterList(path);
}

bool ConfigurationFiles::loadRegisterList(const QString& path)
{
    std::vector<RegisterEntry>& list = m_link.registerList();
    const DeviceCode fileCode = FileDeviceCode(list);
    if (fileCode != DeviceCodeOf(m_image.kind())) {
        if (!acceptOtherKind()) {
            m_declined = true;
            return fail(tkReadFile);  // the list stays until the next load replaces it
        }
        selectKind(KindFromDeviceCode(fileCode));
    }
    m_operator.setKindList(m_image.kind());

    // A file without a channel count gets all channels (after the missing
    // register was reported): a pseudo-slave read always succeeds.
    std::uint16_t channels = MaxChannels;
    static_cast<void>(m_link.ReadRegisters(FILE_PSEUDO_SLAVE, RegChannelCount, 1, &channels));
    setChannelCount(channels & 0xFF);
    m_view->RefreshChannelBoxes();
    m_operator.setDeviceLanguageList(true, false);
    m_view->repaintWindow();

    if (ValidateRegisterList()) {
        list.clear();
        return fail(tkReadFile);
    }
    ReadConfiguration(m_image, m_link, FILE_PSEUDO_SLAVE, m_view);  // missing blocks are reported, not fatal
    list.clear();
    ReportTask(m_operator, tkReadFile, tsDone, path);
    return true;
}

bool ConfigurationFiles::ValidateRegisterList()
{
    const RegisterListVerdict verdict =
        pravik::ValidateRegisterList(m_link.registerList(), m_image.kind(), currentVersion());
    if (verdict.newer)
        ShowError(m_operator, eiFileNewer);
    if (!verdict.refused())
        return false;
    ShowError(m_operator, eiFileReadError, RefusalDetail(verdict));
    return true;
}

bool ConfigurationFiles::loadLegacyFile(const QString& path)
{
    m_path = path;
    ReportTask(m_operator, tkReadFile, tsRunning);
    if (!QFileInfo::exists(path))
        return fail(tkReadFile, eiFileNotFound, path);
    const auto bytes = ReadFileStart(path, LegacyFileSize);
    if (!bytes)
        return fail(tkReadFile, eiFileReadError, path);
    const LegacyConfiguration file = DecodeLegacyFile(BytesOf(*bytes));
    switch (file.status) {
    case LegacyConfiguration::Status::TooShort:
        return fail(tkReadFile, eiFileReadError, path);
    case LegacyConfiguration::Status::OutOfLimits:
        return fail(tkReadFile, eiUnknownFileFormat);
    case LegacyConfiguration::Status::Ok:
        break;
    }

    if (file.logger.deviceKind != m_image.kind()) {
        if (!acceptOtherKind()) {
            m_declined = true;
            return fail(tkReadFile);
        }
        selectKind(file.logger.deviceKind);
    }
    ReportTask(m_operator, tkReadFile, tsDone, path);
    m_operator.setKindList(m_image.kind());

    for (int c = 0; c < MaxChannels; ++c)
        m_image.slot(c) = file.channels[static_cast<std::size_t>(c)];
    m_image.logger() = file.logger;

    m_view->showDeviceSettings(m_image);
    m_view->RefreshChannelBoxes();
    m_view->showChannelAndSnapshot();
    return true;
}

bool ConfigurationFiles::loadToml(const QString& path)
{
    m_path = path;
    m_operator.clearDeviceInfo();
    ReportTask(m_operator, tkReadFile, tsRunning);
    std::vector<RegisterEntry>& list = m_link.registerList();
    list.clear();
    if (!QFileInfo::exists(path))
        return fail(tkReadFile, eiFileNotFound, path);
    // One byte more than a text may hold is enough to refuse a longer one.
    const auto bytes = ReadFileStart(path, qint64(MaxConfigurationTomlSize) + 1);
    if (!bytes)
        return fail(tkReadFile, eiFileReadError, path);
    const std::string_view text(bytes->constData(), std::size_t(bytes->size()));

    // The fields are applied over the image of the kind the header names, so
    // that they are checked as that kind has them; the kind question comes
    // once the text is known to be good, as it comes for a register file.
    ConfigImage scratch = m_image;
    TomlReading reading = ReadConfigurationTomlHeader(text);
    if (reading.ok()) {
        if (reading.header.kind && *reading.header.kind != scratch.kind())
            scratch.SelectKind(*reading.header.kind);
        reading = ApplyConfigurationToml(text, scratch);
    }
    if (!reading.ok()) {
        // The first problems, each on a line of its own; the rest are counted.
        constexpr std::size_t shownProblems = 10;
        QString detail = path;
        for (std::size_t i = 0; i < reading.problems.size() && i < shownProblems; ++i)
            detail += QStringLiteral("\r\n") + TomlProblemText(reading.problems[i]);
        if (reading.problems.size() > shownProblems)
            detail += QStringLiteral("\r\n...");
        return fail(tkReadFile, eiFileReadError, detail);
    }
    list = TomlRegisterRecords(scratch, reading, offeredVersion(scratch.kind()));
    if (!HeaderAccepted(list)) {
        list.clear();
        return fail(tkReadFile, eiUnknownFileFormat);
    }
    return loadRegisterList(path);
}

bool ConfigurationFiles::saveToml(const QString& path, const TomlHeader& origin)
{
    m_path = path;
    m_operator.applyEditor();
    ReportTask(m_operator, tkSaveFile, tsRunning);
    const std::string text = ConfigurationToml(m_image, origin);
    if (!SaveTargetAllowed(path) ||
        !WriteFileAtomically(path, QByteArray(text.data(), qsizetype(text.size()))))
        return fail(tkSaveFile, eiFileSaveError, path);
    ReportTask(m_operator, tkSaveFile, tsDone, path);
    return true;
}

TaskOutcome ConfigurationFiles::settle(const std::function<bool()>& work)
{
    m_operator.clearFailure();
    m_declined = false;
    if (work())
        return TaskOutcome::done();
    return m_declined ? TaskOutcome::declined() : TaskOutcome::failed(m_operator.lastFailure());
}

TaskOutcome ConfigurationFiles::SaveConfigurationFile(const QString& path)
{
    return settle([&] { return save(path); });
}

TaskOutcome ConfigurationFiles::LoadConfigurationFile(const QString& path)
{
    return settle([&] { return loadRegisterFile(path); });
}

TaskOutcome ConfigurationFiles::LoadLegacyFile(const QString& path)
{
    return settle([&] { return loadLegacyFile(path); });
}

TaskOutcome ConfigurationFiles::loadTomlFile(const QString& path)
{
    return settle([&] { return loadToml(path); });
}

TaskOutcome ConfigurationFiles::saveTomlFile(const QString& path, const TomlHeader& origin)
{
    return settle([&] { return saveToml(path, origin); });
}

TaskOutcome ConfigurationFiles::OpenConfigurationFile(const QString& path)
{
    if (path.endsWith(QStringLiteral(".dlc"), Qt::CaseInsensitive))
        return LoadConfigurationFile(path);
    if (path.endsWith(QStringLiteral(".toml"), Qt::CaseInsensitive))
        return loadTomlFile(path);
    return LoadLegacyFile(path);
}

}  // namespace pravik
