/*
 * Runs the device tasks (identification, configuration read and write, clock synchronisation,
 * write lock and memory erase) over a DeviceLink, reporting progress, questions and errors through
 * the Operator. Each public task goes through settle, which clears the previous failure and
 * identification, runs the work and packs the outcome, attaching the identification when one
 * completed. runTask opens the link, disables the command's capability, shows progress, then
 * closes the link and restores everything. identify fills m_identification in stages and sets the
 * image's kind, features and channel count from it. Configuration, clock and lock writes first
 * identify the device and check its write permission.
 */
#include "device/device_operations.h"

#include "device/task_report.h"
#include "localisation/translate.h"

#include "model/device_catalogue.h"
#include "model/registers.h"
#include "model/update_mode.h"

#include <QDate>
#include <QTime>

#include <array>
#include <chrono>

namespace pravik {

namespace {

// These question and notice texts are passed through Tr each time they are shown.
constexpr const char* ClockQuestion =
    "Reversing device clock will cause deletion of all data\r\nrecorded by device after the time set during "
    "synchronization.\r\n\r\nDo you want to execute synchronization ?";
constexpr const char* EraseQuestion =
    "Memory erase should be done ONLY IN EXCEPTIONAL SITUATION!\r\n\r\nIn normal device operation (in both "
    "mode: \"cyclic\" and \"until full\")\r\nmemory erasing IS NOT REQUIRED.\r\n\r\nWith memory erasing all "
    "measurement result stored in memory\r\nWILL BE DELETED!\r\n\r\nErase command do not affect data "
    "actually "
    "downloaded\r\nwith use \"Rekora Soft\"\r\n\r\nDo you want to erase device memory ?";
constexpr const char* EraseInstruction =
    "To perform device memory erase:\r\n\t- run MAIN MENU of device\r\n\t- go to \"Device information\" "
    "menu\r\n\t- press \"OK\" button located below\r\n\r\nTo cancel memory erase press \"CANCEL\" button";
constexpr const char* EraseDoneNotice = "Device memory erased.\r\nAfter automatic restart\r\ndevice will be "
                                        "ready to work.";

// A kind as the device list names it: the role word and the inputs.
QString KindDescription(DeviceKind kind)
{
    // The inputs text carries <B> and </B> tags, which are stripped before the role word and the
    // kind's number are added around it.
    const KindRow& row = KindInfo(kind);
    QString inputs = QString::fromUtf8(row.inputsText.data(), qsizetype(row.inputsText.size()));
    inputs.remove(QLatin1String("<B>")).remove(QLatin1String("</B>"));
    return Tr(row.role == Role::Logger ? "Data Logger" : "Indicator") + QLatin1Char(' ') + inputs.trimmed() +
           QStringLiteral(" (%1)").arg(int(kind));
}

// Default tick source for the erase time limit; the steady clock does not move when the wall clock
// is changed.
std::int64_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The link of a configuration write, which counts the writes the device
// acknowledged: when one fails after any was taken, the device holds part of
// the new configuration, and the failure's message says so and names where
// its configuration from before is kept.
class WriteWatch : public RegisterTransfers {
  public:
    // keptConfiguration is called only when a write fails after an acknowledged one; an empty
    // function or an empty result gives the "no copy" line.
    WriteWatch(DeviceLink& link, std::function<QString()> keptConfiguration)
        : m_link(link), m_keptConfiguration(std::move(keptConfiguration))
    {
    }
    // Clears the note when the write ends, so it does not attach to failures of later tasks.
    ~WriteWatch() override { m_link.setFailureNote({}); }
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    LinkResult ReadRegisters(std::uint16_t slave, std::uint16_t start, std::uint16_t count,
                             std::uint16_t* words) override
    {
        // Reads pass through unchanged and are not counted.
        return m_link.ReadRegisters(slave, start, count, words);
    }
    LinkResult WriteRegister(std::uint16_t slave, std::uint16_t reg, std::uint16_t value) override
    {
        // Single and block writes each count as one acknowledged transfer; for a block the note
        // names its first register.
        return watch(reg, m_link.WriteRegister(slave, reg, value));
    }
    LinkResult WriteRegisters(std::uint16_t slave, std::uint16_t start, std::uint16_t count,
                              const std::uint16_t* words) override
    {
        return watch(start, m_link.WriteRegisters(slave, start, count, words));
    }
    // watch sets the note before returning, so it is already in place when the caller passes the
    // failed result here and the link reports it.
    bool CheckLinkResult(LinkResult result) override { return m_link.CheckLinkResult(result); }

  private:
    LinkResult watch(std::uint16_t reg, LinkResult result)
    {
        if (result == LinkOk) {
            ++m_taken;
        } else if (m_taken > 0) {
            const QString kept = m_keptConfiguration ? m_keptConfiguration() : QString();
            m_link.setFailureNote(
                Tr("The write stopped partway, at register %1: the device is partly changed.").arg(reg) +
                QStringLiteral("\r\n") +
                (kept.isEmpty() ? Tr("No copy of its configuration from before the write is kept.")
                                : Tr("Its configuration from before the write is kept in %1").arg(kept)));
        }
        return result;
    }

    DeviceLink& m_link;
    std::function<QString()> m_keptConfiguration;
    int m_taken = 0;
};

}  // namespace

QString DeviceVersionTextOf(const Identification& identification)
{
    // A missing USB version becomes 0, which gives no USB text inside the brackets.
    return QString::fromStdString(DeviceVersionText(identification.version.word, identification.version.build,
                                                    UsbVersionText(identification.usbVersion.value_or(0))));
}

QString SerialNumberTextOf(const Identification& identification)
{
    return QString::fromStdString(SerialNumberText(identification.serial1, identification.serial2));
}

QString OfferedVersionTextOf(const Identification& identification)
{
    if (const std::optional<OfferedFirmware>& offered = identification.offered)
        return QString::fromStdString(OfferedVersionText(offered->major, offered->minor, offered->build));
    return Tr(" not exist");
}

// Offer lookup that finds nothing for any kind.
std::optional<OfferedFirmware> NoOfferedFirmware(DeviceKind)
{
    return std::nullopt;
}

// Ticks and the current time are read through stored functions, defaulting to steady milliseconds
// and the local date and time.
DeviceOperations::DeviceOperations(ConfigImage& image, DeviceLink& link, Operator& op)
    : m_image(image), m_link(link), m_op(op), m_ticks(SteadyMilliseconds),
      m_now([] { return QDateTime::currentDateTime(); })
{
}

std::optional<DeviceKind> DeviceOperations::updateKind() const
{
    // A kind exists only in a kind update mode; otherwise the image's kind is the expected one.
    if (IsKindUpdateMode(m_updateMode))
        return UpdateKindOf(m_updateMode);
    return std::nullopt;
}

// ---- Task frames --------------------------------------------------------

bool DeviceOperations::openLink(const LinkTarget& target)
{
    // OpenLink reports its own failure to the user, so only the outcome is checked here.
    m_link.OpenLink(target.port, target.speed);
    return m_link.isOpen();
}

bool DeviceOperations::runTask(const LinkTarget& target, TaskKind kind,
                               std::optional<DeviceView::Capability> capability,
                               const std::function<bool(int)>& work)
{
    // If opening fails, nothing was disabled or shown, so there is nothing to restore.
    if (!openLink(target))
        return false;
    if (capability)
        m_op.setCapabilityEnabled(*capability, false);
    m_op.setProgressLabel(Tr("Device identification..."));
    m_op.setProgressVisible(true);

    const bool ok = work(target.slave);
    // The task is reported done or failed before the progress is hidden and the link closed; the
    // capability is enabled again in both cases.
    ReportTask(m_op, kind, ok ? tsDone : tsError);

    m_op.setProgressVisible(false);
    m_link.CloseLink();
    if (capability)
        m_op.setCapabilityEnabled(*capability, true);
    return ok;
}

TaskOutcome DeviceOperations::settle(const std::function<bool()>& work)
{
    // Neither the error nor the identification of an earlier task is this
    // one's.
    m_op.clearFailure();
    m_identified = false;
    const bool ok = work();
    TaskOutcome outcome = TaskOutcome::done();
    if (!ok) {
        std::optional<TaskError> error = m_op.lastFailure();
        // The link's port is added only when the error names none and a port was opened.
        if (error && !error->port && m_link.portNumber() >= 0)
            error->port = m_link.portNumber();
        outcome = TaskOutcome::failed(std::move(error));
    }
    // The identification is attached even to a failed outcome, for example a write refused by the
    // permission check after a complete identification.
    if (m_identified)
        outcome.setIdentification(m_identification);
    return outcome;
}

TaskOutcome DeviceOperations::declined()
{
    TaskOutcome outcome = TaskOutcome::declined();
    if (m_identified)
        outcome.setIdentification(m_identification);
    return outcome;
}

TaskOutcome DeviceOperations::readDeviceTask(const LinkTarget& target, IdentifyMode mode)
{
    return settle([&] {
        const bool ok = runTask(target, tkReadDevice, DeviceView::Capability::ReadDevice,
                                [this, mode](int s) { return readConfiguration(s, mode); });
        // The observer runs only after a successful read, with the image just filled and its
        // identification.
        if (ok && m_readObserver)
            m_readObserver(m_image, m_identification);
        return ok;
    });
}

TaskOutcome DeviceOperations::writeDeviceTask(const LinkTarget& target)
{
    return settle([&] {
        // Pending editor input is applied to the image before the link is opened, so the write
        // sends it.
        m_op.applyEditor();
        return runTask(target, tkWriteDevice, DeviceView::Capability::WriteDevice,
                       [this](int s) { return writeConfiguration(s); });
    });
}

bool DeviceOperations::runClockSync(const LinkTarget& target, bool& declined)
{
    // The default answer is No; a No marks the task declined and opens nothing.
    if (m_op.ask(Tr(ClockQuestion), Operator::Buttons::YesNo, Operator::Icon::Warning,
                 Operator::Answer::No) == Operator::Answer::No) {
        declined = true;
        return false;
    }
    return runTask(target, tkClockSync, std::nullopt, [this](int s) { return writeClock(s); });
}

TaskOutcome DeviceOperations::clockSyncTask(const LinkTarget& target)
{
    bool wasDeclined = false;
    TaskOutcome outcome = settle([&] { return runClockSync(target, wasDeclined); });
    // A decline replaces the failed outcome settle produced, so it is not reported as an error.
    return wasDeclined ? declined() : outcome;
}

TaskOutcome DeviceOperations::lockWriteTask(const LinkTarget& target)
{
    return settle(
        [&] { return runTask(target, tkLockWrite, std::nullopt, [this](int s) { return lockWrites(s); }); });
}

TaskOutcome DeviceOperations::identifyTask(const LinkTarget& target, IdentifyMode mode)
{
    return settle([&] {
        return runTask(target, tkIdentify, std::nullopt, [this, mode](int s) { return identify(s, mode); });
    });
}

TaskOutcome DeviceOperations::eraseMemoryTask(const LinkTarget& target)
{
    bool wasDeclined = false;
    TaskOutcome outcome = settle([&] { return runErase(target, wasDeclined); });
    return wasDeclined ? declined() : outcome;
}

bool DeviceOperations::runErase(const LinkTarget& target, bool& declined)
{
    // declined stays true until both dialogs are accepted, so either refusal counts as a decline,
    // while a failure to open the link counts as a failure.
    declined = true;
    if (m_op.ask(Tr(EraseQuestion), Operator::Buttons::YesNo, Operator::Icon::Warning,
                 Operator::Answer::No) == Operator::Answer::No)
        return false;
    if (m_op.ask(Tr(EraseInstruction), Operator::Buttons::OkCancel, Operator::Icon::Warning,
                 Operator::Answer::Cancel) == Operator::Answer::Cancel)
        return false;
    declined = false;
    if (!openLink(target))
        return false;

    // The bar runs from 0 to 100 and is fed from the status register; cancel and all commands stay
    // disabled until the restore below.
    m_op.setCapabilityEnabled(DeviceView::Capability::EraseMemory, false);
    m_op.setProgressContent(ProgressView::Content::LabelAndBar);
    m_op.setProgressValue(0);
    m_op.setProgressRange(100);
    m_op.setCancelEnabled(false);
    m_op.setProgressLabel(Tr("Device identification..."));
    m_op.setProgressVisible(true);
    m_op.setCommandsEnabled(false);
    m_op.raiseProgress();

    const bool ok = eraseMemory(target.slave);
    if (ok) {
        ReportTask(m_op, tkEraseMemory, tsDone);
        // The page is told of the erase before the notice waits for the user.
        m_op.memoryErased();
        m_op.ask(Tr(EraseDoneNotice), Operator::Buttons::Ok, Operator::Icon::Warning, Operator::Answer::Ok);
    } else {
        ReportTask(m_op, tkEraseMemory, tsError);
    }

    // The restore runs for both outcomes; eraseMemory may already have closed the link, which
    // CloseLink tolerates.
    m_link.CloseLink();
    m_op.setProgressContent(ProgressView::Content::Label);
    m_op.setProgressVisible(false);
    m_op.setCapabilityEnabled(DeviceView::Capability::EraseMemory, true);
    m_op.setCommandsEnabled(true);
    return ok;
}

// ---- Identification -----------------------------------------------------

bool DeviceOperations::read(std::uint16_t address, std::uint16_t start, std::uint16_t count,
                            std::uint16_t* words)
{
    // Every register read here returns whether CheckLinkResult accepts the transfer.
    return m_link.CheckLinkResult(m_link.ReadRegisters(address, start, count, words));
}

void DeviceOperations::showOfferedVersion()
{
    // Looks up the offer for the image's current kind. m_offered keeps the reset value from
    // identify when no offer exists.
    m_identification.offered = m_offerLookup(m_image.kind());
    if (m_identification.offered)
        m_offered = *m_identification.offered;
    m_op.showOfferedVersion(OfferedVersionTextOf(m_identification));
}

QString DeviceOperations::unknownDeviceDetail(std::uint16_t wireAddress, const QString& found,
                                              std::optional<DeviceKind> expected, bool stops) const
{
    const int number = m_link.portNumber();
    const QString port = number < 0 ? QStringLiteral("[none]") : QStringLiteral("COM%1").arg(number);
    // A wire address of 255 is shown as 0.
    const QString address = QString::number(wireAddress == 255 ? 0 : wireAddress);
    QString line;
    // Without an expected kind, the identification byte matches no known device. Otherwise the
    // found kind or code is set against the expected kind, and "nothing was written" is added only
    // when the task stops.
    if (!expected)
        line = Fill(Tr("%s, address %s: the identification %s is not one of a known device; nothing was "
                       "written to the device."),
                    {port, address, found});
    else
        line = Fill(Tr(stops ? "%s, address %s: %s; expected %s; nothing was written to the device."
                             : "%s, address %s: %s; expected %s."),
                    {port, address, found, KindDescription(*expected)});
    return QStringLiteral("\r\n\r\n") + line;
}

TaskOutcome DeviceOperations::Identify(int slave, IdentifyMode mode)
{
    return settle([&] { return identify(slave, mode); });
}

bool DeviceOperations::identify(int slave, IdentifyMode mode)
{
    m_op.clearDeviceInfo();
    ReportTask(m_op, tkIdentify, tsRunning);
    const std::uint16_t a = WireAddress(slave);
    Identification& id = m_identification;
    // Resetting the record, its completion flag and the offer means a failure partway leaves no
    // fields of an earlier device.
    id = Identification{};
    m_identified = false;
    m_offered = OfferedFirmware{};

    showOfferedVersion();

    std::uint16_t word = 0;
    if (!read(a, RegIdentification, 1, &word))
        return false;
    // Only the low byte of the identification register is used.
    id.identificationByte = static_cast<std::uint8_t>(word & 0xFF);
    if (!IsValidIdentificationByte(id.identificationByte)) {
        ShowError(
            m_op, eiUnknownDevice,
            unknownDeviceDetail(a, QStringLiteral("0x%1").arg(id.identificationByte, 2, 16, QLatin1Char('0')),
                                std::nullopt, true));
        return false;
    }

    std::array<std::uint16_t, 6> info{};
    const auto readVersion = [&](std::uint16_t count) {
        if (!read(a, RegFirmwareVersion, count, info.data()))
            return false;
        id.version = FirmwareVersion{info[0], info[1]};
        return true;
    };
    if (!readVersion(2))
        return false;
    // The device code comes from the identification byte together with the first two version
    // words.
    id.code = DeviceCodeFor(id.identificationByte, id.version);

    // Adopt switches the image to the device's kind. Otherwise the code must match the expected
    // kind, which is the update's kind in a kind update mode.
    if (mode == IdentifyMode::Adopt) {
        if (id.code != DeviceCodeOf(m_image.kind())) {
            m_image.SelectKind(KindFromDeviceCode(id.code));
            m_op.kindSelected(m_image.kind());
        }
    } else {
        const std::optional<DeviceKind> updating = updateKind();
        const DeviceKind expected = updating.value_or(m_image.kind());
        if (id.code != DeviceCodeOf(expected)) {
            // The device's own kind, or its code when no kind has it.
            const DeviceKind found = KindFromDeviceCode(id.code);
            // If the code maps back to a kind with that same code, the kind is described;
            // otherwise the raw code is shown in three hex digits.
            const QString what = DeviceCodeOf(found) == id.code
                                     ? KindDescription(found)
                                     : QStringLiteral("0x%1").arg(unsigned(id.code), 3, 16, QLatin1Char('0'));
            // An update goes on with the kind it was asked for.
            ShowError(m_op, eiUnknownDevice, unknownDeviceDetail(a, what, expected, !updating));
            // During an update the mismatch is shown, but identification goes on.
            if (!updating)
                return false;
        }
    }

    m_op.setKindList(m_image.kind());
    // Looked up again, since Adopt may have changed the image's kind.
    showOfferedVersion();

    std::uint16_t recordingMode = 0;
    if (!read(a, RegRecordingMode, 1, &recordingMode))
        return false;
    // Mode 0 means recording stops when the memory is full, as ComputeMemoryFigures reads it too.
    id.stopWhenFull = recordingMode == 0;

    if (!readVersion(2))
        return false;

    // Only firmware with a USB controller is asked for its version; otherwise usbVersion stays
    // empty.
    if (FirmwareHas(id.version, FirmwareRule::UsbController)) {
        std::uint16_t usb = 0;
        if (!read(a, RegUsbControllerVersion, 1, &usb))
            return false;
        id.usbVersion = usb;
        m_op.usbControllerRead(usb);
    }

    // Six words from the version register: version, build, serial1, serial2, the channel count in
    // the low byte of word 4, and the memory size.
    if (!readVersion(6))
        return false;
    id.serial1 = info[2];
    id.serial2 = info[3];
    id.memorySize = info[5];
    // Version, Channels and Whole mark how far the record is filled; each stage is shown at once,
    // so the page fills as the reads proceed.
    id.known = Identification::Known::Version;
    m_op.showIdentification(id);

    const FirmwareFeatures features = FeaturesOf(id.version);
    m_image.setFeatures(features);
    id.kind = m_image.kind();
    id.features = features;
    id.memoryErase = FirmwareHas(id.version, FirmwareRule::EraseButton);
    id.firmwareUpdate = ShouldOfferUpdate(m_offered, id.version, id.serial1, id.serial2);
    // Capabilities are only switched on here, and only when the firmware or offer allows.
    if (id.memoryErase)
        m_op.setCapabilityEnabled(DeviceView::Capability::EraseMemory, true);
    if (id.firmwareUpdate)
        m_op.setCapabilityEnabled(DeviceView::Capability::UpdateFirmware, true);
    m_op.setDeviceLanguageList(HasFeature(features, FeatLanguageSelect),
                               !HasFeature(features, FeatLanguageRead));

    const int reported = info[4] & 0xFF;
    // A reported count of 0 or above MaxChannels is taken as MaxChannels.
    id.channelCount = reported == 0 || reported > MaxChannels ? MaxChannels : reported;
    m_image.setChannelCount(id.channelCount);
    id.known = Identification::Known::Channels;
    m_op.showIdentification(id);

    std::uint16_t active = 0;
    if (!read(a, RegActiveChannels, 1, &active))
        return false;
    std::array<std::uint16_t, 3> memory{};
    if (!read(a, RegMemoryUsed, 3, memory.data()))
        return false;
    // Keeps the low channelCount bits: 4 channels give 0x000F, so bits of channels the device
    // lacks are dropped.
    const auto channelBits = static_cast<std::uint16_t>((1u << id.channelCount) - 1);
    // The three words are the used memory, then the high and low halves of the remaining seconds.
    id.memory = ComputeMemoryFigures(id.memorySize, active & channelBits, recordingMode, memory[0], memory[1],
                                     memory[2]);
    // Set only here, after every read succeeded, so settle attaches only whole identifications.
    m_identified = true;
    id.known = Identification::Known::Whole;
    m_op.showIdentification(id);
    return true;
}

// ---- Configuration, clock, lock -----------------------------------------

TaskOutcome DeviceOperations::checkWritePermission(int slave)
{
    return settle([&] { return writePermitted(slave); });
}

bool DeviceOperations::writePermitted(int slave)
{
    std::uint16_t permission = 0;
    if (!read(WireAddress(slave), RegWritePermission, 1, &permission))
        return false;
    // A zero permission register means writes are locked; the progress is hidden before the error
    // shows.
    if (permission == 0) {
        m_op.setProgressVisible(false);
        ShowError(m_op, eiWriteLocked);
        return false;
    }
    return true;
}

bool DeviceOperations::identifyForWriting(int slave)
{
    // Writes need a Verify identification, with no kind adoption, and a nonzero permission
    // register.
    return identify(slave, IdentifyMode::Verify) && writePermitted(slave);
}

void DeviceOperations::setStep(TaskKind kind, const char* text)
{
    ReportTask(m_op, kind, tsRunning);
    m_op.setProgressLabel(Tr(text) + QStringLiteral("..."));
}

TaskOutcome DeviceOperations::readDevice(int slave, IdentifyMode mode)
{
    return settle([&] { return readConfiguration(slave, mode); });
}

bool DeviceOperations::readConfiguration(int slave, IdentifyMode mode)
{
    if (!identify(slave, mode))
        return false;
    setStep(tkReadDevice, "Device registers reading");
    // inputTypeChanged is signalled whatever the read's outcome.
    const bool ok = ReadConfiguration(m_image, m_link, WireAddress(slave), m_readHook);
    m_op.inputTypeChanged();
    return ok;
}

TaskOutcome DeviceOperations::writeDevice(int slave)
{
    return settle([&] { return writeConfiguration(slave); });
}

bool DeviceOperations::writeConfiguration(int slave)
{
    if (!identifyForWriting(slave))
        return false;
    setStep(tkWriteDevice, "Device registers writing");
    // The watch lives only for this write, and its destructor clears the note. The backup location
    // is asked for only when a partial write fails.
    WriteWatch watch(m_link, [this]() -> QString {
        return m_backupLocator ? m_backupLocator(m_identification) : QString();
    });
    return WriteConfiguration(m_image, watch, WireAddress(slave));
}

TaskOutcome DeviceOperations::synchroniseClock(int slave)
{
    return settle([&] { return writeClock(slave); });
}

bool DeviceOperations::writeClock(int slave)
{
    const std::uint16_t a = WireAddress(slave);
    if (!identifyForWriting(a))
        return false;
    setStep(tkClockSync, "Clock synchronization");

    // Date and time are taken separately, right before each is written.
    const QDate date = m_now().date();
    const std::array<std::uint16_t, 3> dateWords{static_cast<std::uint16_t>(date.year()),
                                                 static_cast<std::uint16_t>(date.month()),
                                                 static_cast<std::uint16_t>(date.day())};
    // The date block goes first, followed by clock command 2; the time is then read anew and
    // written with a trailing 1.
    if (!m_link.CheckLinkResult(m_link.WriteRegisters(a, RegDate, 3, dateWords.data())))
        return false;
    if (!m_link.CheckLinkResult(m_link.WriteRegister(a, RegClockCommand, 2)))
        return false;
    const QTime time = m_now().time();
    const std::array<std::uint16_t, 4> timeWords{static_cast<std::uint16_t>(time.hour()),
                                                 static_cast<std::uint16_t>(time.minute()),
                                                 static_cast<std::uint16_t>(time.second()), 1};
    return m_link.CheckLinkResult(m_link.WriteRegisters(a, RegTime, 4, timeWords.data()));
}

TaskOutcome DeviceOperations::lockWrite(int slave)
{
    return settle([&] { return lockWrites(slave); });
}

bool DeviceOperations::lockWrites(int slave)
{
    const std::uint16_t a = WireAddress(slave);
    if (!identifyForWriting(a))
        return false;
    setStep(tkLockWrite, "Setting of Lock write to registers ");
    // Writing 0 here is what writePermitted later reads as locked.
    return m_link.CheckLinkResult(m_link.WriteRegister(a, RegWritePermission, 0));
}

// ---- Memory erase -------------------------------------------------------

LinkResult DeviceOperations::writeServiceKey(int slave, std::uint16_t key)
{
    // The key block: ServiceKey1, the given key and ServiceKeyMark, written to the service command
    // register.
    const std::array<std::uint16_t, 3> words{ServiceKey1, key, ServiceKeyMark};
    return m_link.WriteRegisters(WireAddress(slave), RegServiceCommand, 3, words.data());
}

LinkResult DeviceOperations::writeServiceCommand(int slave, std::uint16_t command)
{
    // The command block starts with the identified serial words, so an identify must have filled
    // m_identification first.
    const std::array<std::uint16_t, 3> words{m_identification.serial1, m_identification.serial2, command};
    return m_link.WriteRegisters(WireAddress(slave), RegServiceCommand, 3, words.data());
}

TaskOutcome DeviceOperations::EraseMemory(int slave)
{
    return settle([&] { return eraseMemory(slave); });
}

bool DeviceOperations::eraseMemory(int slave)
{
    const std::uint16_t a = WireAddress(slave);
    // After a failed identification the erase step is still reported as running, and the link is
    // closed here.
    if (!identify(a, IdentifyMode::Verify)) {
        ReportTask(m_op, tkEraseMemory, tsRunning);
        m_link.CloseLink();
        return false;
    }
    ReportTask(m_op, tkEraseMemory, tsRunning);

    // The device answers the command whether or not it takes it; the status
    // register says whether it did, so the results are not examined.
    static_cast<void>(writeServiceKey(a, EraseKey));
    static_cast<void>(writeServiceCommand(a, EraseCommand));
    std::uint16_t status = 0;
    // After the key and the command, the status must read EraseAccepted or the erase is refused as
    // not ready.
    if (!read(a, RegServiceStatus, 1, &status))
        return false;
    if (status != EraseAccepted) {
        ShowError(m_op, eiEraseNotReady);
        return false;
    }

    m_op.setProgressLabel(Tr("Device data erasing..."));
    const std::int64_t start = m_ticks();
    // Each round writes the command to the status register and reads the status back. The running
    // bit must stay set, the low 7 bits give the percent, and a low byte of EraseFinished ends the
    // loop.
    for (;;) {
        if (!m_link.CheckLinkResult(m_link.WriteRegister(a, RegServiceStatus, EraseCommand)))
            return false;
        if (!read(a, RegServiceStatus, 1, &status))
            return false;
        if ((status & EraseRunningBit) == 0) {
            ShowError(m_op, eiEraseNotReady);
            return false;
        }
        m_op.setProgressValue(status & 0x7F);
        const bool done = (status & 0xFF) == EraseFinished;
        const bool timedOut = m_ticks() - start > m_eraseLimitMs;
        // Events are processed each round, with no pause between rounds. A round that both
        // finishes and passes the limit reports a timeout.
        m_op.processEvents();
        if (timedOut) {
            ShowError(m_op, eiEraseTimeout);
            return false;
        }
        if (done) {
            m_link.CloseLink();
            return true;
        }
    }
}

TaskOutcome DeviceOperations::RequestErase(const LinkTarget& target)
{
    bool wasDeclined = false;
    TaskOutcome outcome = settle([&] { return requestErase(target, wasDeclined); });
    return wasDeclined ? declined() : outcome;
}

bool DeviceOperations::requestErase(const LinkTarget& target, bool& declined)
{
    // Shows only the instruction dialog. A link that fails to open counts as a failure, not a
    // decline.
    const std::uint16_t a = WireAddress(target.slave);
    if (m_op.ask(Tr(EraseInstruction), Operator::Buttons::OkCancel, Operator::Icon::Warning,
                 Operator::Answer::Cancel) == Operator::Answer::Cancel) {
        declined = true;
        return false;
    }
    if (!openLink(target))
        return false;
    if (!identify(a, IdentifyMode::Verify)) {
        ReportTask(m_op, tkEraseMemory, tsRunning);
        m_link.CloseLink();
        return false;
    }
    ReportTask(m_op, tkEraseMemory, tsRunning);
    // Here the key and command results are checked, and no status is polled; the link is closed
    // once both are accepted.
    if (!m_link.CheckLinkResult(writeServiceKey(a, EraseKey)))
        return false;
    if (!m_link.CheckLinkResult(writeServiceCommand(a, EraseCommand)))
        return false;
    m_link.CloseLink();
    return true;
}

}  // namespace pravik
