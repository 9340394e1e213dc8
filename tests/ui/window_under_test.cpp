/*
 * Supplies the harness for window tests. ScriptedPrompter records every box and file dialog the
 * window raises and answers each from a queue, falling back to the box's default button when the
 * queue is empty. WindowUnderTest can write settings text into its temporary folder first, then
 * starts the window through OpenMainWindow with that file and the prompter. click, pick and
 * showPage then drive controls by object name. The free helpers build settings text, choose input
 * types and channels, and flush pending layout requests.
 */
#include "tests/ui/window_under_test.h"

#include "ui/start_up.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace pravik::testing {

// The box is pushed before onBox runs, so the hook sees it as boxes.back() and can read earlier
// boxes too. Each scripted answer is used once, from the front; an empty queue returns the
// caller's defaultButton.
Operator::Answer ScriptedPrompter::message(QWidget*, const QString& text, Operator::Buttons buttons,
                                           Operator::Icon icon, Operator::Answer defaultButton)
{
    boxes.push_back({text, buttons, icon, defaultButton});
    if (onBox)
        onBox(boxes.back());
    if (answers.empty())
        return defaultButton;
    const Operator::Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

void ScriptedPrompter::notice(QWidget*, const QString& caption, const QString& text)
{
    // A notice has nothing to answer. It is recorded as an Ok box with a Warning icon, and its own
    // caption replaces the default one.
    boxes.push_back({text, Operator::Buttons::Ok, Operator::Icon::Warning, Operator::Answer::Ok, caption});
    if (onBox)
        onBox(boxes.back());
}

QString ScriptedPrompter::openFileName(QWidget*, const FileDialogRequest& request)
{
    openRequests.push_back(request);
    // The same openName is returned for every request; the request is only recorded, never
    // checked.
    return openName;
}

QString ScriptedPrompter::saveFileName(QWidget*, const FileDialogRequest& request)
{
    saveRequests.push_back(request);
    return saveName;
}

Prompter::PendingEdits ScriptedPrompter::pendingEdits(QWidget*, const QString& text, const QString& caption)
{
    // sendCaption is stored before onBox runs so that a hook can inspect it. With
    // pendingEditsAnswers empty the answer is Stay.
    boxes.push_back({text, Operator::Buttons::OkCancel, Operator::Icon::Question, Operator::Answer::Cancel});
    sendCaption = caption;
    if (onBox)
        onBox(boxes.back());
    if (pendingEditsAnswers.empty())
        return PendingEdits::Stay;
    const PendingEdits answer = pendingEditsAnswers.front();
    pendingEditsAnswers.pop_front();
    return answer;
}

QStringList ScriptedPrompter::texts() const
{
    QStringList all;
    for (const Box& box : boxes)
        all << box.text;
    return all;
}

WindowUnderTest::WindowUnderTest(const QStringList& arguments, const QString* settings)
{
    // The file is written only when settings text is given; if it cannot be opened, the window
    // starts as on a fresh installation.
    if (settings) {
        QFile file(settingsPath());
        if (file.open(QIODevice::WriteOnly))
            file.write(settings->toUtf8());
    }
    m_panel = OpenMainWindow(arguments, SettingsFile(settingsPath()), m_prompter);
}

WindowUnderTest::~WindowUnderTest()
{
    // A test that did not close the window leaves no settings behind anyway;
    // the temporary folder goes with it.
    if (m_panel->isVisible())
        m_panel->hide();
}

QString WindowUnderTest::settingsText() const
{
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WindowUnderTest::showPage(const char* name)
{
    find<QTabWidget>("ustawienia")->setCurrentWidget(find<QWidget>(name));
}

void WindowUnderTest::click(const char* name)
{
    QWidget* control = find<QWidget>(name);
    QTabWidget* pages = find<QTabWidget>("ustawienia");
    // The page holding the control is brought to the front first, because a control on a hidden
    // page would not receive the simulated click.
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isAncestorOf(control))
            pages->setCurrentIndex(i);
    // A check box or radio button takes clicks on its box and caption only;
    // its middle may lie beyond a short caption.
    const bool box = qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control);
    // QPoint() clicks the centre; for boxes the click lands 6 pixels from the left edge, level
    // with the middle.
    QTest::mouseClick(control, Qt::LeftButton, {}, box ? QPoint(6, control->height() / 2) : QPoint());
}

void WindowUnderTest::pick(const char* list, int index)
{
    QComboBox* box = find<QComboBox>(list);
    box->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which is the user-only signal; emitting it
    // runs the handlers as a real choice would.
    emit box->activated(index);
}

void WindowUnderTest::close()
{
    click("Zamknij");
}

void PickType(WindowUnderTest& w, const char* type)
{
    // findText matches the whole text exactly. On a miss the ASSERT reports the type and leaves
    // this helper without picking anything.
    const int index = w.find<QComboBox>("TypWejscia")->findText(QLatin1String(type));
    ASSERT_GE(index, 0) << type;
    w.pick("TypWejscia", index);
}

void ShowChannel(WindowUnderTest& w, int channel)
{
    w.find<QSpinBox>("NrKanalu")->setValue(channel);
}

QString Settings(std::initializer_list<std::pair<const char*, int>> keys)
{
    QString text = QStringLiteral("[Ustawienia]\n");
    // Each key becomes one line, e.g. {{"Port", 3}} gives "[Ustawienia]\nPort=3\n".
    for (const auto& [key, value] : keys)
        text += QStringLiteral("%1=%2\n").arg(QLatin1String(key)).arg(value);
    return text;
}

void SettleLayouts()
{
    // Handling one layout request can post another for a parent, so the posted requests are
    // flushed four times.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

}  // namespace pravik::testing
