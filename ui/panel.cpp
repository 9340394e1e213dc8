/*
 * Builds and runs the main window. The constructor builds the form, the five pages and the editor
 * on the bench's image. It then hands the operator its roles, fixes the tab order and wires the
 * commands, the page signals and page switching to the handlers. Choosing a device kind runs
 * cbTypUrzadzeniaChange and SelectKind. These set the kind in the image, and arrangeForKind then
 * shows or hides tabs and controls by KindRules and refreshes the title, the editor and the update
 * commands. The WindowView part lets the operator enable commands and fill in device details.
 */
#include "ui/panel.h"

#include "ui/editor_binding.h"
#include "ui/informacje_page.h"
#include "ui/konf_we_page.h"
#include "ui/konf_wyj_page.h"
#include "ui/markup_text.h"
#include "ui/opcje_inter_page.h"
#include "ui/progress_dialog.h"
#include "ui/task_status.h"
#include "ui/update_commands.h"
#include "ui/ustawienia_rej_page.h"

#include "files/configuration_backups.h"
#include "localisation/translate.h"
#include "update/offered_firmware.h"

#include <QCloseEvent>
#include <QScreen>

#include <array>

namespace pravik {

namespace {

// What a kind shows: tabs of pages and controls, by a predicate of the
// catalogue; hidden when the predicate is false.
struct KindRule {
    // Decides from the catalogue whether a kind shows the listed widgets.
    bool (*applies)(DeviceKind);
    // Tabs and controls are named by object name and found with findChild; nullptr pads a shorter
    // list.
    std::array<const char*, 1> tabs;
    std::array<const char*, 3> controls;
};

constexpr std::array<KindRule, 2> KindRules{{
    {IsLogger, {"UstawieniaRej"}, {"GroupBox6", "Importuj", "Eksportuj"}},
    {HasOutputs, {"KonfWyj"}, {"AlarmsOptions", nullptr, nullptr}},
}};

}  // namespace

TPanel::TPanel(QStringList arguments, SettingsFile settings, Prompter& prompter)
    : m_arguments(std::move(arguments)), m_settings(std::move(settings)), m_prompter(prompter),
      m_l10n([this](const QString& caption, const QString& text) { m_prompter.notice(this, caption, text); }),
      m_messages(prompter, this), m_bench(m_operator)
{
    m_l10n.install();
    m_ui.setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont small = font();
    small.setPointSize(8);
    // The 8-point font is set before the pages are built, so the page widgets inherit it unless a
    // widget sets its own.
    setFont(small);
    setFixedSize(ClientWidth, ClientHeight);

    // Must come before the lines below: setView, roles and the handler wiring use the editor and
    // pages built here.
    buildPages();
    m_taskStatus = std::make_unique<TaskStatus>(m_ui.Statusy);
    m_bench.setView(*m_editor);
    // Holds raw pointers to this window's members and pages, which stay alive as long as the
    // window does.
    m_operator.roles() = {&m_messages, nullptr, m_taskStatus.get(), this, m_informacje, m_editor.get()};
    arrangeTabOrder();
    connectHandlers();
    // Every configuration read is also kept as a backup of the device, and a
    // write cut off midway names the device's newest one.
    m_bench.keepBackups([this](const QString& detail) {
        m_operator.showError(Translate(QStringLiteral("Configuration backup could not be saved:")) +
                             QStringLiteral("\r\n") + detail);
    });
}

TPanel::~TPanel()
{
    // The dialog goes with the window's children, after the operator.
    if (m_dialog)
        m_dialog->disconnect(this);
}

void TPanel::buildPages()
{
    QTabWidget* pages = m_ui.ustawienia;
    m_konfWe = new KonfWePage(pages);
    // Created without a parent; addTab below makes the page control its parent.
    m_konfWyj = new KonfWyjPage;
    m_ustawieniaRej = new UstawieniaRejPage(pages);
    m_opcjeInter = new OpcjeInterPage(pages);
    m_informacje = new InformacjePage(pages);
    pages->addTab(m_konfWe, QStringLiteral("Inputs settings"));
    pages->addTab(m_konfWyj, QStringLiteral("Outputs settings"));
    pages->addTab(m_ustawieniaRej, QStringLiteral("Logging setup"));
    pages->addTab(m_opcjeInter, QStringLiteral("Interface options"));
    pages->addTab(m_informacje, QStringLiteral("Device information"));
    pages->setCurrentIndex(0);
    // The editor needs all four settings pages, and UpdateCommands needs the information page, so
    // both are built after the pages.
    buildEditor();
    m_updateCommands = std::make_unique<UpdateCommands>(m_bench, *m_informacje);
}

void TPanel::buildEditor()
{
    // The editor's question and warning are boxes of this window.
    EditorPrompts prompts{[this](const QString& question) {
                              // Yes is the default button; only a Yes answer counts as agreement.
                              return m_prompter.message(this, question, Operator::Buttons::YesNo,
                                                        Operator::Icon::None,
                                                        Operator::Answer::Yes) == Operator::Answer::Yes;
                          },
                          [this](const QString& warning) {
                              m_prompter.message(this, warning, Operator::Buttons::Ok, Operator::Icon::None,
                                                 Operator::Answer::Ok);
                          }};
    m_editor = std::make_unique<EditorBinding>(
        m_bench.image(), EditorPages{*m_konfWe, *m_konfWyj, *m_ustawieniaRej, *m_opcjeInter},
        std::move(prompts), [this](const QString& message) { m_operator.showError(message); });
}

void TPanel::arrangeTabOrder()
{
    // The page control, the controls of its pages in their own order, then
    // the command column from top to bottom.
    QList<QWidget*> chain{m_ui.ustawienia};
    // Walks the focus chain once round from the page control back to itself. It keeps the page
    // control's descendants that take focus, each only once, in chain order.
    for (QWidget* w = m_ui.ustawienia->nextInFocusChain(); w != m_ui.ustawienia; w = w->nextInFocusChain())
        if (m_ui.ustawienia->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus && !chain.contains(w))
            chain << w;
    chain << m_ui.OdczytYXP << m_ui.odczytPliku << m_ui.Importuj << m_ui.ZapisYXP << m_ui.zapisPliku
          << m_ui.Eksportuj << m_ui.Zamknij;
    // Each setTabOrder links one widget to the next, so the whole list becomes one Tab sequence.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TPanel::connectHandlers()
{
    // Connects a button's click to a parameterless member handler of this window.
    const auto command = [this](QAbstractButton* button, void (TPanel::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, handler);
    };
    command(m_ui.OdczytYXP, &TPanel::OdczytYXPClick);
    command(m_ui.odczytPliku, &TPanel::odczytPlikuClick);
    command(m_ui.Importuj, &TPanel::ImportujClick);
    command(m_ui.ZapisYXP, &TPanel::ZapisYXPClick);
    command(m_ui.zapisPliku, &TPanel::zapisPlikuClick);
    command(m_ui.Eksportuj, &TPanel::EksportujClick);
    command(m_ui.Zamknij, &TPanel::ZamknijClick);
    connect(m_opcjeInter, &OpcjeInterPage::clockSyncRequested, this, &TPanel::SynchroClick);
    connect(m_opcjeInter, &OpcjeInterPage::lockRequested, this, &TPanel::BlokadaClick);
    connect(m_informacje, &InformacjePage::eraseRequested, this, &TPanel::KasujClick);
    connect(m_informacje, &InformacjePage::updateRequested, this, &TPanel::BootloadujClick);
    connect(m_informacje, &InformacjePage::usbDriverRequested, this, &TPanel::LoadUsbDrvClick);

    // Picking an item runs a list's handler; the program setting one does not.
    connect(m_informacje, &InformacjePage::kindPicked, this, &TPanel::cbTypUrzadzeniaChange);
    connect(m_informacje, &InformacjePage::kindListOpening, this, &TPanel::cbTypUrzadzeniaDropDown);
    connect(m_opcjeInter, &OpcjeInterPage::programLanguagePicked, this, &TPanel::JezykPravikChange);
    connect(m_opcjeInter, &OpcjeInterPage::findDevicesRequested, this, &TPanel::findDevices);

    // What follows the device page's changes on the editor and the window.
    connect(m_informacje, &InformacjePage::deviceInfoCleared, m_editor.get(),
            &EditorBinding::showOutputTimeHints);
    connect(m_informacje, &InformacjePage::channelCountShown, this, [this] {
        // repaint redraws at once rather than waiting for a queued update.
        m_editor->RefreshChannelBoxes();
        repaint();
    });

    connect(m_ui.ustawienia, &QTabWidget::currentChanged, this, [this](int index) {
        // currentChanged gives only the new index, so the page being left is taken from
        // m_currentPage before it is overwritten.
        ustawieniaChanging(m_currentPage);
        m_currentPage = index;
        showPage(index);
    });
}

int TPanel::pageIndex(const QWidget* page) const
{
    // indexOf takes a non-const pointer; -1 means the widget is not a page.
    return m_ui.ustawienia->indexOf(const_cast<QWidget*>(page));
}

void TPanel::showPage(int index)
{
    const QWidget* page = m_ui.ustawienia->widget(index);
    if (page == m_konfWe)
        m_konfWe->KonfWeShow();
    else if (page == m_konfWyj)
        m_konfWyj->KonfWyjShow();
    else if (page == m_ustawieniaRej)
        m_ustawieniaRej->UstawieniaRejShow();
    else if (page == m_opcjeInter)
        m_opcjeInter->OpcjeInterShow();
    else if (page == m_informacje)
        m_informacje->InformacjeShow(m_bench.offeredVersionText(), m_updateCommands->driverFileText());
}

void TPanel::ustawieniaChanging(int leaving)
{
    if (m_ui.ustawienia->widget(leaving) == m_konfWe)
        m_editor->SposobKonfClick();
}

void TPanel::SetCommandsEnabled(bool on)
{
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_ui.ustawienia, m_ui.OdczytYXP, m_ui.ZapisYXP, m_ui.odczytPliku,
                                         m_ui.zapisPliku, m_ui.Importuj, m_ui.Eksportuj, m_ui.Zamknij})
        w->setEnabled(on);
}

void TPanel::UpdateTitle(int index)
{
    // A kind outside the list leaves the title as it is.
    if (index < 0 || index >= m_informacje->kindCount())
        return;
    const QString text = PlainText(m_informacje->kindMarkup(index))
                             .trimmed()
                             .replace(QStringLiteral("  "), QStringLiteral(" "));
    setWindowTitle(QStringLiteral("%1   [%2]").arg(m_baseTitle, text));
}

void TPanel::SelectKind(DeviceKind kind)
{
    m_bench.image().SelectKind(kind);
    arrangeForKind(kind);
}

void TPanel::arrangeForKind(DeviceKind kind)
{
    // The kind's value serves as its index in the device page's kind list; cbTypUrzadzeniaChange
    // casts that index back to a kind.
    UpdateTitle(kind);
    for (const KindRule& rule : KindRules) {
        const bool shown = rule.applies(kind);
        for (const char* tab : rule.tabs)
            m_ui.ustawienia->setTabVisible(pageIndex(findChild<QWidget*>(QLatin1String(tab))), shown);
        for (const char* name : rule.controls)
            if (name)
                findChild<QWidget*>(QLatin1String(name))->setVisible(shown);
    }
    // Kinds with outputs get the taller input options area.
    m_konfWe->setInputOptionsHeight(HasOutputs(kind) ? InputOptionsTall : InputOptionsShort);
    m_updateCommands->kindApplied(kind);

    // The input type summary is emptied before the editor takes up the kind, and filled with the
    // new kind's summary after.
    m_informacje->showInputTypes({});
    m_editor->kindSelected();
    const std::string_view summary = InputListOf(kind).summary;
    m_informacje->showInputTypes(QString::fromUtf8(summary.data(), qsizetype(summary.size())));
    m_bench.lookUpOfferedFirmware();
}

void TPanel::cbTypUrzadzeniaChange()
{
    if (m_informacje->kindIndex() < 0)
        m_informacje->selectKindIndex(0);
    const auto kind = static_cast<DeviceKind>(m_informacje->kindIndex());
    SelectKind(kind);
    m_informacje->showKindChannelCount(kind);
    m_informacje->clearDeviceInfo();
    m_opcjeInter->setDeviceLanguageList(true, false);
    m_updateCommands->kindChosen();
    m_informacje->showOfferedVersion(m_bench.offeredVersionText());
    // A kind's defaults are nobody's edits.
    keepConfiguration();
}

void TPanel::cbTypUrzadzeniaDropDown()
{
    // When the list opens with nothing selected, the first kind is chosen and applied before it
    // shows.
    if (m_informacje->kindIndex() < 0)
        cbTypUrzadzeniaChange();
}

LinkTarget TPanel::linkTarget() const
{
    // speed() gives bits per second from the list's text, with 9600 when no item is selected.
    return {m_opcjeInter->port(), m_opcjeInter->speed(), m_opcjeInter->address()};
}

QString TPanel::statusPanel(int panel) const
{
    return m_taskStatus->text(panel);
}

// ---- WindowView -------------------------------------------------------------

// Each capability is one command of the window.
void TPanel::setCapabilityEnabled(DeviceView::Capability capability, bool enabled)
{
    // Read and write are the window's own buttons; erase and update sit on the device information
    // page.
    switch (capability) {
    case DeviceView::Capability::ReadDevice:
        m_ui.OdczytYXP->setEnabled(enabled);
        break;
    case DeviceView::Capability::WriteDevice:
        m_ui.ZapisYXP->setEnabled(enabled);
        break;
    case DeviceView::Capability::EraseMemory:
        m_informacje->setEraseEnabled(enabled);
        break;
    case DeviceView::Capability::UpdateFirmware:
        m_informacje->setUpdateEnabled(enabled);
        break;
    }
}

void TPanel::usbControllerRead(std::uint16_t version)
{
    // The update commands get the version together with the image's current kind.
    m_updateCommands->controllerRead(m_bench.image().kind(), version);
}

void TPanel::setDeviceLanguageList(bool selectable, bool firstEntry)
{
    m_opcjeInter->setDeviceLanguageList(selectable, firstEntry);
}

}  // namespace pravik
