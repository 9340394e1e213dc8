#include "bench/device_safety.h"

#include "device/device_info.h"
#include "model/register_map.h"
#include "update/offered_firmware.h"

#include <map>
#include <utility>

namespace pravik {

namespace {

using Result = DeviceOutcome::Result;

IdentifyMode ModeOf(const SafetyChoices& choices)
{
    return choices.kindGiven ? IdentifyMode::Verify : IdentifyMode::Adopt;
}

// The device link as it is, keeping the value of every register a read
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

// A serial number as the device page shows it, whatever form it was given
// in; empty when it is none.
QString NormalSerialText(const QString& text)
{
    const std::optional<SerialNumber> serial = ParseSerialNumber(text.toStdString());
    return serial ? QString::fromStdString(SerialNumberText(serial->serial1, serial->serial2)) : QString();
}

// Why the device identified is not the inventory's; empty when it is.
QString Mismatch(const DeviceOrder& order, DeviceKind kind, const Identification& id)
{
    QStringList why;
    if (order.kind && *order.kind != kind)
        why << QStringLiteral("kind %1, the inventory says %2").arg(kind).arg(*order.kind);
    const QString serial = QString::fromStdString(SerialNumberText(id.serial1, id.serial2));
    if (!order.serial.isEmpty() && NormalSerialText(serial) != order.serial)
        why << QStringLiteral("serial number %1, the inventory says %2").arg(serial, order.serial);
    return why.join(QStringLiteral("; "));
}

}  // namespace

bool BackupKept(const Bench& bench)
{
    const ReadBackups* backups = bench.backups();
    if (!backups)
        return true;
    const std::optional<ReadBackups::Kept> last = backups->last();
    return last && last->outcome.status != ConfigurationBackups::Outcome::Status::Failed;
}

bool BackupKeptBeforeChange(Bench& bench, const SafetyTexts& texts)
{
    if (BackupKept(bench))
        return true;
    bench.op().showError(texts.backupNotKept);
    return false;
}

bool BackUpFirst(Bench& bench, const LinkTarget& target, const SafetyChoices& choices,
                 const SafetyTexts& texts)
{
    if (!bench.operations().readDeviceTask(target, ModeOf(choices))) {
        bench.op().showError(texts.backupNotRead);
        return false;
    }
    return BackupKeptBeforeChange(bench, texts);
}

bool WriteOverDevice(Bench& bench, const LinkTarget& target, const QString& path,
                     const SafetyChoices& choices, const SafetyTexts& texts, QString* keptBefore)
{
    if (keptBefore)
        keptBefore->clear();
    if (!bench.operations().readDeviceTask(target, ModeOf(choices)))
        return false;
    if (!BackupKeptBeforeChange(bench, texts))
        return false;
    if (keptBefore && bench.backups())
        *keptBefore = bench.backups()->last()->outcome.path;
    // The file's words come through the register link's file pseudo-slave,
    // which counts the parameters it could not find.
    const int missingBefore = bench.link().missingParameterReports();
    if (!bench.files().OpenConfigurationFile(path))
        return false;
    if (bench.link().missingParameterReports() != missingBefore && !choices.answerYes) {
        bench.op().showError(texts.lacksParameters);
        return false;
    }
    if (!bench.operations().writeDeviceTask(target))
        return false;
    return !choices.verify || VerifyWrite(bench, target, texts);
}

bool VerifyWrite(Bench& bench, const LinkTarget& target, const SafetyTexts& texts)
{
    VerifyFinding finding;
    WriteRecorder encode;
    finding.written = bench.image();
    static_cast<void>(WriteConfiguration(finding.written, encode, 1));  // into memory: cannot fail

    finding.readBack.SelectKind(bench.image().kind());
    ReadRecorder recorder(bench.deviceLink());
    DeviceOperations reader(finding.readBack, recorder, bench.op());
    reader.setOfferedFirmwareLookup(LookUpOfferedFirmware);
    // The read-back is a configuration read like any other: the bench's
    // backups keep it too.
    if (const ReadBackups* backups = bench.backups())
        reader.setReadObserver(backups->observer());
    if (!reader.readDeviceTask(target, IdentifyMode::Verify)) {
        bench.op().showError(texts.readBackFailed);
        return false;
    }

    for (const auto& [reg, value] : encode.writes) {
        const auto it = recorder.read.find(reg);
        if (it == recorder.read.end() || it->second == value)
            continue;
        finding.registers.push_back({reg, value, it->second});
    }
    if (finding.registers.empty())
        return true;
    bench.op().showError(texts.mismatch(finding));
    return false;
}

DeviceOutcome ActOnDevice(Bench& bench, const DeviceOrder& order, DeviceAction action,
                          const SafetyChoices& choices, const SafetyTexts& texts,
                          const DeviceActionSteps& steps)
{
    DeviceOutcome out;
    out.result = Result::Failed;
    const auto fail = [&out](Result result, const QString& message) {
        out.result = result;
        out.message = message;
        return out;
    };
    // A device task that failed: its error decides the row.
    const auto failedTask = [&](const TaskOutcome& task) {
        out.error = task.error();
        return fail(Result::Failed, {});
    };
    const LinkTarget& target = order.target;
    DeviceOperations& ops = bench.operations();

    // The backups of this device's own reads: another device of the same
    // serial number on another bus keeps its own.
    if (steps.backups)
        bench.keepBackups(steps.warn);
    const auto identified = [&] {
        out.kind = bench.image().kind();
        out.serial = QString::fromStdString(
            SerialNumberText(ops.identification().serial1, ops.identification().serial2));
        return Mismatch(order, bench.image().kind(), ops.identification());
    };
    // The backup the device's last read kept; false when it could not be kept.
    const auto keptBackup = [&] {
        if (!bench.backups())
            return true;
        if (!BackupKept(bench))
            return false;
        out.backup = bench.backups()->last()->outcome.path;
        return true;
    };

    if (action == DeviceAction::Write || action == DeviceAction::Update) {
        // Nothing is changed on a device that is not the inventory's.
        if (const TaskOutcome task = ops.identifyTask(target, IdentifyMode::Adopt); !task)
            return failedTask(task);
        if (const QString why = identified(); !why.isEmpty())
            return fail(Result::Refused, QStringLiteral("not the inventory's device: %1").arg(why));
        SafetyChoices change = choices;
        change.kindGiven = true;  // the device must stay of the kind just seen
        if (action == DeviceAction::Write) {
            // The backup named is the configuration the write replaced, also
            // (above all) when the write was cut off midway.
            const bool written = WriteOverDevice(bench, target, order.file, change, texts, &out.backup);
            if (!written)
                return fail(Result::Failed, {});
            out.result = Result::Done;
            out.message = change.verify ? QStringLiteral("written and verified") : QStringLiteral("written");
            return out;
        }
        // The update's backup is read here, so that it is this device's own
        // and the update is not started when it cannot be kept.
        if (bench.backups() && !BackUpFirst(bench, target, change, texts))
            return fail(Result::Failed, {});
        static_cast<void>(keptBackup());
        if (!steps.update || !steps.update(out))
            return fail(Result::Failed, out.message);
        out.result = Result::Done;
        out.message = QStringLiteral("firmware updated");
        return out;
    }

    if (const TaskOutcome task = ops.readDeviceTask(target); !task)
        return failedTask(task);
    if (!keptBackup())
        return fail(Result::Failed, QStringLiteral("the configuration backup could not be kept"));
    if (const QString why = identified(); !why.isEmpty())
        return fail(Result::Failed, QStringLiteral("not the inventory's device: %1").arg(why));
    if (action == DeviceAction::Read) {
        out.result = Result::Done;
        out.message = out.backup.isEmpty() ? QStringLiteral("read") : QStringLiteral("backed up");
        return out;
    }
    const std::optional<QStringList> differences =
        steps.compare ? steps.compare(order.file, bench.image()) : std::nullopt;
    if (!differences)
        return fail(Result::Failed, QStringLiteral("%1 could not be loaded").arg(order.file));
    out.differences = *differences;
    if (differences->isEmpty()) {
        out.result = Result::Done;
        out.message = QStringLiteral("same as its file");
        return out;
    }
    out.result = Result::Different;
    out.message = differences->size() == 1 ? QStringLiteral("drifted: %1").arg(out.differences.first())
                                           : QStringLiteral("drifted: %1 fields differ, first %2")
                                                 .arg(differences->size())
                                                 .arg(out.differences.first());
    return out;
}

}  // namespace pravik
