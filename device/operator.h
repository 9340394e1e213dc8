// Everything the person at the screen sees or answers while a task runs.
//
// The core (register link, device operations, files, update) talks to the
// user only through Operator: message boxes, the two status-bar panels, the
// progress dialog and the view updates a task makes on the way. Operator is
// made of role interfaces, one for each thing a front end shows, so that a
// window can give each role to the object that holds its state
// (role_operator.h); a front end that shows everything in one place (the
// command-line tool, the tests' scripted operator) implements Operator
// whole. Nothing here knows a widget.
#pragma once

#include "device/device_view.h"
#include "device/task_error.h"

#include <QString>

#include <optional>

namespace pravik {

// Questions and messages.
class MessageView {
  public:
    virtual ~MessageView() = default;

    enum class Buttons { Ok, OkCancel, YesNo };
    enum class Icon { None, Warning, Information, Question };
    enum class Answer { Ok, Cancel, Yes, No };

    // An error message box: the text as given, caption "Pravik", OK only, no
    // icon, modal; the main window is brought into view first. Returns when
    // the user has pressed OK.
    virtual void showError(const QString& text) = 0;
    // A question or notice box, caption "Pravik", modal, with the buttons,
    // icon and default button given; returns the button pressed.
    virtual Answer ask(const QString& text, Buttons buttons, Icon icon, Answer defaultButton) = 0;
};

// The progress dialog. Each call repaints what it changed.
class ProgressView {
  public:
    virtual ~ProgressView() = default;

    virtual void setProgressLabel(const QString& text) = 0;  // what is being done
    virtual void setProgressVisible(bool visible) = 0;       // shown without blocking
    // What the dialog shows: the label only, the bar below it too, or the
    // cancel button as well.
    enum class Content { Label, LabelAndBar, LabelBarAndCancel };
    virtual void setProgressContent(Content content) = 0;
    virtual void setProgressRange(int maximum) = 0;  // of the bar
    virtual void setProgressValue(int value) = 0;
    virtual void setCancelEnabled(bool enabled) = 0;  // the cancel button
    // Keep the dialog in the middle of the main window and above every window
    // while a long poll runs.
    virtual void raiseProgress() {}

    // Lets pending window events run during a long wait (the only moment the
    // cancel button can be pressed).
    virtual void processEvents() = 0;
};

// The task's state in the status bar.
class TaskView {
  public:
    virtual ~TaskView() = default;

    // Panel 1 (the task) and panel 3 (its state), each repainted at once
    // because the user-interface thread is busy with the task.
    virtual void setTaskPanel(const QString& text) = 0;
    virtual void setStatePanel(const QString& text) = 0;

    // A task has reached its end (DONE or ERROR); file is the configuration
    // file a save or load worked on, empty for other tasks. The status bar
    // keeps its texts, so a task repeated with the same outcome shows itself
    // this way.
    virtual void taskEnded(const QString& /*file*/) {}
};

class Operator : public MessageView,
                 public ProgressView,
                 public TaskView,
                 public WindowView,
                 public DeviceView,
                 public EditorHooks {
  public:
    // Flags shared with the progress dialog. The dialog sets the cancel flag
    // when its button is pressed or it is closed, and the dialog-shown flag
    // while it is on screen.
    bool cancelRequested() const { return m_cancel; }
    void setCancelRequested(bool cancel) { m_cancel = cancel; }
    bool dialogShown() const { return m_dialogShown; }

    // The error the core reported last (ShowError, CheckLinkResult), as a
    // value: a task that failed takes its outcome from here. A task clears
    // it when it starts.
    const std::optional<TaskError>& lastFailure() const { return m_lastFailure; }
    void recordFailure(const TaskError& error) { m_lastFailure = error; }
    void clearFailure() { m_lastFailure.reset(); }

  protected:
    void setDialogShown(bool shown) { m_dialogShown = shown; }

  private:
    bool m_cancel = false;
    bool m_dialogShown = false;
    std::optional<TaskError> m_lastFailure;
};

}  // namespace pravik
