#include "scripted_operator.h"

namespace pravik::testing {

void ScriptedOperator::showError(const QString& text)
{
    events << QStringLiteral("error: ") + text;
    errors << text;
}

Operator::Answer ScriptedOperator::ask(const QString& text, Buttons, Icon, Answer defaultButton)
{
    events << QStringLiteral("ask: ") + text;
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

void ScriptedOperator::setProgressHeight(int height)
{
    events << QStringLiteral("height: %1").arg(height);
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
    if (++eventsProcessed == cancelAtEvents)
        setCancelRequested(true);
}

void ScriptedOperator::setCommandsEnabled(bool enabled)
{
    events << (enabled ? QStringLiteral("commands: on") : QStringLiteral("commands: off"));
}

void ScriptedOperator::clearRecord()
{
    events.clear();
    errors.clear();
}

}  // namespace pravik::testing
