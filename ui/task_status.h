// The status bar's four panels: "Task:", the task, "Result:", its state.
// The task state of every command is shown here; the bar's hint tells when
// the last task ended and which file a save or load used.
#pragma once

#include "device/operator.h"

#include <QTime>

#include <array>
#include <functional>

class QLabel;
class QStatusBar;

namespace pravik {

class TaskStatus : public TaskView {
  public:
    // Fills bar with the four panels.
    explicit TaskStatus(QStatusBar* bar);

    void setTaskPanel(const QString& text) override;
    void setStatePanel(const QString& text) override;
    void taskEnded(const QString& file) override;

    // The clock of "Ended at" (tests set their own).
    void setClock(std::function<QTime()> now) { m_clock = std::move(now); }
    // Texts of the panels 0 to 3; empty for another number.
    QString text(int panel) const;
    // The two labels in the current language; the task and its state empty.
    void retranslate();

  private:
    QStatusBar* m_bar;
    std::array<QLabel*, 4> m_panels{};
    std::function<QTime()> m_clock;
};

}  // namespace pravik
