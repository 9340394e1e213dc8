#include "cli/diff_command.h"

#include "cli/configuration_fields.h"
#include "cli/json_output.h"
#include "cli/printable_text.h"

#include "files/configuration_files.h"
#include "model/register_map.h"
#include "model/registers.h"
#include "update/offered_firmware.h"

#include <QJsonValue>

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace pravik::cli {

namespace {

void Err(const QString& text)
{
    std::fputs(PrintableMessage(text).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// Takes the kind of the file without the question when no kind was given;
// everything else as the console shows it.
class DiffOperator : public ConsoleOperator {
  public:
    explicit DiffOperator(bool adoptKind) : ConsoleOperator(false, false), m_adoptKind(adoptKind) {}
    Answer ask(const QString& text, Buttons buttons, Icon icon, Answer defaultButton) override
    {
        if (m_adoptKind && buttons == Buttons::YesNo)
            return Answer::Yes;
        return ConsoleOperator::ask(text, buttons, icon, defaultButton);
    }

  private:
    bool m_adoptKind;
};

// The register link as it is, keeping the value of every register a read
// delivered.
class ReadRecorder : public DeviceLink {
  public:
    explicit ReadRecorder(DeviceLink& link) : m_link(link) {}
    void OpenLink(int portNumber, int speed) override { m_link.OpenLink(portNumber, speed); }
    void CloseLink() override { m_link.CloseLink(); }
    bool isOpen() const override { return m_link.isOpen(); }
    void setAnswerLimits(int timeoutMs, int retries) override { m_link.setAnswerLimits(timeoutMs, retries); }
    LinkResult ReadRegisters(std::uint16_t slave, std::uint16_t start, std::uint16_t count,
                             std::uint16_t* words) override
    {
        const LinkResult result = m_link.ReadRegisters(slave, start, count, words);
        if (result == LinkOk)
            for (std::uint16_t i = 0; i < count; ++i)
                read[std::uint16_t(start + i)] = words[i];
        return result;
    }
    LinkResult WriteRegister(std::uint16_t slave, std::uint16_t reg, std::uint16_t value) override
    {
        return m_link.WriteRegister(slave, reg, value);
    }
    LinkResult WriteRegisters(std::uint16_t slave, std::uint16_t start, std::uint16_t count,
                              const std::uint16_t* words) override
    {
        return m_link.WriteRegisters(slave, start, count, words);
    }
    bool CheckLinkResult(LinkResult result) override { return m_link.CheckLinkResult(result); }

    std::map<std::uint16_t, std::uint16_t> read;

  private:
    DeviceLink& m_link;
};

// The register writes of an encode, in order, without a line.
class WriteRecorder : public RegisterTransfers {
  public:
    LinkResult ReadRegisters(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t*) override
    {
        return LinkFailed;
    }
    LinkResult WriteRegister(std::uint16_t, std::uint16_t reg, std::uint16_t value) override
    {
        writes.emplace_back(reg, value);
        return LinkOk;
    }
    LinkResult WriteRegisters(std::uint16_t, std::uint16_t start, std::uint16_t count,
                              const std::uint16_t* words) override
    {
        for (std::uint16_t i = 0; i < count; ++i)
            writes.emplace_back(std::uint16_t(start + i), words[i]);
        return LinkOk;
    }
    bool CheckLinkResult(LinkResult result) override { return result == LinkOk; }

    std::vector<std::pair<std::uint16_t, std::uint16_t>> writes;
};

// The part of the configuration a register belongs to.
QString RegisterPlace(std::uint16_t reg)
{
    for (int n = 1; n <= MaxChannels; ++n) {
        if (reg >= ChannelBlockStart(n) && reg < ChannelBlockStart(n) + ChannelBlockSize)
            return QStringLiteral("Channel %1").arg(n);
        if (reg >= AlarmBlockStart(n) && reg < AlarmBlockStart(n) + AlarmSlotSize)
            return QStringLiteral("Channel %1, alarms").arg(n);
        if (reg == RtdConnectionRegister(n))
            return QStringLiteral("Channel %1, RTD connection").arg(n);
    }
    for (std::size_t o = 0; o < OutputBlocks.size(); ++o)
        if (reg >= OutputBlocks[o].start && reg < OutputBlocks[o].start + OutputBlockSize)
            return QStringLiteral("Output %1").arg(o + 1);
    return QStringLiteral("Device");
}

QJsonValue JsonText(const QString& text)
{
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

}  // namespace

bool LoadConfigurationForDiff(ConfigImage& image, const QString& path, std::optional<DeviceKind> kind)
{
    DiffOperator op(!kind.has_value());
    return LoadConfiguration(image, path, kind, op);
}

bool LoadConfiguration(ConfigImage& image, const QString& path, std::optional<DeviceKind> kind, Operator& op)
{
    image.SelectKind(kind.value_or(DeviceKind(0)));
    RegisterLink link(op);
    ConfigurationFileView view;
    ConfigurationFiles files(image, link, op, view, LookUpOfferedFirmware);
    return files.OpenConfigurationFile(path).isDone();
}

int RunDiff(const QStringList& files, std::optional<DeviceKind> kind, bool json,
            const std::function<bool()>& readDevice, const ConfigImage& deviceImage,
            const QString& deviceName)
{
    const auto failed = [json](const QString& why) {
        Err(QStringLiteral("pravikctl: %1\n").arg(why));
        if (json)
            PrintJson(JsonDocument(QStringLiteral("diff"), ExitDiffError));
        return ExitDiffError;
    };
    ConfigImage a;
    if (!LoadConfigurationForDiff(a, files[0], kind))
        return failed(QStringLiteral("%1 could not be loaded").arg(files[0]));
    ConfigImage fileB;
    const ConfigImage* b = &fileB;
    QJsonObject sideB;
    if (files.size() > 1) {
        if (!LoadConfigurationForDiff(fileB, files[1], kind))
            return failed(QStringLiteral("%1 could not be loaded").arg(files[1]));
        sideB = {{QStringLiteral("source"), QStringLiteral("file")}, {QStringLiteral("path"), files[1]}};
    } else {
        if (!readDevice())
            return failed(QStringLiteral("the device's configuration could not be read"));
        b = &deviceImage;
        sideB = {{QStringLiteral("source"), QStringLiteral("device")}, {QStringLiteral("port"), deviceName}};
    }

    const std::vector<FieldDifference> differences =
        FieldDifferences(ConfigurationFields(a), ConfigurationFields(*b));
    const int status = differences.empty() ? 0 : 1;
    if (json) {
        QJsonArray list;
        for (const FieldDifference& d : differences)
            list.append(QJsonObject{{QStringLiteral("section"), d.section},
                                    {QStringLiteral("field"), d.label},
                                    {QStringLiteral("a"), JsonText(d.a)},
                                    {QStringLiteral("b"), JsonText(d.b)},
                                    {QStringLiteral("keys"), QJsonArray::fromStringList(d.keys)}});
        QJsonObject document = JsonDocument(QStringLiteral("diff"), status);
        document.insert(QStringLiteral("a"), QJsonObject{{QStringLiteral("source"), QStringLiteral("file")},
                                                         {QStringLiteral("path"), files[0]}});
        document.insert(QStringLiteral("b"), sideB);
        document.insert(QStringLiteral("same"), differences.empty());
        document.insert(QStringLiteral("differences"), list);
        PrintJson(document);
        return status;
    }
    if (!differences.empty()) {
        const QString nameB = files.size() > 1 ? files[1] : QStringLiteral("device on %1").arg(deviceName);
        const QString text =
            QStringLiteral("--- %1\n+++ %2\n").arg(PrintableText(files[0]), PrintableText(nameB)) +
            DifferencesText(differences);
        std::fputs(PrintableMessage(text).toLocal8Bit().constData(), stdout);
    }
    return status;
}

bool VerifyWrite(const ConfigImage& written, RegisterLink& link, Operator& op, const LinkTarget& target,
                 const DeviceOperations::ReadObserver& observer)
{
    WriteRecorder encode;
    ConfigImage sent = written;
    static_cast<void>(WriteConfiguration(sent, encode, 1));  // into memory: cannot fail

    ConfigImage back;
    back.SelectKind(written.kind());
    ReadRecorder recorder(link);
    DeviceOperations reader(back, recorder, op);
    reader.setOfferedFirmwareLookup(LookUpOfferedFirmware);
    reader.setReadObserver(observer);
    if (!reader.readDeviceTask(target, IdentifyMode::Verify)) {
        op.showError(
            QStringLiteral("pravikctl: the configuration could not be read back to verify the write"));
        return false;
    }

    QString registers;
    for (const auto& [reg, value] : encode.writes) {
        const auto it = recorder.read.find(reg);
        if (it == recorder.read.end() || it->second == value)
            continue;
        registers += QStringLiteral("  register %1 (0x%2, %3): written %4, read back %5\n")
                         .arg(reg)
                         .arg(reg, 4, 16, QLatin1Char('0'))
                         .arg(RegisterPlace(reg))
                         .arg(value)
                         .arg(it->second);
    }
    if (registers.isEmpty())
        return true;
    QString text = QStringLiteral("pravikctl: verify: the device does not hold what was written\n") +
                   registers + QStringLiteral("--- written\n+++ read back\n") +
                   DifferencesText(FieldDifferences(ConfigurationFields(sent), ConfigurationFields(back)));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    op.showError(text);
    return false;
}

}  // namespace pravik::cli
