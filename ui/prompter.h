// Every message box and file dialog the window shows goes through this one
// interface. The program uses WidgetPrompter; a test puts a script in its
// place, because a real modal box would wait for a person.
#pragma once

#include "device/operator.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace pravik {

class TDialog;

struct FileDialogRequest {
    QString title;
    QString folder;         // where the dialog starts
    QStringList filters;    // "Logger configuration file (*.dlc)", one per entry
    QString defaultSuffix;  // added to a typed name without an extension (save only)
};

class Prompter {
  public:
    virtual ~Prompter() = default;

    // The answers to the question a close asks when the configuration on
    // screen has edits neither sent nor saved.
    enum class PendingEdits { Send, Discard, Stay };

    // A box with the caption "Pravik" that blocks the whole program until it
    // is answered, above every other window; returns the button pressed.
    virtual Operator::Answer message(QWidget* parent, const QString& text, Operator::Buttons buttons,
                                     Operator::Icon icon, Operator::Answer defaultButton) = 0;
    // A warning with its own caption and an OK button, for what is wrong
    // with the program's own files rather than with a task (a message
    // catalogue it cannot use).
    virtual void notice(QWidget* parent, const QString& caption, const QString& text) = 0;
    // An existing file to open; empty when the user cancelled.
    virtual QString openFileName(QWidget* parent, const FileDialogRequest& request) = 0;
    // A file to save to; when it exists, the user has agreed to replace it.
    // Empty when the user cancelled.
    virtual QString saveFileName(QWidget* parent, const FileDialogRequest& request) = 0;
    // The close's question, caption "Pravik": a button sendCaption, Qt's own
    // "Discard" and "Cancel" (stay, also Escape and the default).
    virtual PendingEdits pendingEdits(QWidget* parent, const QString& text, const QString& sendCaption) = 0;
};

// The real boxes and dialogs.
class WidgetPrompter : public Prompter {
  public:
    Operator::Answer message(QWidget* parent, const QString& text, Operator::Buttons buttons,
                             Operator::Icon icon, Operator::Answer defaultButton) override;
    void notice(QWidget* parent, const QString& caption, const QString& text) override;
    QString openFileName(QWidget* parent, const FileDialogRequest& request) override;
    QString saveFileName(QWidget* parent, const FileDialogRequest& request) override;
    PendingEdits pendingEdits(QWidget* parent, const QString& text, const QString& sendCaption) override;
};

// The questions and messages of a window's tasks: boxes of the prompter
// over the window, with the progress dialog out of their way.
class PromptedMessages : public MessageView {
  public:
    PromptedMessages(Prompter& prompter, QWidget* window) : m_prompter(prompter), m_window(window) {}

    // The progress dialog that steps aside for a box.
    void setProgressDialog(TDialog* dialog);

    // The window comes into view first, without moving: the box belongs to it.
    void showError(const QString& text) override;
    Answer ask(const QString& text, Buttons buttons, Icon icon, Answer defaultButton) override;

  private:
    void stepAside();

    Prompter& m_prompter;
    QWidget* m_window;
    QPointer<TDialog> m_dialog;
};

// The box of WidgetPrompter::message and notice, and the dialogs of its
// file questions, built but not yet shown.
std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* parent, const QString& caption, const QString& text,
                                             Operator::Buttons buttons, Operator::Icon icon,
                                             Operator::Answer defaultButton);
enum class FileDialogMode { Open, Save };
std::unique_ptr<QFileDialog> BuildFileDialog(QWidget* parent, const FileDialogRequest& request,
                                             FileDialogMode mode);

}  // namespace pravik
