/*
 * Implements the test Operator: each call appends one tagged line to events, and the calls
 * carrying text or a progress value also keep the latest one in taskPanel, statePanel,
 * progressLabel or progressValue, so a test can check either the whole sequence or only the final
 * state. Questions are answered by popping the front of the answers queue, falling back to the
 * caller's default once it is empty. Cancellation is simulated by counting processEvents calls
 * against cancelAtEvents. clearRecord empties only events and errors, so the answer script, the
 * counters and the panel fields survive it.
 */
#include "tests/support/scripted_operator.h"

namespace pravik::testing {

void ScriptedOperator::showError(const QString& text)
{
    events << QStringLiteral("error: ") + text;
    errors << text;
}

Operator::Answer ScriptedOperator::ask(const QString& text, Buttons, Icon, Answer defaultButton)
{
    events << QStringLiteral("ask: ") + text;
    // A test that scripts no answers still runs through every question, each taking the caller's
    // default; the question is logged before either path.
    if (answers.empty())
        return defaultButton;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

void ScriptedOperator::setTaskPanel(const QString& text)
{
    taskPanel = text;
    events << QStringLiteral("task: ") + text;
}

void ScriptedOperator::setStatePanel(const QString& text)
{
    statePanel = text;
    events << QStringLiteral("state: ") + text;
}

void ScriptedOperator::setProgressLabel(const QString& text)
{
    progressLabel = text;
    events << QStringLiteral("label: ") + text;
}

void ScriptedOperator::setProgressVisible(bool visible)
{
    setDialogShown(visible);
    events << (visible ? QStringLiteral("dialog: shown") : QStringLiteral("dialog: hidden"));
}

void ScriptedOperator::setProgressContent(Content content)
{
    // Indexed by the enum's integer value, so the names must stay in the order of Content's
    // enumerators; value 1 logs "dialog shows: label+bar".
    static const char* const Names[] = {"label", "label+bar", "label+bar+cancel"};
    events << QStringLiteral("dialog shows: %1").arg(QLatin1String(Names[int(content)]));
}

void ScriptedOperator::setProgressRange(int maximum)
{
    events << QStringLiteral("range: %1").arg(maximum);
}

void ScriptedOperator::setProgressValue(int value)
{
    progressValue = value;
    events << QStringLiteral("progress: %1").arg(value);
}

void ScriptedOperator::setCancelEnabled(bool enabled)
{
    events << (enabled ? QStringLiteral("cancel button: on") : QStringLiteral("cancel button: off"));
}

void ScriptedOperator::processEvents()
{
    // The pre-increment makes the count 1-based. With cancelAtEvents = 3 the third call requests
    // cancellation, and later calls do not request it again because the counter has passed 3. With
    // 0 the counter, being at least 1 after the increment, never matches.
    if (++eventsProcessed == cancelAtEvents)
        setCancelRequested(true);
}

void ScriptedOperator::setCommandsEnabled(bool enabled)
{
    events << (enabled ? QStringLiteral("commands: on") : QStringLiteral("commands: off"));
}

void ScriptedOperator::setCapabilityEnabled(Capability capability, bool enabled)
{
    // Indexed by the Capability value, so the order here must follow that enum's order.
    static const char* const Names[] = {"read", "write", "erase", "update"};
    events << QStringLiteral("capability: %1 %2")
                  .arg(QLatin1String(Names[int(capability)]),
                       enabled ? QStringLiteral("on") : QStringLiteral("off"));
}

void ScriptedOperator::clearDeviceInfo()
{
    events << QStringLiteral("page: cleared");
}

void ScriptedOperator::showOfferedVersion(const QString& text)
{
    events << QStringLiteral("offered: ") + text;
}

void ScriptedOperator::showOfferedAsDeviceVersion()
{
    events << QStringLiteral("version: as offered");
}

void ScriptedOperator::usbControllerRead(std::uint16_t version)
{
    // Zero-padded to four lowercase hex digits: version 0x1A2 logs "usb: 01a2".
    events << QStringLiteral("usb: %1").arg(version, 4, 16, QLatin1Char('0'));
}

void ScriptedOperator::showChannelCount(int count)
{
    events << QStringLiteral("channels: %1").arg(count);
}

void ScriptedOperator::showIdentification(const Identification& id)
{
    const MemoryFigures& f = id.memory;
    // Only the stage that known names is logged, so each call adds the newest part alone; Nothing
    // adds no line.
    switch (id.known) {
    case Identification::Known::Nothing:
        break;
    case Identification::Known::Version:
        events
            << QStringLiteral("version: %1 serial: %2").arg(DeviceVersionTextOf(id), SerialNumberTextOf(id));
        break;
    case Identification::Known::Channels:
        events << QStringLiteral("channels: %1").arg(id.channelCount)
               << QStringLiteral("memory: %1").arg(id.memorySize);
        break;
    case Identification::Known::Whole:
        // Each arg fills the lowest remaining placeholder, so the suffixes land in %2 and %4 and
        // are empty strings otherwise. Gauge 40 hidden, state 2 shown and 90 s log "figures: gauge
        // 40 (hidden) state 2 (shown) remaining 90".
        events << QStringLiteral("figures: gauge %1%2 state %3%4 remaining %5")
                      .arg(f.gaugePosition)
                      .arg(f.gaugeVisible ? QString() : QStringLiteral(" (hidden)"))
                      .arg(f.recordingState)
                      .arg(f.recordingStateVisible ? QStringLiteral(" (shown)") : QString())
                      .arg(f.remainingSeconds);
        break;
    }
}

void ScriptedOperator::memoryErased()
{
    events << QStringLiteral("page: erased");
}

void ScriptedOperator::kindSelected(DeviceKind kind)
{
    events << QStringLiteral("kind selected: %1").arg(kind);
}

void ScriptedOperator::setKindList(DeviceKind kind)
{
    events << QStringLiteral("kind list: %1").arg(kind);
}

void ScriptedOperator::setDeviceLanguageList(bool selectable, bool firstEntry)
{
    events << QStringLiteral("language list: %1%2")
                  .arg(selectable ? QStringLiteral("drop-down") : QStringLiteral("plain"),
                       firstEntry ? QStringLiteral(" first") : QString());
}

void ScriptedOperator::applyEditor()
{
    events << QStringLiteral("editor: applied");
}

void ScriptedOperator::inputTypeChanged()
{
    events << QStringLiteral("editor: input type");
}

void ScriptedOperator::clearRecord()
{
    // Answers, counters and panel fields are kept, so a script set before clearing still applies
    // afterwards.
    events.clear();
    errors.clear();
}

}  // namespace pravik::testing
