#include "ui/update_commands.h"

#include "ui/informacje_page.h"

#include "update/update_mode.h"

#include <optional>

namespace pravik {

namespace {

// A rule that may leave the control as it is.
void Apply(QWidget* control, std::optional<bool> shown)
{
    if (shown)
        control->setVisible(*shown);
}

void ApplyEnabled(QWidget* control, std::optional<bool> enabled)
{
    if (enabled)
        control->setEnabled(*enabled);
}

}  // namespace

UpdateCommands::UpdateCommands(Bench& bench, InformacjePage& page)
    : m_bench(bench), m_ops(bench.operations()), m_page(page)
{
}

void UpdateCommands::scanDriverFiles(const QString& folder)
{
    m_bench.scanDriverFiles(folder);
}

bool UpdateCommands::BootloadujClick(const LinkTarget& target, bool slow)
{
    return m_bench.update().BootloadujClick(target, slow);
}

void UpdateCommands::HandleFlashDisk(const QString& senderName)
{
    m_bench.flashDisk().HandleFlashDisk(senderName);
}

void UpdateCommands::startUp()
{
    const int mode = m_ops.updateMode();
    m_page.ui.Bootloaduj->setEnabled(BootloadujEnabledAtStart(mode));
    Apply(m_page.ui.UsbUpdateBox, UsbUpdateBoxAtStartup(mode, UpdateKindOf(mode)));
}

void UpdateCommands::kindApplied(DeviceKind kind)
{
    Apply(m_page.ui.UsbUpdateBox, UsbUpdateBoxOnKindApplied(m_ops.updateMode(), kind));
}

void UpdateCommands::kindChosen()
{
    const int mode = m_ops.updateMode();
    ApplyEnabled(m_page.ui.Bootloaduj, BootloadujAfterKindChosen(mode));
    Apply(m_page.ui.UsbUpdateBox, UsbUpdateBoxOnKindChosen(mode));
}

void UpdateCommands::controllerRead(DeviceKind kind, std::uint16_t controllerWord)
{
    Apply(m_page.ui.UsbUpdateBox,
          UsbUpdateBoxOnControllerRead(m_ops.updateMode(), kind, m_bench.drivers(), controllerWord));
    m_page.ui.WersjaUsbDrv->setText(
        UsbDriverFileText(m_bench.drivers(), UsbControllerVersionOf(controllerWord).generation));
    m_page.ui.WersjaUsbDrv->repaint();
}

QString UpdateCommands::driverFileText() const
{
    const std::uint16_t word = m_ops.identification().usbVersion.value_or(0);
    return UsbDriverFileText(m_bench.drivers(), UsbControllerVersionOf(word).generation);
}

}  // namespace pravik
