/*
 * Builds and writes pravikctl's JSON documents. JsonDocument gives every document its command and
 * exitCode, and the helpers add device, configuration, firmware and error fields to it.
 * PrintCommandJson chooses which sections a single-device command gets from the command name and
 * whether it succeeded. JsonBytes serialises every document and escapes the bytes a terminal could
 * act on; PrintJson writes the result to standard output.
 */
#include "cli/json_output.h"

#include "cli/configuration_text.h"

#include "device/device_info.h"
#include "files/configuration_backups.h"
#include "files/register_file_format.h"
#include "update/offered_firmware.h"

#include <QJsonDocument>

#include <cstdio>

namespace pravik::cli {

QByteArray JsonBytes(const QJsonObject& document)
{
    const QByteArray json = QJsonDocument(document).toJson(QJsonDocument::Indented);
    // The writer escapes the C0 controls but writes DEL and the C1 range as
    // they are, which a terminal may obey. Outside strings a document holds
    // ASCII only, so escaping them keeps the document and its values.
    QByteArray bytes;
    bytes.reserve(json.size());
    for (qsizetype i = 0; i < json.size(); ++i) {
        const auto c = static_cast<unsigned char>(json[i]);
        const auto next = i + 1 < json.size() ? static_cast<unsigned char>(json[i + 1]) : 0U;
        if (c == 0x7F) {
            bytes += "\\u007f";
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            bytes += "\\u00" + QByteArray::number(next, 16).rightJustified(2, '0');
            ++i;
        } else {
            bytes += char(c);
        }
    }
    return bytes;
}

void PrintJson(const QJsonObject& document)
{
    const QByteArray bytes = JsonBytes(document);
    // Errors show in the stream's error flag, which the exit status checks.
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QJsonArray FieldsJson(const std::vector<ConfigurationField>& fields)
{
    QJsonArray list;
    for (const ConfigurationField& f : fields)
        list.append(QJsonObject{{QStringLiteral("section"), f.section},
                                {QStringLiteral("field"), f.label},
                                {QStringLiteral("value"), f.value},
                                {QStringLiteral("keys"), QJsonArray::fromStringList(f.keys)}});
    return list;
}

QJsonObject ConfigurationJson(const ConfigImage& image)
{
    // A kind with no offered firmware keeps a zero-initialised version in the register file it
    // encodes.
    FirmwareVersion offered{};
    if (const std::optional<OfferedFirmware> o = LookUpOfferedFirmware(image.kind()))
        offered = FirmwareVersionOf(o->major, o->minor, o->build);
    // The registers are taken by encoding the image as a register file and decoding it again, so
    // the list holds exactly the [register, value] pairs that file would hold.
    const QByteArray bytes = RegisterFileBytes(image, offered);
    QJsonArray registers;
    for (const RegisterEntry& r : DecodeRegisterRecords(
             {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())}))
        registers.append(QJsonArray{r.reg, r.value});
    return QJsonObject{{QStringLiteral("kind"), int(image.kind())},
                       {QStringLiteral("kindText"), KindText(image.kind())},
                       {QStringLiteral("channelCount"), image.channelCount()},
                       {QStringLiteral("fields"), FieldsJson(ConfigurationFields(image))},
                       {QStringLiteral("registers"), registers}};
}

QJsonObject DevicePageJson(const DevicePage& page, const ConfigImage& image)
{
    QJsonObject device{{QStringLiteral("kind"), int(image.kind())},
                       {QStringLiteral("kindText"), KindText(image.kind())},
                       {QStringLiteral("serialNumber"), page.serialNumber},
                       {QStringLiteral("firmware"), page.deviceVersion},
                       {QStringLiteral("offeredFirmware"), page.offeredVersion.trimmed()},
                       {QStringLiteral("features"), int(image.features())},
                       {QStringLiteral("memoryErase"), page.eraseEnabled},
                       {QStringLiteral("firmwareUpdate"), page.updateEnabled}};
    if (page.firmware)
        InsertFirmwareJson(device, *page.firmware);
    if (page.channelCount)
        device.insert(QStringLiteral("channels"), *page.channelCount);
    if (page.memorySize)
        device.insert(QStringLiteral("memoryKB"), *page.memorySize);
    // remainingSeconds is present whenever memory data was read, while memoryUsedPercent appears
    // only when the gauge is shown.
    if (page.memory) {
        if (page.memory->gaugeVisible)
            device.insert(QStringLiteral("memoryUsedPercent"), page.memory->gaugePosition);
        device.insert(QStringLiteral("remainingSeconds"), double(page.memory->remainingSeconds));
    }
    return device;
}

void InsertFirmwareJson(QJsonObject& object, const FirmwareVersion& version)
{
    object.insert(QStringLiteral("firmwareVersion"), QString::fromStdString(VersionNumberText(version.word)));
    object.insert(QStringLiteral("firmwareBuild"), int(version.build));
}

void InsertErrorJson(QJsonObject& object, const std::optional<TaskError>& error)
{
    // With no error the object is left unchanged, so callers need not test for one.
    if (!error)
        return;
    object.insert(QStringLiteral("errorId"), ErrorIdWord(error->id));
}

void PrintCommandJson(const QString& command, bool ok, const DevicePage& page, const ConfigImage& image,
                      const QString& file, const std::optional<TaskError>& error)
{
    // The exit code here is only 0 or 1. An error id and message are added only on failure and
    // only when an error was recorded.
    QJsonObject document = JsonDocument(command, ok ? 0 : 1);
    if (!ok && error) {
        InsertErrorJson(document, error);
        document.insert(QStringLiteral("message"), ConsoleText(error->message()).trimmed());
    }
    if (ok && command == QLatin1String("identify"))
        document.insert(QStringLiteral("device"), DevicePageJson(page, image));
    if (ok && command == QLatin1String("read")) {
        document.insert(QStringLiteral("device"), DevicePageJson(page, image));
        document.insert(QStringLiteral("configuration"), ConfigurationJson(image));
    }
    // A check names its file even when it fails, but adds the configuration only when it succeeds.
    if (command == QLatin1String("check"))
        document.insert(QStringLiteral("file"), file);
    if (ok && command == QLatin1String("check"))
        document.insert(QStringLiteral("configuration"), ConfigurationJson(image));
    // A read names its file only when one was given, whether or not the read succeeded.
    if (command == QLatin1String("read") && !file.isEmpty())
        document.insert(QStringLiteral("file"), file);
    PrintJson(document);
}

QJsonObject JsonDocument(const QString& command, int exitCode)
{
    return QJsonObject{{QStringLiteral("command"), command}, {QStringLiteral("exitCode"), exitCode}};
}

}  // namespace pravik::cli
