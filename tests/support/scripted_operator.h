// An Operator for tests: records every message, question and status change
// in order, and answers questions from a script.
#pragma once

#include "device/operator.h"

#include <QString>
#include <QStringList>

#include <deque>

namespace pravik::testing {

class ScriptedOperator : public Operator {
  public:
    // Everything that happened, one line each: "error: <text>",
    // "ask: <text>", "task: <panel 1>", "state: <panel 3>", "label: <text>",
    // "dialog: shown|hidden", "dialog shows: label|label+bar|label+bar+cancel", "range: <n>", "progress:
    // <n>", "cancel button: on|off", "commands: on|off".
    QStringList events;
    // Error texts only, in order.
    QStringList errors;
    QString taskPanel;
    QString statePanel;
    QString progressLabel;
    int progressValue = 0;

    // Answers for the next questions, in order; when none is left the
    // default button is taken.
    std::deque<Answer> answers;
    // Press the dialog's cancel button at the n-th processEvents (1-based); 0 never.
    int cancelAtEvents = 0;
    int eventsProcessed = 0;

    void showError(const QString& text) override;
    Answer ask(const QString& text, Buttons buttons, Icon icon, Answer defaultButton) override;
    void setTaskPanel(const QString& text) override;
    void setStatePanel(const QString& text) override;
    void setProgressLabel(const QString& text) override;
    void setProgressVisible(bool visible) override;
    void setProgressContent(Content content) override;
    void setProgressRange(int maximum) override;
    void setProgressValue(int value) override;
    void setCancelEnabled(bool enabled) override;
    void processEvents() override;
    void setCommandsEnabled(bool enabled) override;

    // The device page and the editor, recorded as "button: <name> on|off",
    // "page: cleared", "offered: <text>", "version: <text> serial: <text>",
    // "version: as offered",
    // "usb: <hex>", "channels: <n>", "memory: <kB>", "figures: gauge <n>
    // (hidden) state <n> (shown) remaining <s>", "page: erased", "kind
    // selected: <k>", "kind list: <k>", "language list: drop-down|plain
    // (first)", "editor: applied", "editor: input type".
    void setCapabilityEnabled(Capability capability, bool enabled) override;
    void clearDeviceInfo() override;
    void showOfferedVersion(const QString& text) override;
    void showOfferedAsDeviceVersion() override;
    void usbControllerRead(std::uint16_t version) override;
    void showChannelCount(int count) override;
    // The newest part of the identification, as the lines above: "version:
    // ... serial: ...", then "channels: <n>" and "memory: <kB>", then
    // "figures: ...".
    void showIdentification(const Identification& identification) override;
    void memoryErased() override;
    void kindSelected(DeviceKind kind) override;
    void setKindList(DeviceKind kind) override;
    void setDeviceLanguageList(bool selectable, bool firstEntry) override;
    void applyEditor() override;
    void inputTypeChanged() override;

    // Forgets what was recorded so far (the script stays).
    void clearRecord();
};

}  // namespace pravik::testing
