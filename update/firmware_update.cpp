#include "update/firmware_update.h"

#include "update/update_rules.h"

#include "device/task_report.h"
#include "localisation/translate.h"

#include <pravik/com_port_path.h>

#include <chrono>
#include <thread>

namespace pravik {

namespace {

constexpr const char* EraseWarning =
    "During the firmware update device memory WILL BE DELETED.\r\nBefore this update download all device "
    "data with use \"Rekora Soft\".\r\n\r\nTo cancel update press \"CANCEL\" button.\r\nTo continue update "
    "press \"OK\" button.";
// Network ports that cannot carry an update, and what would.
constexpr const char* RawTcpRefusal =
    "The firmware cannot be updated through %1: the speed of a raw TCP port cannot be changed from here. "
    "Use an rfc2217:// port of the serial server, or a local port.";
constexpr const char* ModbusTcpRefusal =
    "The firmware cannot be updated through %1: a Modbus TCP gateway passes only Modbus, not the "
    "bootloader. Use an rfc2217:// port of a serial server on that line, or a local port.";
constexpr const char* ManualResetHint =
    "If device will not reset automatically\r\nthen perform manual reset.";

// Heights of the progress dialog: the label only, and label, bar and the
// cancel button.

// The pause between the erase request and the restart request, and before
// the image is loaded.
constexpr int AfterEraseRequestMs = 1000;
constexpr int BeforeLoadMs = 500;

void SleepFor(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Sets a flag for the length of a scope.
class FlagScope {
  public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

  private:
    bool& m_flag;
};

// The refusal of an update through the port, before anything is sent;
// empty when the port can carry one.
QString NetworkRefusal(int port)
{
    const std::optional<PortUrl> url = ComPortUrl(port);
    if (!url || url->kind == PortKind::Rfc2217)
        return {};
    return Tr(url->kind == PortKind::Tcp ? RawTcpRefusal : ModbusTcpRefusal)
        .arg(QString::fromStdString(url->text));
}

}  // namespace

FirmwareUpdate::FirmwareUpdate(ConfigImage& image, DeviceLink& link, DeviceOperations& ops, Operator& op,
                               FirmwareLoader* loader)
    : m_image(image), m_link(link), m_ops(ops), m_op(op), m_loader(loader ? *loader : m_fwlink),
      m_sleep(SleepFor)
{
}

TaskOutcome FirmwareUpdate::BootloadujClick(const LinkTarget& target, bool slow)
{
    m_op.clearFailure();
    if (runUpdate(target, slow))
        return TaskOutcome::done();
    std::optional<TaskError> error = m_op.lastFailure();
    if (error && !error->port)
        error->port = target.port;
    return TaskOutcome::failed(std::move(error));
}

bool FirmwareUpdate::runUpdate(const LinkTarget& target, bool slow)
{
    // The loader keeps one connection per process: never two updates at once.
    if (m_running)
        return false;
    const FlagScope running(m_running);
    const int mode = m_ops.updateMode();
    if (refusesPort(target.port))
        return false;

    m_op.setCapabilityEnabled(DeviceView::Capability::UpdateFirmware, false);
    m_op.setCommandsEnabled(false);
    // In the kind update modes the device may only answer in its bootloader:
    // it is not asked who it is first.
    if (!IsKindUpdateMode(mode) && !preCheck(target)) {
        m_link.CloseLink();
        m_op.setCommandsEnabled(true);
        m_op.setCapabilityEnabled(DeviceView::Capability::UpdateFirmware, true);
        return false;
    }

    // The check may have switched the selected kind to the device's.
    const DeviceKind kind = TargetKind(mode, m_image.kind());
    m_op.setProgressContent(ProgressView::Content::LabelBarAndCancel);
    m_op.setProgressValue(0);
    m_op.setProgressRange(PageTotal(kind));
    m_op.setCancelEnabled(true);
    m_op.setProgressVisible(true);
    m_op.raiseProgress();

    const bool ok = updateProcedure(target, kind, slow);
    if (ok) {
        ReportTask(m_op, tkUpdateFirmware, tsDone);
        m_op.showOfferedAsDeviceVersion();
    } else {
        ReportTask(m_op, tkUpdateFirmware, tsError);
    }
    m_op.setCapabilityEnabled(DeviceView::Capability::UpdateFirmware, BootloadujAfterUpdate(mode, ok));

    m_op.setProgressContent(ProgressView::Content::Label);
    m_op.setProgressVisible(false);
    m_op.setCommandsEnabled(true);
    return ok;
}

bool FirmwareUpdate::refusesPort(int port)
{
    const QString refusal = NetworkRefusal(port);
    if (refusal.isEmpty())
        return false;
    m_op.showError(refusal);
    ReportTask(m_op, tkUpdateFirmware, tsError);
    return true;
}

bool FirmwareUpdate::preCheck(const LinkTarget& target)
{
    m_link.OpenLink(target.port, target.speed);
    const bool identified = m_link.isOpen() && m_ops.Identify(target.slave, IdentifyMode::Adopt);
    m_link.CloseLink();
    if (!identified)
        return false;
    if (!HasFeature(m_image.features(), FeatUpdateErases))
        return true;

    // Older firmware loses the logger memory in an update: the user decides,
    // and the device is told to erase it first.
    if (m_op.ask(Tr(EraseWarning), Operator::Buttons::OkCancel, Operator::Icon::Warning,
                 Operator::Answer::Cancel) != Operator::Answer::Ok)
        return false;
    if (!m_ops.RequestErase(target))
        return false;
    m_sleep(AfterEraseRequestMs);
    return true;
}

bool FirmwareUpdate::updateProcedure(const LinkTarget& target, DeviceKind kind, bool slow)
{
    const int mode = m_ops.updateMode();
    m_op.setCancelRequested(false);
    m_link.CloseLink();
    ReportTask(m_op, tkUpdateFirmware, tsRunning);
    m_op.setProgressLabel(Tr("Code reading..."));
    m_sleep(BeforeLoadMs);

    // The identification below looks up the offered version of the selected
    // kind, which loads that kind's image again: in every mode that is the
    // target kind, so the image written is the one loaded here.
    if (const int r = m_loader.load(ImageIdentifier(kind))) {
        m_loader.close();
        ShowError(m_op, eiBootloaderError, QString::number(r));
        return false;
    }

    const std::uint8_t speed = SpeedChoice(slow);
    m_op.setProgressLabel(Tr("Reseting device..."));
    m_link.OpenLink(target.port, target.speed);
    if (!m_link.isOpen()) {
        m_loader.close();
        return false;
    }
    if (!IsKindUpdateMode(mode) && !m_ops.Identify(target.slave, IdentifyMode::Verify)) {
        m_link.CloseLink();
        m_loader.close();
        return false;
    }
    // Whether the device took the request shows in whether its bootloader
    // answers; the user can also reset it by hand.
    requestBootloader(target.slave);
    m_op.setCapabilityEnabled(DeviceView::Capability::UpdateFirmware, false);
    m_link.CloseLink();

    m_op.setProgressLabel(Tr(ManualResetHint));
    if (!waitForBootloader(target.port, speed)) {
        m_loader.close();
        return false;
    }
    const int r = programPages(PageTotal(kind));
    m_loader.close();
    if (r != 0) {
        ShowError(m_op, eiBootloaderError, QString::number(r));
        return false;
    }
    return true;
}

bool FirmwareUpdate::waitForBootloader(int port, std::uint8_t speedChoice)
{
    // Each attempt greets the bootloader ten times; there is no limit on the
    // attempts, only the user's cancel.
    for (;;) {
        const int r = m_loader.connect(port, speedChoice);
        m_op.processEvents();
        if (m_op.cancelRequested())
            return false;
        if (r == 0)
            return true;
    }
}

int FirmwareUpdate::programPages(int total)
{
    const FlagScope programming(m_programming);
    m_op.setCancelEnabled(false);
    m_op.setProgressLabel(Tr("Programming device..."));
    for (int page = 0; page < total; ++page) {
        m_op.processEvents();
        if (const int r = m_loader.updatePage(page))
            return r;  // no further page: the device keeps those already written
        m_op.setProgressValue(page + 1);
    }
    return 0;
}

bool FirmwareUpdate::requestBootloader(int slave)
{
    if (!m_ops.Identify(slave, IdentifyMode::Verify))
        return false;
    // The results are not examined: a device that restarts at once may not
    // answer the second write.
    static_cast<void>(m_ops.writeServiceKey(slave, BootloaderKey));
    static_cast<void>(m_ops.writeServiceCommand(slave, BootloaderCommand));
    return true;
}

}  // namespace pravik
