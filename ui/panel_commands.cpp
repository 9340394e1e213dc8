// The commands of the main window: each runs one task of the core to its
// end.
#include "ui/panel.h"

#include "ui/opcje_inter_page.h"
#include "ui/prompter.h"

#include "device/translate.h"

#include <QCoreApplication>

namespace pravik {

void TPanel::OdczytYXPClick()
{
    runCommand([this] { m_operations.ReadDeviceTask(linkTarget()); });
}

void TPanel::ZapisYXPClick()
{
    runCommand([this] { m_operations.WriteDeviceTask(linkTarget()); });
}

void TPanel::SynchroClick()
{
    runCommand([this] { m_operations.ClockSyncTask(linkTarget()); });
}

void TPanel::BlokadaClick()
{
    runCommand([this] { m_operations.LockWriteTask(linkTarget()); });
}

void TPanel::KasujClick()
{
    runCommand([this] { m_operations.EraseMemoryTask(linkTarget()); });
}

void TPanel::odczytPlikuClick()
{
    runCommand([this] {
        const FileDialogRequest request{Translate(QStringLiteral("Open configuration file...")),
                                        QCoreApplication::applicationDirPath(),
                                        m_openFilters,
                                        {}};
        const QString name = m_prompter.openFileName(this, request);
        if (!name.isEmpty())
            m_files.OpenConfigurationFile(name);
    });
}

void TPanel::zapisPlikuClick()
{
    runCommand([this] {
        // A name typed without an extension becomes a register file, so that
        // it opens again as one.
        const FileDialogRequest request{Translate(QStringLiteral("Save configuration to file...")),
                                        QCoreApplication::applicationDirPath(), m_saveFilters,
                                        QStringLiteral("dlc")};
        const QString name = m_prompter.saveFileName(this, request);
        if (!name.isEmpty())
            m_files.SaveConfigurationFile(name);
    });
}

// ---- Commands of the work still to come ------------------------------------
// Each is connected to its button already; the flash-disk transfer and the
// firmware update put their tasks here.

void TPanel::ImportujClick()
{
    // Flash-disk import: wait for a drive, then load its configuration file.
}

void TPanel::EksportujClick()
{
    // Flash-disk export: wait for a drive, then save the configuration to it.
}

void TPanel::LoadUsbDrvClick()
{
    // Copy the USB controller firmware file onto a flash disk.
}

void TPanel::BootloadujClick()
{
    // Firmware update through the device's bootloader.
}

void TPanel::JezykPravikChange()
{
    m_l10n.SelectLanguage(m_opcjeInter->ui.JezykPravik->currentIndex());
    RetranslateWindow();
}

}  // namespace pravik
