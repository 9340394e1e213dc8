// The commands of the main window: each runs one task of the core to its
// end.
#include "ui/panel.h"

#include "ui/informacje_page.h"
#include "ui/opcje_inter_page.h"
#include "ui/prompter.h"
#include "ui/scan_dialog.h"
#include "ui/update_commands.h"

#include "localisation/translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace pravik {

namespace {

// The folders of installed programs; root may write to them, but nobody
// keeps configurations there.
constexpr const char* SystemProgramFolders[] = {
    "/usr/bin",   "/usr/sbin",        "/usr/local/bin", "/usr/local/sbin",
    "/usr/games", "/usr/local/games", "/bin",           "/sbin"};

// A program in a folder of its own (unpacked, or run from its build
// folder) keeps its files beside it; an installed one lives in a system
// folder the user cannot write to.
bool IsOwnProgramFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir() ||
        ::access(QFile::encodeName(canonical).constData(), W_OK) != 0)
        return false;
    return std::none_of(std::begin(SystemProgramFolders), std::end(SystemProgramFolders),
                        [&](const char* system) {
                            return QFileInfo(QString::fromLatin1(system)).canonicalFilePath() == canonical;
                        });
}

}  // namespace

void TPanel::OdczytYXPClick()
{
    runCommand([this] {
        if (m_bench.operations().readDeviceTask(linkTarget()))
            keepConfiguration();
    });
}

void TPanel::ZapisYXPClick()
{
    runCommand([this] {
        if (m_bench.operations().writeDeviceTask(linkTarget()))
            keepConfiguration();
    });
}

void TPanel::SynchroClick()
{
    runCommand([this] { m_bench.operations().clockSyncTask(linkTarget()); });
}

void TPanel::BlokadaClick()
{
    runCommand([this] { m_bench.operations().lockWriteTask(linkTarget()); });
}

void TPanel::KasujClick()
{
    runCommand([this] { m_bench.operations().eraseMemoryTask(linkTarget()); });
}

void TPanel::odczytPlikuClick()
{
    runCommand([this] {
        const FileDialogRequest request{
            Translate(QStringLiteral("Open configuration file...")), dialogFolder(), m_openFilters, {}};
        const QString name = m_prompter.openFileName(this, request);
        if (name.isEmpty())
            return;
        fileChosen(name);
        if (m_bench.files().OpenConfigurationFile(name))
            keepConfiguration();
    });
}

void TPanel::zapisPlikuClick()
{
    runCommand([this] {
        // A name typed without an extension becomes a register file, so that
        // it opens again as one.
        const FileDialogRequest request{Translate(QStringLiteral("Save configuration to file...")),
                                        dialogFolder(), m_saveFilters, QStringLiteral("dlc")};
        const QString name = m_prompter.saveFileName(this, request);
        if (name.isEmpty())
            return;
        fileChosen(name);
        if (m_bench.files().SaveConfigurationFile(name))
            keepConfiguration();
    });
}

QString TPanel::dialogFolder() const
{
    if (IsOwnProgramFolder(m_programFolder))
        return m_programFolder;
    if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
        return m_lastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void TPanel::fileChosen(const QString& file)
{
    m_lastFolder = QFileInfo(file).absolutePath();
}

// The flash-disk buttons share one handler, which tells them apart by name.
void TPanel::ImportujClick()
{
    runCommand([this] { m_updateCommands->HandleFlashDisk(m_ui.Importuj->objectName()); });
}

void TPanel::EksportujClick()
{
    runCommand([this] { m_updateCommands->HandleFlashDisk(m_ui.Eksportuj->objectName()); });
}

void TPanel::LoadUsbDrvClick()
{
    runCommand([this] { m_updateCommands->HandleFlashDisk(m_informacje->usbDriverButtonName()); });
}

// A close asked for while the pages are written waits for the last page
// (see closeEvent).
void TPanel::BootloadujClick()
{
    runCommand([this] { m_updateCommands->BootloadujClick(linkTarget(), m_informacje->slowUpdate()); });
}

void TPanel::JezykPravikChange()
{
    selectLanguage(m_opcjeInter->programLanguage());
    RetranslateWindow();
}

void TPanel::findDevices()
{
    const LinkTarget line = linkTarget();
    auto* dialog = new ScanDialog(line.port, line.speed, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ScanDialog::scanRunning, this, [this](bool running) {
        if (running)
            link().CloseLink();
        SetCommandsEnabled(!running);
    });
    connect(dialog, &ScanDialog::portFailed, this,
            [this](const QString& message) { m_operator.showError(message); });
    connect(dialog, &ScanDialog::chosen, m_opcjeInter, &OpcjeInterPage::setLine);
    dialog->open();
    dialog->startScan();
}

void TPanel::selectLanguage(int index)
{
    m_l10n.SelectLanguage(index);
    m_qtTexts.select(m_l10n.languageCode());
}

}  // namespace pravik
