#include "settings/settings_file.h"

#include "settings/ini_text.h"

#include <pravik/atomic_file.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>

#include <utility>

namespace pravik {

namespace {

constexpr QByteArrayView Section = "Ustawienia";

struct Key {
    QByteArrayView name;
    int fallback;
};
constexpr Key Language{"jezyk", 0};
constexpr Key Kind{"domyslnyTyp", 0};
constexpr Key Port{"numerRS", 1};
constexpr Key Speed{"predkoscRS", 3};
constexpr Key Address{"adresMB", 0};

// The program's own values, beside the section above.
constexpr QByteArrayView OwnSection = "Files";
constexpr QByteArrayView LastFolderKey = "lastFolder";

constexpr int LanguageCount = 5;

// A settings file is a few lines; anything bigger is not one.
constexpr qint64 MaxFileSize = 1 << 20;

struct FileText {
    enum Status { Missing, Unreadable, Read } status = Missing;
    QByteArray bytes;
};

FileText ReadFileText(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (!info.isFile() || info.size() > MaxFileSize)
        return {FileText::Unreadable, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {FileText::Unreadable, {}};
    QByteArray bytes = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxFileSize)
        return {FileText::Unreadable, {}};
    return {FileText::Read, std::move(bytes)};
}

IniText ReadIni(const QString& path)
{
    FileText text = ReadFileText(path);
    return IniText(text.status == FileText::Read ? text.bytes : QByteArray());
}

int ReadInteger(const IniText& ini, const Key& key)
{
    const auto text = ini.value(Section, key.name);
    return text ? ParseIniInteger(*text).value_or(key.fallback) : key.fallback;
}

// The low 8 bits of a stored number, or 0 when they name no entry of a list
// of count entries.
int LowByteBelow(int value, int count)
{
    const int low = value & 0xFF;
    return low < count ? low : 0;
}

}  // namespace

SettingsFile::SettingsFile(QString path, QString oldPath)
    : m_path(std::move(path)), m_oldPath(std::move(oldPath))
{
}

namespace {

QString ProgramFolder()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return program.isEmpty() ? QString() : QFileInfo(program).absolutePath();
}

}  // namespace

QString SettingsFile::defaultPath()
{
    // A build folder: the program's folder inside the folder CMake configured.
    const QString programDir = ProgramFolder();
    if (!programDir.isEmpty() && QFileInfo::exists(programDir + QStringLiteral("/../CMakeCache.txt")) &&
        ::access(QFile::encodeName(programDir).constData(), W_OK) == 0)
        return programDir + QStringLiteral("/Pravik.ini");
    // A relative XDG_CONFIG_HOME is to be ignored.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Pravik/Pravik.ini");
}

SettingsFile SettingsFile::forProgram()
{
    const QString path = defaultPath();
    const QString programDir = ProgramFolder();
    const QString beside = programDir.isEmpty() ? QString() : programDir + QStringLiteral("/Pravik.ini");
    return SettingsFile(path, beside == path ? QString() : beside);
}

QString SettingsFile::readPath() const
{
    if (m_oldPath.isEmpty() || QFileInfo::exists(m_path) || !QFileInfo::exists(m_oldPath))
        return m_path;
    return m_oldPath;
}

StartSettings SettingsFile::readStart() const
{
    const IniText ini = ReadIni(readPath());
    return {LowByteBelow(ReadInteger(ini, Language), LanguageCount),
            DeviceKind(LowByteBelow(ReadInteger(ini, Kind), KindCount))};
}

PortSettings SettingsFile::readPorts() const
{
    const IniText ini = ReadIni(readPath());
    return {ReadInteger(ini, Port), ReadInteger(ini, Speed), ReadInteger(ini, Address)};
}

QString SettingsFile::readLastFolder() const
{
    const auto text = ReadIni(readPath()).value(OwnSection, LastFolderKey);
    return text ? QFile::decodeName(*text) : QString();
}

namespace {

// A value must stay on its line and keep its blanks, which the INI text
// trims: a folder whose name breaks either is not kept.
bool FitsIniLine(const QByteArray& value)
{
    if (value.isEmpty() || value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
        value.back() == '\t')
        return false;
    return std::none_of(value.begin(), value.end(),
                        [](char c) { return c == '\n' || c == '\r' || c == '\0'; });
}

}  // namespace

bool SettingsFile::write(const SavedSettings& settings, QString* error) const
{
    const auto fail = [&] {
        if (error)
            *error = QStringLiteral("Unable to write to %1").arg(m_path);
        return false;
    };
    const FileText old = ReadFileText(readPath());
    if (old.status == FileText::Unreadable)
        return fail();

    IniText ini(old.bytes);
    const std::pair<const Key&, int> values[] = {{Port, settings.port},
                                                 {Speed, settings.speedIndex},
                                                 {Address, settings.address},
                                                 {Language, settings.language},
                                                 {Kind, settings.kind}};
    for (const auto& [key, value] : values)
        ini.setValue(Section, key.name, QByteArray::number(value));
    if (const QByteArray folder = QFile::encodeName(settings.lastFolder); FitsIniLine(folder))
        ini.setValue(OwnSection, LastFolderKey, folder);
    const QByteArray text = ini.toBytes();

    // The user's configuration folder may not exist yet.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Whole or not at all: a full disk leaves the earlier file as it was.
    if (!WriteFileAtomically(m_path, text))
        return fail();
    return true;
}

}  // namespace pravik
