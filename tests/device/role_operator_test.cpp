// An operator assembled from role objects: each call of a task reaches the
// object that holds its role, and a role not given shows nothing.
#include "device/role_operator.h"
#include "device/task_report.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace pravik;

namespace {

// One log for every role, so the order across roles shows.
struct Log {
    // Each call adds one line that begins with the name of the role object that got it, so one
    // list shows both which object each call reached and the order of calls across all roles.
    QStringList lines;
};

// It always answers Yes, whatever buttons, icon or default it is given. A Yes from the operator
// therefore proves the question reached this object and did not fall back to the default.
struct Messages : MessageView {
    explicit Messages(Log& into) : log(into) {}
    void showError(const QString& text) override { log.lines << QStringLiteral("messages: error ") + text; }
    Answer ask(const QString& text, Buttons, Icon, Answer) override
    {
        log.lines << QStringLiteral("messages: ask ") + text;
        return Answer::Yes;
    }
    Log& log;
};

struct Tasks : TaskView {
    explicit Tasks(Log& into) : log(into) {}
    void setTaskPanel(const QString& text) override { log.lines << QStringLiteral("tasks: task ") + text; }
    void setStatePanel(const QString& text) override { log.lines << QStringLiteral("tasks: state ") + text; }
    // The text is dropped and the line is fixed, so the last-line check below does not depend on
    // how the task's wording comes out.
    void taskEnded(const QString&) override { log.lines << QStringLiteral("tasks: ended"); }
    Log& log;
};

struct Page : DeviceView {
    explicit Page(Log& into) : log(into) {}
    void showChannelCount(int count) override { log.lines << QStringLiteral("page: channels %1").arg(count); }
    Log& log;
};

struct Window : WindowView {
    explicit Window(Log& into) : log(into) {}
    void setCommandsEnabled(bool enabled) override
    {
        log.lines << (enabled ? QStringLiteral("window: commands on")
                              : QStringLiteral("window: commands off"));
    }
    Log& log;
};

}  // namespace

TEST(RoleOperator, EachCallReachesTheObjectHoldingItsRole)
{
    Log log;
    Messages messages(log);
    Tasks tasks(log);
    Page page(log);
    Window window(log);
    // Two of the six slots are null, so those roles stay unassigned. The four logging objects fill
    // the others.
    RoleOperator op({&messages, nullptr, &tasks, &window, &page, nullptr});

    ReportTask(op, tkClockSync, tsRunning);
    op.setCommandsEnabled(false);
    op.showChannelCount(5);
    ShowError(op, eiUnknownDevice);
    EXPECT_EQ(op.ask(QStringLiteral("Go on?"), Operator::Buttons::YesNo, Operator::Icon::Question,
                     Operator::Answer::No),
              Operator::Answer::Yes);
    ReportTask(op, tkClockSync, tsDone);

    // There are seven lines at the least: task and state for the running report, then commands,
    // channels, error, question, and the ended line. The done report may add panel lines of its
    // own, so only a lower bound holds.
    ASSERT_GE(log.lines.size(), 7);
    EXPECT_TRUE(log.lines.front().startsWith(QStringLiteral("tasks: task ")));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("window: commands off")));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("page: channels 5")));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("messages: error Unknown device")));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("messages: ask Go on?")));
    // Whatever panel lines the done report writes, taskEnded comes after them.
    EXPECT_EQ(log.lines.back(), QStringLiteral("tasks: ended"));
}

TEST(RoleOperator, WithoutItsRolesACallShowsNothingAndAQuestionTakesItsDefault)
{
    // A window's progress dialog comes after the window: until then the
    // progress calls go nowhere.
    RoleOperator op;
    // No role objects are given, so each of these calls must do nothing rather than crash.
    op.setProgressLabel(QStringLiteral("Reading"));
    op.setProgressVisible(true);
    op.processEvents();
    op.clearDeviceInfo();
    op.applyEditor();
    ShowError(op, eiUnknownDevice);
    EXPECT_EQ(op.ask(QStringLiteral("Go on?"), Operator::Buttons::YesNo, Operator::Icon::Question,
                     Operator::Answer::No),
              Operator::Answer::No);
    EXPECT_FALSE(op.dialogShown());
    // The operator keeps the dialog flag itself, so it changes even with no window to show it.
    op.progressShown(true);
    EXPECT_TRUE(op.dialogShown());
}
