// Start and end of the program: the window's creation, the saved port
// settings, the first show, and closing.
#include "ui/panel.h"

#include "ui/informacje_page.h"
#include "ui/konf_we_page.h"
#include "ui/opcje_inter_page.h"
#include "ui/progress_dialog.h"
#include "ui/update_commands.h"
#include "ui/ustawienia_rej_page.h"

#include "shell/version_text.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QScreen>
#include <QTimer>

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
    FormClose();
    event->accept();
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
