// The main window: five pages of the configuration image, a column of
// commands, and the status bar. Every user command is a handler of this
// class that runs one task to its end: the core does the work (device
// operations, configuration files) and calls back through the window's
// operator, whose roles the objects holding their state implement: the
// prompter's messages, the progress dialog, the status bar (TaskStatus),
// the device page, the editor binding (also the ConfigurationFileView), and
// this window for its commands and arrangement (WindowView).
//
// The window is a view over its bench: the image, the register link, the
// device operations and the configuration files. Handlers keep the names
// the program has always used: control name + event (OdczytYXPClick,
// cbTypUrzadzeniaChange), FormCreate, RestoreSettings, FormClose.
#pragma once

#include "ui_panel.h"

#include "localisation/localisation.h"
#include "settings/settings_file.h"
#include "shell/command_line.h"

#include "bench/bench.h"
#include "device/role_operator.h"
#include "ui/prompter.h"
#include "ui/qt_translations.h"
#include "ui/window_operator.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

namespace pravik {

class EditorBinding;
class InformacjePage;
class KonfWePage;
class KonfWyjPage;
class OpcjeInterPage;
class TaskStatus;
class TDialog;
class UpdateCommands;
class UstawieniaRejPage;

class TPanel : public QMainWindow, public WindowView {
    Q_OBJECT

  public:
    // Client area of the window, status bar included.
    static constexpr int ClientWidth = 642;
    static constexpr int ClientHeight = 403;
    // `grpInputOptions` with and without the alarm group.
    static constexpr int InputOptionsTall = 340;
    static constexpr int InputOptionsShort = 190;

    // arguments: the command line without the program name. Every box and
    // file dialog goes through prompter.
    TPanel(QStringList arguments, SettingsFile settings, Prompter& prompter);
    ~TPanel() override;

    // ---- Start and end -------------------------------------------------
    // Creation: caption, version, command line, settings, texts, kind.
    void FormCreate();
    // The progress dialog, created after the window.
    void setProgressDialog(TDialog* dialog);
    // Port list, speed, address and the list defaults from the settings.
    void RestoreSettings();
    // The window comes into view: the device page in front in an update mode.
    void FormShow();
    // Closing: cancel flag, link closed, settings written. The window closes
    // even when the settings cannot be written.
    void FormClose();

    // ---- Commands ----------------------------------------------------------
    void OdczytYXPClick();
    void ZapisYXPClick();
    void odczytPlikuClick();
    void zapisPlikuClick();
    void ImportujClick();
    void EksportujClick();
    void ZamknijClick();
    void SynchroClick();
    void BlokadaClick();
    void KasujClick();
    void BootloadujClick();
    void LoadUsbDrvClick();
    void JezykPravikChange();
    // "Find devices..." on the interface page: the search dialog over the
    // window. While it searches, the commands are held as during a task and
    // the window's link stays closed; a device the user takes sets the
    // page's port, speed and address.
    void findDevices();
    // Opens a configuration file as "Read from file" does after its dialog
    // (a file given on the command line).
    void openConfigurationFile(const QString& path);
    // A file handed over by a second start: opened as soon as no task runs
    // and no box waits for an answer, with the window brought to the front.
    void openHandedOverFile(const QString& path);

    // The folder the program runs from, where the file dialogs start while
    // it is writable (a program in a folder of its own); tests put one of
    // their own here.
    void setProgramFolder(const QString& folder) { m_programFolder = folder; }
    // Where the next file dialog starts: the program's folder while it is
    // writable, else the folder last answered (kept in the settings), else
    // the user's documents folder.
    QString dialogFolder() const;

    // Pages and command buttons on or off together (long tasks).
    void SetCommandsEnabled(bool on);
    // Caption: the base title and the device list's entry index.
    void UpdateTitle(int index);
    // Makes kind the selected kind: the image to its defaults, the window
    // arranged for it.
    void SelectKind(DeviceKind kind);
    // The device list: the user picked an entry; the list opens.
    void cbTypUrzadzeniaChange();
    void cbTypUrzadzeniaDropDown();
    // The page control leaves page index `leaving`.
    void ustawieniaChanging(int leaving);
    // Every text of the window in the current language, and the device list.
    void RetranslateWindow();
    // The interface language of that index, for the program's texts and Qt's.
    void selectLanguage(int index);

    // ---- State ------------------------------------------------------------
    // The configuration on screen differs from the one last read from the
    // device, loaded from a file, written or saved (or set up for the kind
    // picked): a close asks before it goes.
    bool editsPending();
    int updateMode() const { return m_updateSwitch.mode; }
    DeviceKind updateKind() const { return m_updateSwitch.kind; }
    // Where a device task talks to: the selected port, the speed of
    // `Transmisja` and the address of `adresMB`.
    LinkTarget linkTarget() const;
    Bench& bench() { return m_bench; }
    ConfigImage& image() { return m_bench.image(); }
    Localisation& localisation() { return m_l10n; }
    RegisterLink& link() { return m_bench.link(); }
    DeviceOperations& operations() { return m_bench.operations(); }
    QString baseTitle() const { return m_baseTitle; }
    // Texts of the status bar panels 0 to 3.
    QString statusPanel(int panel) const;

    KonfWePage& konfWe() { return *m_konfWe; }
    KonfWyjPage& konfWyj() { return *m_konfWyj; }
    UstawieniaRejPage& ustawieniaRej() { return *m_ustawieniaRej; }
    OpcjeInterPage& opcjeInter() { return *m_opcjeInter; }
    InformacjePage& informacje() { return *m_informacje; }
    EditorBinding& editor() { return *m_editor; }
    UpdateCommands& updateCommands() { return *m_updateCommands; }

    // The operator the window's tasks report to.
    WindowOperator& op() { return m_operator; }
    // The status bar (tests set its clock).
    TaskStatus& taskStatus() { return *m_taskStatus; }

    // ---- WindowView -------------------------------------------------------
    void setCommandsEnabled(bool enabled) override { SetCommandsEnabled(enabled); }
    void setCapabilityEnabled(DeviceView::Capability capability, bool enabled) override;
    void usbControllerRead(std::uint16_t version) override;
    void kindSelected(DeviceKind kind) override { arrangeForKind(kind); }
    void setDeviceLanguageList(bool selectable, bool firstEntry) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildPages();
    void buildEditor();
    void connectHandlers();
    void arrangeTabOrder();
    // The pages, groups and buttons a kind shows.
    void arrangeForKind(DeviceKind kind);
    // Runs a command; a close asked for meanwhile happens once it is done.
    void runCommand(const std::function<void()>& command);
    void showPage(int index);
    int pageIndex(const QWidget* page) const;

    Ui::TPanel m_ui;
    QStringList m_arguments;
    SettingsFile m_settings;
    Prompter& m_prompter;
    // The interface language for the whole run; Translate looks up through it.
    Localisation m_l10n;
    // Qt's own texts (box buttons, file dialog) in the same language.
    QtTranslations m_qtTexts;
    UpdateSwitch m_updateSwitch;
    QString m_baseTitle;

    // Messages and questions of the tasks, over this window.
    PromptedMessages m_messages;
    WindowOperator m_operator;
    // The core of the window's link; the window shows it.
    Bench m_bench;

    KonfWePage* m_konfWe = nullptr;
    KonfWyjPage* m_konfWyj = nullptr;
    UstawieniaRejPage* m_ustawieniaRej = nullptr;
    OpcjeInterPage* m_opcjeInter = nullptr;
    InformacjePage* m_informacje = nullptr;
    std::unique_ptr<EditorBinding> m_editor;
    std::unique_ptr<UpdateCommands> m_updateCommands;
    std::unique_ptr<TaskStatus> m_taskStatus;
    // The file dialogs' filters in the current language.
    QStringList m_openFilters;
    QStringList m_saveFilters;
    QPointer<TDialog> m_dialog;
    QString m_programFolder;
    // The folder a file dialog was last answered in, from the settings at
    // start and written back at exit.
    QString m_lastFolder;
    // A file dialog was answered in folder of a file.
    void fileChosen(const QString& file);

    int m_currentPage = 0;
    bool m_shown = false;
    int m_commandDepth = 0;
    bool m_closePending = false;
    bool m_closed = false;
    // Files handed over while the window was busy, in order.
    QStringList m_handedOverFiles;
    void openHandedOverFiles();

    // The configuration on screen, as a write would send it: the editor's
    // fields applied to a copy of the image.
    ConfigImage configurationOnScreen();
    // What is on screen now counts as kept (read, loaded, written, saved).
    void keepConfiguration();
    // A close with edits pending asks: send (the write task; true once it
    // succeeded), discard (true) or stay (false).
    bool closeWithEdits();
    ConfigImage m_kept;
};

}  // namespace pravik
