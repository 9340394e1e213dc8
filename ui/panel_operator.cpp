// How a task shows itself in the window: messages and questions, the status
// bar, the progress dialog, and the device page, kind list and editor
// updates the core asks for.
#include "ui/panel.h"

#include "ui/editor_binding.h"
#include "ui/informacje_page.h"
#include "ui/konf_we_page.h"
#include "ui/opcje_inter_page.h"
#include "ui/progress_dialog.h"
#include "ui/prompter.h"
#include "ui/update_commands.h"

#include "device/translate.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>

namespace pravik {

// ---- Operator ---------------------------------------------------------------

void TPanel::showError(const QString& text)
{
    // In view without moving it: the box belongs to it.
    if (isMinimized())
        showNormal();
    // If the progress dialog still exists (m_dialog is a QPointer, so it reads null once the
    // dialog is destroyed), it steps aside before the box opens; the same check guards every
    // progress call below.
    if (m_dialog)
        m_dialog->stepAside();
    // Only an Ok button with no icon, and the answer is dropped.
    m_prompter.message(this, text, Buttons::Ok, Icon::None, Answer::Ok);
}

Operator::Answer TPanel::ask(const QString& text, Buttons buttons, Icon icon, Answer defaultButton)
{
    // Unlike showError, a minimized window is not restored first, and the caller's buttons, icon
    // and default apply, with the answer returned to the task.
    if (m_dialog)
        m_dialog->stepAside();
    return m_prompter.message(this, text, buttons, icon, defaultButton);
}

void TPanel::setTaskPanel(const QString& text)
{
    // Panel 1 carries the task text and panel 3 the state text; repaint() paints at once instead
    // of waiting for the event loop.
    m_statusPanels[1]->setText(text);
    m_statusPanels[1]->repaint();
}

void TPanel::setStatePanel(const QString& text)
{
    m_statusPanels[3]->setText(text);
    m_statusPanels[3]->repaint();
}

void TPanel::taskEnded(const QString& file)
{
    // The panels keep their texts; the status bar's hint tells when the task
    // ended, and which file a save or load used.
    const auto filled = [](const char* id, const QString& part) {
        // Only the first "%s" of the translated text is replaced; a translation without one is
        // used unchanged, e.g. "Ended at %s" with "14:03:09" gives "Ended at 14:03:09".
        QString text = Translate(QString::fromLatin1(id));
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        return at < 0 ? text : text.replace(at, 2, part);
    };
    // m_clock, when set, supplies the time; otherwise the system clock does.
    const QTime now = m_clock ? m_clock() : QTime::currentTime();
    QString hint = filled("Ended at %s", now.toString(QStringLiteral("HH:mm:ss")));
    // The file line is added only when the task named a file, shown with the platform's
    // separators.
    if (!file.isEmpty())
        hint += QLatin1Char('\n') + filled("File: %s", QDir::toNativeSeparators(file));
    m_ui.Statusy->setToolTip(hint);
}

void TPanel::setProgressLabel(const QString& text)
{
    if (m_dialog)
        m_dialog->setLabel(text);
}

void TPanel::setProgressVisible(bool visible)
{
    if (!m_dialog)
        return;
    m_dialog->setVisible(visible);
    // A dialog made visible is painted at once rather than on the next pass of the event loop.
    if (visible)
        m_dialog->repaint();
}

void TPanel::setProgressHeight(int height)
{
    if (m_dialog)
        m_dialog->setHeight(height);
}

void TPanel::setProgressRange(int maximum)
{
    if (m_dialog)
        m_dialog->setRange(maximum);
}

void TPanel::setProgressValue(int value)
{
    if (m_dialog)
        m_dialog->setValue(value);
}

void TPanel::setCancelEnabled(bool enabled)
{
    if (m_dialog)
        m_dialog->setCancelEnabled(enabled);
}

void TPanel::raiseProgress()
{
    if (!m_dialog)
        return;
    // Centred over the main window before it is raised.
    m_dialog->centreOnMainWindow();
    m_dialog->raise();
}

void TPanel::processEvents()
{
    // Lets queued events run while a task holds control, among them the dialog's cancel request,
    // which sets the operator's cancel flag.
    QCoreApplication::processEvents();
}

void TPanel::setCommandsEnabled(bool enabled)
{
    SetCommandsEnabled(enabled);
}

// ---- DeviceView -------------------------------------------------------------

void TPanel::setButtonEnabled(Button button, bool enabled)
{
    // Two of these buttons sit on the main window and two on the information page.
    switch (button) {
    case Button::OdczytYXP:
        m_ui.OdczytYXP->setEnabled(enabled);
        break;
    case Button::ZapisYXP:
        m_ui.ZapisYXP->setEnabled(enabled);
        break;
    case Button::Kasuj:
        m_informacje->ui.Kasuj->setEnabled(enabled);
        break;
    case Button::Bootloaduj:
        m_informacje->ui.Bootloaduj->setEnabled(enabled);
        break;
    }
}

void TPanel::clearDeviceInfo()
{
    m_informacje->clearDeviceInfo();
    // Clearing the device data also puts the editor's output-time hints back.
    m_editor->showOutputTimeHints();
}

void TPanel::showOfferedVersion(const QString& text)
{
    m_informacje->showOfferedVersion(text);
}

void TPanel::showOfferedAsDeviceVersion()
{
    m_informacje->showOfferedAsDeviceVersion();
}

void TPanel::showDeviceVersion(const QString& version, const QString& serial)
{
    m_informacje->showDeviceVersion(version, serial);
}

void TPanel::usbControllerRead(std::uint16_t version)
{
    m_updateCommands->controllerRead(m_bench.image().kind(), version);
}

void TPanel::showChannelCount(int count)
{
    m_informacje->showChannelCount(count);
    // A new channel count changes which channel boxes apply, so they are refreshed and the window
    // repainted.
    m_editor->RefreshChannelBoxes();
    repaint();
}

void TPanel::showMemorySize(int kilobytes)
{
    m_informacje->showMemorySize(kilobytes);
}

void TPanel::showMemoryFigures(const MemoryFigures& figures)
{
    m_informacje->showMemoryFigures(figures);
}

void TPanel::memoryErased()
{
    m_informacje->memoryErased();
}

void TPanel::kindSelected(DeviceKind kind)
{
    arrangeForKind(kind);
}

void TPanel::setKindList(DeviceKind kind)
{
    // A kind outside 0 to KindCount-1 clears the selection: kind == KindCount gives index -1.
    m_informacje->ui.cbTypUrzadzenia->setCurrentIndex(kind < KindCount ? kind : -1);
}

void TPanel::setDeviceLanguageList(bool selectable, bool firstEntry)
{
    m_opcjeInter->ui.JezykYXP->setEnabled(selectable);
    // The list is reset to its first entry whenever firstEntry is set, whether or not it is
    // selectable.
    if (firstEntry)
        m_opcjeInter->ui.JezykYXP->setCurrentIndex(0);
}

void TPanel::applyEditor()
{
    m_editor->ApplyEditor();
}

void TPanel::inputTypeChanged()
{
    m_editor->ApplyInputType();
}

// ---- ConfigurationFileView --------------------------------------------------

void TPanel::RefreshChannelBoxes()
{
    m_editor->RefreshChannelBoxes();
}

void TPanel::repaintWindow()
{
    repaint();
}

// The image passed in goes unused; the editor shows the settings from its own binding.
void TPanel::showDeviceSettings(const ConfigImage& /*image*/)
{
    m_editor->showDeviceSettings();
}

void TPanel::showChannelAndSnapshot()
{
    m_editor->showChannelAndSnapshot();
}

void TPanel::outputTimesRead(bool fourDigits)
{
    m_editor->outputTimesRead(fourDigits);
}

void TPanel::configurationRead()
{
    m_editor->configurationRead();
}

}  // namespace pravik
