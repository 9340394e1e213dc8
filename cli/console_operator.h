// The operator of the command-line tool: messages and questions go to
// standard error, a question is answered Yes only when --yes was given, the
// progress dialog becomes a status line when standard error is a terminal,
// and what a task would show on the device page is kept for printing.
#pragma once

#include "device/operator.h"

#include <QString>

#include <optional>

namespace pravik::cli {

// What the device page would show after an identification: the
// identification's value, in the page's texts.
struct DevicePage {
    QString offeredVersion;
    QString deviceVersion;
    QString serialNumber;
    std::optional<int> channelCount;
    std::optional<int> memorySize;
    std::optional<MemoryFigures> memory;
    std::optional<FirmwareVersion> firmware;  // the device's own, once identified
    bool eraseEnabled = false;
    bool updateEnabled = false;
};

class ConsoleOperator : public Operator {
  public:
    ConsoleOperator(bool answerYes, bool showProgress);

    const DevicePage& page() const { return m_page; }
    QString taskPanel() const { return m_task; }
    QString statePanel() const { return m_state; }
    // Whether a question was answered No or Cancel because --yes was missing.
    bool declined() const { return m_declined; }
    // From now on Ctrl+C and a termination request set the cancel flag (at
    // the next processEvents) instead of ending the program: a firmware
    // update stops waiting for the bootloader, and is not cut off while it
    // writes pages.
    void catchInterrupts();

    void showError(const QString& text) override;
    Answer ask(const QString& text, Buttons buttons, Icon icon, Answer defaultButton) override;
    void setTaskPanel(const QString& text) override { m_task = text; }
    void setStatePanel(const QString& text) override { m_state = text; }
    void setProgressLabel(const QString& text) override;
    void setProgressVisible(bool visible) override;
    void setProgressContent(Content) override {}
    void setProgressRange(int maximum) override { m_maximum = maximum; }
    void setProgressValue(int value) override;
    void setCancelEnabled(bool) override {}
    void processEvents() override;

    void clearDeviceInfo() override { m_page = DevicePage{}; }
    // The page is the identification, once it is whole.
    void showIdentification(const Identification& identification) override;
    void showOfferedAsDeviceVersion() override { m_page.deviceVersion = m_page.offeredVersion; }

  private:
    void drawProgress();
    void clearProgress();

    bool m_answerYes;
    bool m_showProgress;
    bool m_declined = false;
    DevicePage m_page;
    QString m_task, m_state, m_label;
    bool m_progressShown = false;
    int m_value = -1;
    int m_maximum = 0;
    bool m_lineDrawn = false;
};

// A message as the message box shows it, with line breaks for the console
// and any other control character escaped.
QString ConsoleText(const QString& text);

}  // namespace pravik::cli
