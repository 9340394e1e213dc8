/*
 * Passes the update buttons to the bench's firmware update and flash-disk objects and turns the
 * update rules into the page's control states. At each moment the window reports, it reads the
 * update mode from the device operations and asks a rule for an optional value. The value is
 * applied only when the rule gives one.
 */
#include "ui/update_commands.h"

#include "ui/informacje_page.h"

#include "update/update_rules.h"

#include <optional>

namespace pravik {

namespace {

// A rule that may leave the control as it is.
void Apply(std::optional<bool> value, InformacjePage& page, void (InformacjePage::*set)(bool))
{
    // An empty optional means the rule does not decide at this moment, so the control keeps its
    // current state.
    if (value)
        (page.*set)(*value);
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
    // True only when the update's result reports that it is done.
    return m_bench.update().BootloadujClick(target, slow).isDone();
}

void UpdateCommands::HandleFlashDisk(const QString& senderName)
{
    m_bench.flashDisk().HandleFlashDisk(senderName);
}

void UpdateCommands::startUp()
{
    const int mode = m_ops.updateMode();
    m_page.setUpdateEnabled(BootloadujEnabledAtStart(mode));
    // At start-up the USB group's rule also gets the update kind derived from the same mode.
    Apply(UsbUpdateBoxAtStartup(mode, UpdateKindOf(mode)), m_page, &InformacjePage::showUsbUpdateGroup);
}

void UpdateCommands::kindApplied(DeviceKind kind)
{
    Apply(UsbUpdateBoxOnKindApplied(m_ops.updateMode(), kind), m_page, &InformacjePage::showUsbUpdateGroup);
}

void UpdateCommands::kindChosen()
{
    const int mode = m_ops.updateMode();
    Apply(BootloadujAfterKindChosen(mode), m_page, &InformacjePage::setUpdateEnabled);
    Apply(UsbUpdateBoxOnKindChosen(mode), m_page, &InformacjePage::showUsbUpdateGroup);
}

void UpdateCommands::controllerRead(DeviceKind kind, std::uint16_t controllerWord)
{
    Apply(UsbUpdateBoxOnControllerRead(m_ops.updateMode(), kind, m_bench.drivers(), controllerWord), m_page,
          &InformacjePage::showUsbUpdateGroup);
    // The driver file text is refreshed whatever the group rule returned, using the generation of
    // the word just read.
    m_page.showDriverFileText(
        UsbDriverFileText(m_bench.drivers(), UsbControllerVersionOf(controllerWord).generation));
}

QString UpdateCommands::driverFileText() const
{
    // A device with no version word read counts as word 0, which controllerRead also treats as
    // none.
    const std::uint16_t word = m_ops.identification().usbVersion.value_or(0);
    return UsbDriverFileText(m_bench.drivers(), UsbControllerVersionOf(word).generation);
}

}  // namespace pravik
