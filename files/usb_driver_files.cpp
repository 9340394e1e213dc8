/*
 * Finds the USB controller firmware files on disk and decides what the interface shows about them.
 * File names are parsed into a generation and a version. The folder scan keeps, for each
 * generation, the file with the highest major*256+minor key. The resulting UsbDriverFiles is read
 * by the label text and by the controller-read visibility rule. The UsbUpdateBox functions are
 * pure decisions on the start mode and the kind, and an empty answer leaves the group as it is.
 */
#include "files/usb_driver_files.h"

#include "localisation/translate.h"

#include <QDir>

#include <array>

namespace pravik {

namespace {

// Firmware-update start modes as far as the group cares: none, and the full
// update that offers everything.
constexpr int ModeNone = 0;
constexpr int ModeAny = 255;

constexpr const char* DriverFilePattern = "ftrfb_main_*.ftd";
constexpr qsizetype PrefixLength = 11;  // "ftrfb_main_"

struct KindFile {
    DeviceKind kind;
    const char* name;
};
// Entries are found by kind rather than by index, so a kind missing from the table gives an empty
// name.
constexpr std::array<KindFile, KindCount> ConfigurationFiles{{
    {0, "CFG_Q00.dlc"},  {1, "CFG_Q01.dlc"},  {2, "CFG_Q02.dlc"},  {3, "CFG_Q03.dlc"},  {4, "CFG_Q04.dlc"},
    {5, "CFG_Q05.dlc"},  {6, "CFG_Q06.dlc"},  {7, "CFG_Q07.dlc"},  {8, "CFG_Q08.dlc"},  {9, "CFG_Q09.dlc"},
    {10, "CFG_Q10.dlc"}, {11, "CFG_Q11.dlc"}, {12, "CFG_Q12.dlc"}, {13, "CFG_Q13.dlc"}, {14, "CFG_Q14.dlc"},
    {15, "CFG_Q15.dlc"}, {16, "CFG_Q16.dlc"}, {17, "CFG_Q17.dlc"}, {18, "CFG_Q18.dlc"}, {19, "CFG_Q19.dlc"},
    {20, "CFG_Q20.dlc"}, {21, "CFG_Q21.dlc"},
}};

// A version part of a file name: hexadecimal digits only, read as the number
// "0x0" followed by them (so an empty part, cut off by a short name, is 0).
std::optional<std::uint8_t> HexPart(const QString& part)
{
    // The caller cuts parts to at most two characters, so the value fits in a byte; "1f" gives 31.
    unsigned value = 0;
    for (QChar c : part) {
        // Case is folded, so "A" and "a" both give 10.
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + unsigned(digit);
    }
    return static_cast<std::uint8_t>(value);
}

unsigned VersionKey(unsigned major, unsigned minor)
{
    // Orders versions as one number: 1.5 gives 261 and 2.0 gives 512, so a higher major always
    // beats any minor.
    return major * 256 + minor;
}

}  // namespace

std::optional<UsbDriverFileName> ParseUsbDriverFileName(const QString& fileName)
{
    // The size test makes sure the character at PrefixLength exists.
    if (!fileName.startsWith(QLatin1String("ftrfb_main_"), Qt::CaseInsensitive) ||
        !fileName.endsWith(QLatin1String(".ftd"), Qt::CaseInsensitive) || fileName.size() <= PrefixLength)
        return std::nullopt;
    const char16_t k = fileName[PrefixLength].unicode();
    if (k < u'0' || k > u'9')
        return std::nullopt;
    const int generationDigit = k - u'0';
    // ftrfb_main_MM_mm.ftd, or ftrfb_main_K_M_mm.ftd for K of 1 or more.
    const bool twoDigitMajor = generationDigit == 0;
    const std::optional<std::uint8_t> major =
        HexPart(twoDigitMajor ? fileName.mid(PrefixLength, 2) : fileName.mid(PrefixLength + 2, 1));
    const std::optional<std::uint8_t> minor =
        HexPart(twoDigitMajor ? fileName.mid(PrefixLength + 3, 2) : fileName.mid(PrefixLength + 4, 2));
    // Digits 0 and 1 both count as generation 1, and a generation digit above 2 is refused
    // whatever its version reads.
    if (!major || !minor || generationDigit > 2)
        return std::nullopt;
    return UsbDriverFileName{generationDigit <= 1 ? 1 : 2, *major, *minor};
}

namespace {

void ScanInto(UsbDriverFiles& files, const QString& folder)
{
    const QDir dir(folder);
    // Name order, so that of two files with the same version always the same
    // one is taken.
    const QStringList names = dir.entryList({QString::fromLatin1(DriverFilePattern)},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const std::optional<UsbDriverFileName> parsed = ParseUsbDriverFileName(name);
        if (!parsed)
            continue;
        // The generation is set for every parsed file, even one that is not newer, so a generation
        // seen only at version 0.0 still shows 1 or 2 but keeps an empty path.
        USBDRVINFO& record = parsed->generation == 1 ? files.firstGeneration : files.secondGeneration;
        record.generation = static_cast<std::uint8_t>(parsed->generation);
        // Only a strictly greater version replaces the record, which keeps the first file in name
        // order among equal versions; version 0.0 never beats the zeroed record.
        if (VersionKey(parsed->major, parsed->minor) > VersionKey(record.major, record.minor)) {
            record.major = parsed->major;
            record.minor = parsed->minor;
            record.path = dir.filePath(name);
        }
    }
}

}  // namespace

UsbDriverFiles ScanUsbDriverFiles(const QString& folder)
{
    return ScanUsbDriverFiles(QStringList{folder});
}

UsbDriverFiles ScanUsbDriverFiles(const QStringList& folders)
{
    UsbDriverFiles files;
    // All folders fill one result, so a later folder wins only with a strictly newer version.
    for (const QString& folder : folders)
        ScanInto(files, folder);
    return files;
}

QStringList UsbDriverFolders(const QString& programFolder)
{
    // The macro string is joined to "/" at compile time, and cleanPath folds any ".." it contains.
    return {programFolder, QDir::cleanPath(programFolder + QStringLiteral("/" PRAVIK_DATA_FROM_PROGRAM))};
}

UsbControllerVersion UsbControllerVersionOf(std::uint16_t word)
{
    if (word == 0)
        return {};
    // For example, 0x1305 gives generation 2, major 3 and minor 5.
    return {(word >> 12) + 1, (word >> 8) & 0x0F, word & 0xFF};
}

QString UsbDriverFileText(const UsbDriverFiles& files, int deviceGeneration)
{
    // Any generation other than 1 or 2 uses this empty record, whose empty path gives the " not
    // exist" text.
    const USBDRVINFO none;
    const USBDRVINFO& record = deviceGeneration == 1   ? files.firstGeneration
                               : deviceGeneration == 2 ? files.secondGeneration
                                                       : none;
    if (record.path.isEmpty())
        return Translate(QStringLiteral(" not exist"));
    const auto hex = [](unsigned value, int digits) {
        return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
    };
    // Both %1 markers take the generation; generation 1, major 3 and minor 5 give "VNC1L
    // v1.3.05".
    return QStringLiteral("VNC%1L  v%1.%2.%3")
        .arg(hex(record.generation, 1), hex(record.major, 1), hex(record.minor, 2));
}

QString ControllerFileName(int generation)
{
    return QString::fromLatin1(generation == 1 ? "ftrfb.ftd" : "FTRFBV2.FTD");
}

QString ConfigurationFileName(DeviceKind kind)
{
    for (const KindFile& entry : ConfigurationFiles)
        if (entry.kind == kind)
            return QString::fromLatin1(entry.name);
    return {};
}

std::optional<bool> UsbUpdateBoxAtStartup(int mode, DeviceKind updateKind)
{
    if (mode != ModeNone && IsLogger(updateKind))
        return true;
    return std::nullopt;
}

std::optional<bool> UsbUpdateBoxOnKindApplied(int mode, DeviceKind kind)
{
    if (mode == ModeNone)
        return false;
    if (IsLogger(kind))
        return true;
    return std::nullopt;
}

std::optional<bool> UsbUpdateBoxOnKindChosen(int mode)
{
    if (mode == ModeNone || mode == ModeAny)
        return false;
    return std::nullopt;
}

std::optional<bool> UsbUpdateBoxOnControllerRead(int mode, DeviceKind kind, const UsbDriverFiles& files,
                                                 std::uint16_t controllerWord)
{
    if (controllerWord == 0)
        return std::nullopt;
    if (!IsLogger(kind))
        return mode == ModeNone ? std::optional<bool>(false) : std::nullopt;
    if (mode == ModeAny)
        return true;
    // The device's generation picks the file to compare. Controller 3.05 against a 3.06 file gives
    // 774 > 773, so the group is shown; with no file found the record is 0.0 and the group is
    // hidden.
    const UsbControllerVersion device = UsbControllerVersionOf(controllerWord);
    const USBDRVINFO& newest = files.forDevice(device.generation);
    return VersionKey(newest.major, newest.minor) >
           VersionKey(unsigned(device.major), unsigned(device.minor));
}

}  // namespace pravik
