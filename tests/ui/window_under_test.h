// The program's window as a test starts it: the same start-up as the
// program (creation, first show, progress dialog, saved port settings) on
// Qt's offscreen platform, with a private settings file and every box and
// file dialog answered by a script.
#pragma once

#include "tests/support/printers.h"
#include "ui/panel.h"
#include "ui/prompter.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace pravik::testing {

// Answers boxes and file dialogs from a script and records them.
class ScriptedPrompter : public Prompter {
  public:
    struct Box {
        QString text;
        Operator::Buttons buttons;
        Operator::Icon icon;
        Operator::Answer defaultButton;
        QString caption = QStringLiteral("Pravik");
    };
    std::vector<Box> boxes;
    // Answers for the next questions; the default button when none is left.
    std::deque<Operator::Answer> answers;
    // Called while a box is up, before it is answered.
    std::function<void(const Box&)> onBox;

    // What the file dialogs return (empty: cancelled), and what they were asked.
    QString openName;
    QString saveName;
    std::vector<FileDialogRequest> openRequests;
    std::vector<FileDialogRequest> saveRequests;

    Operator::Answer message(QWidget* parent, const QString& text, Operator::Buttons buttons,
                             Operator::Icon icon, Operator::Answer defaultButton) override;
    void notice(QWidget* parent, const QString& caption, const QString& text) override;
    QString openFileName(QWidget* parent, const FileDialogRequest& request) override;
    QString saveFileName(QWidget* parent, const FileDialogRequest& request) override;
    // Recorded among the boxes (icon Question, default Cancel) and answered
    // from its own script; Stay, the box's default, when none is left.
    PendingEdits pendingEdits(QWidget* parent, const QString& text, const QString& sendCaption) override;
    std::deque<PendingEdits> pendingEditsAnswers;
    // The caption of the send button of the last such box.
    QString sendCaption;

    // The texts of the boxes shown so far.
    QStringList texts() const;
};

class WindowUnderTest {
  public:
    // settings: the text of Pravik.ini, or none for a fresh installation.
    explicit WindowUnderTest(const QStringList& arguments = {}, const QString* settings = nullptr);
    ~WindowUnderTest();

    TPanel& panel() { return *m_panel; }
    ScriptedPrompter& prompter() { return m_prompter; }
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("Pravik.ini")); }
    // The settings file as the program left it.
    QString settingsText() const;

    template <typename Widget> Widget* find(const char* name) const
    {
        return m_panel->findChild<Widget*>(QLatin1String(name));
    }
    // Brings the control's page to the front and clicks the control.
    void click(const char* name);
    // Picks an item of a list as the user does (its handler runs).
    void pick(const char* list, int index);
    // Shows the page with that object name.
    void showPage(const char* name);
    // The window is closed through the `Zamknij` button.
    void close();

  private:
    QTemporaryDir m_dir;
    ScriptedPrompter m_prompter;
    std::unique_ptr<TPanel> m_panel;
};

// Picks an input type of the editor by its text, as the user does.
void PickType(WindowUnderTest& w, const char* type);
// Turns the editor's channel number to channel.
void ShowChannel(WindowUnderTest& w, int channel);

// Pravik.ini text with these keys in section Ustawienia.
QString Settings(std::initializer_list<std::pair<const char*, int>> keys);

// The languages by the index of the language list.
inline constexpr const char* LanguageCodes[] = {"pl", "en", "fr", "es", "de"};

// Lays out what changed, as the event loop would before painting; nothing
// is painted, which keeps the many layouts of a test quick at every scale.
void SettleLayouts();

}  // namespace pravik::testing
