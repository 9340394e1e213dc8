// Start and end of the program: the window's creation, the saved port
// settings, the first show, and closing.
#include "ui/panel.h"

#include "ui/editor_binding.h"
#include "ui/informacje_page.h"
#include "ui/konf_we_page.h"
#include "ui/opcje_inter_page.h"
#include "ui/progress_dialog.h"
#include "ui/update_commands.h"
#include "ui/ustawienia_rej_page.h"

#include "localisation/translate.h"
#include "shell/version_text.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QScreen>
#include <QTimer>

#include <cstring>

namespace pravik {

namespace {

constexpr int LanguageCount = 5;

}  // namespace

void TPanel::FormCreate()
{
    m_operator.progressShown(false);
    m_baseTitle = QStringLiteral("%1  %2").arg(QStringLiteral("Pravik"), VersionText(3));
    setWindowTitle(m_baseTitle);
    m_ui.ApplVer->setText(QStringLiteral("v ") + VersionText(0));

    m_updateSwitch = ParseUpdateSwitch(m_arguments);
    m_bench.operations().setUpdateMode(m_updateSwitch.mode);
    m_updateCommands->startUp();
    m_updateCommands->scanDriverFiles(QCoreApplication::applicationDirPath());

    m_programFolder = QCoreApplication::applicationDirPath();
    m_lastFolder = m_settings.readLastFolder();
    const StartSettings start = m_settings.readStart();
    const int language = start.language >= 0 && start.language < LanguageCount ? start.language : 0;
    m_opcjeInter->showLanguage(language);
    const bool kindFixed = updateMode() >= 1 && updateMode() <= KindCount;
    DeviceKind kind = kindFixed ? updateKind() : start.kind;
    if (kind >= KindCount)
        kind = 0;
    m_informacje->setKindListEnabled(!kindFixed);
    m_informacje->showKindChannelCount(kind);

    selectLanguage(language);
    RetranslateWindow();

    m_informacje->selectKindIndex(kind);
    cbTypUrzadzeniaChange();

    const QRect screenArea = screen()->availableGeometry();
    move(screenArea.center() - QPoint(width() / 2, height() / 2));
}

void TPanel::setProgressDialog(TDialog* dialog)
{
    m_dialog = dialog;
    m_operator.roles().progress = dialog;
    m_operator.setDialog(dialog);
    m_messages.setProgressDialog(dialog);
    connect(dialog, &TDialog::shownChanged, this, [this](bool shown) { m_operator.progressShown(shown); });
    connect(dialog, &TDialog::cancelRequested, this, [this] { m_operator.setCancelRequested(true); });
    connect(dialog, &QObject::destroyed, this, [this] { m_operator.roles().progress = nullptr; });
}

void TPanel::RestoreSettings()
{
    m_bench.link().CloseLink();
    m_opcjeInter->restoreListDefaults();
    m_ustawieniaRej->restoreListDefaults();
    m_konfWe->restoreListDefaults();

    const PortSettings saved = m_settings.readPorts();
    m_opcjeInter->restoreLine(saved.port, saved.speedIndex, saved.address);
}

void TPanel::FormShow()
{
    showPage(m_ui.ustawienia->currentIndex());
    if (updateMode() != 0)
        m_ui.ustawienia->setCurrentWidget(m_informacje);
}

void TPanel::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TPanel::ZamknijClick()
{
    close();
}

void TPanel::closeEvent(QCloseEvent* event)
{
    // A task that waits for the device keeps going until its transfer is
    // over; the window closes right after it. The firmware update stops at
    // the cancel flag while it waits for the bootloader, but once it writes
    // pages it goes on to the last one: a device left half written does not
    // start again.
    if (m_commandDepth > 0) {
        m_operator.setCancelRequested(true);
        m_closePending = true;
        event->ignore();
        return;
    }
    if (!m_closed && !closeWithEdits()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

namespace {

// The parts of two images a device write sends: kind, channel count, the
// eight channel records and the device record. The editor's own slots do
// not count.
bool SameConfiguration(const ConfigImage& a, const ConfigImage& b)
{
    if (a.kind() != b.kind() || a.channelCount() != b.channelCount() ||
        std::memcmp(&a.logger(), &b.logger(), sizeof(LoggerSettings)) != 0)
        return false;
    for (int n = 0; n < MaxChannels; ++n)
        if (std::memcmp(&a.slot(n), &b.slot(n), sizeof(ChannelSettings)) != 0)
            return false;
    return true;
}

}  // namespace

ConfigImage TPanel::configurationOnScreen()
{
    // The editor works on the image itself: it is put back as it was, so
    // that looking changes nothing.
    ConfigImage& image = m_bench.image();
    const ConfigImage before = image;
    m_editor->applyEditor();
    ConfigImage onScreen = image;
    image = before;
    return onScreen;
}

void TPanel::keepConfiguration()
{
    m_kept = configurationOnScreen();
}

bool TPanel::editsPending()
{
    return !SameConfiguration(configurationOnScreen(), m_kept);
}

bool TPanel::closeWithEdits()
{
    if (!editsPending())
        return true;
    const QString question = Translate(QStringLiteral(
        "Changes to the configuration on screen were neither sent to the device nor saved to a file.\r\n"
        "Send them to the device before closing?"));
    // The caption of the window's own button that sends.
    const QString send = Translate(QStringLiteral("Send to ")) + Translate(QStringLiteral("device"));
    switch (m_prompter.pendingEdits(this, question, send)) {
    case Prompter::PendingEdits::Stay:
        return false;
    case Prompter::PendingEdits::Discard:
        return true;
    case Prompter::PendingEdits::Send:
        break;
    }
    // The normal write task; a close asked for meanwhile is this close.
    ++m_commandDepth;
    const bool sent = m_bench.operations().writeDeviceTask(linkTarget()).isDone();
    --m_commandDepth;
    m_closePending = false;
    if (sent)
        keepConfiguration();
    return sent;
}

void TPanel::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    m_operator.setCancelRequested(true);
    QCoreApplication::processEvents();
    m_bench.link().CloseLink();
    m_bench.link().registerList().clear();
    if (m_dialog)
        m_dialog->hide();

    m_opcjeInter->normaliseLists();
    SavedSettings settings;
    settings.port = m_opcjeInter->port();
    settings.speedIndex = m_opcjeInter->speedIndex();
    settings.address = m_opcjeInter->address();
    settings.language = m_opcjeInter->programLanguage();
    settings.kind = m_bench.image().kind();
    settings.lastFolder = m_lastFolder;
    QString error;
    if (!m_settings.write(settings, &error))
        m_operator.showError(error.isEmpty() ? QStringLiteral("Unable to write to %1").arg(m_settings.path())
                                             : error);
}

void TPanel::runCommand(const std::function<void()>& command)
{
    ++m_commandDepth;
    command();
    --m_commandDepth;
    if (m_commandDepth == 0 && m_closePending) {
        m_closePending = false;
        close();
    }
    if (m_commandDepth == 0 && !m_handedOverFiles.isEmpty())
        QTimer::singleShot(0, this, [this] { openHandedOverFiles(); });
}

}  // namespace pravik
