// Saving and loading configuration files through the buttons, with the file
// dialogs answered by a script.
#include "tests/ui/window_under_test.h"

#include "device/task_report.h"
#include "ui/start_up.h"
#include "ui/task_status.h"

#include <pravik/file_hand_over.h>
#include <pravik/single_instance.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>

using namespace pravik;
using namespace pravik::testing;

namespace {

TEST(FileCommands, SavedConfigurationLoadsBackThroughTheButtons)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("boiler.dlc"));
    WindowUnderTest w;
    w.pick("cbTypUrzadzenia", 6);
    w.find<QSpinBox>("Jasnosc")->setValue(35);
    w.find<QLineEdit>("NazwaKanalu")->setText(QStringLiteral("Boiler"));

    w.prompter().saveName = path;
    w.click("zapisPliku");
    ASSERT_EQ(w.prompter().saveRequests.size(), 1u);
    const FileDialogRequest& save = w.prompter().saveRequests[0];
    EXPECT_EQ(save.title, QStringLiteral("Save configuration to file..."));
    EXPECT_EQ(save.folder, QCoreApplication::applicationDirPath());
    EXPECT_EQ(save.filters, QStringList{QStringLiteral("Logger configuration file (*.dlc)")});
    EXPECT_EQ(save.defaultSuffix, QStringLiteral("dlc"));
    EXPECT_EQ(w.panel().statusPanel(1), QStringLiteral("Saving configuration to file"));
    EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
    EXPECT_TRUE(QFileInfo(path).size() > 20);

    // Another kind and other values meanwhile; the file brings kind 6 back
    // after the question.
    w.pick("cbTypUrzadzenia", 4);
    w.find<QSpinBox>("Jasnosc")->setValue(70);
    w.prompter().openName = path;
    w.prompter().answers = {Operator::Answer::Yes};
    w.click("odczytPliku");
    ASSERT_EQ(w.prompter().openRequests.size(), 1u);
    const FileDialogRequest& open = w.prompter().openRequests[0];
    EXPECT_EQ(open.title, QStringLiteral("Open configuration file..."));
    EXPECT_EQ(open.folder, QCoreApplication::applicationDirPath());
    EXPECT_EQ(open.filters, (QStringList{QStringLiteral("Logger configuration file (*.dlc)"),
                                         QStringLiteral("Logger configuration file (*.yxp)")}));
    EXPECT_EQ(w.prompter().texts(),
              QStringList{QStringLiteral(
                  "File contain data for different device type!\r\nDo you want to change the device type?")});
    EXPECT_EQ(w.panel().statusPanel(1), QStringLiteral("Reading configuration from file"));
    EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
    EXPECT_EQ(w.panel().image().kind(), 6);
    EXPECT_EQ(w.find<QComboBox>("cbTypUrzadzenia")->currentIndex(), 6);
    EXPECT_EQ(w.find<QSpinBox>("Jasnosc")->value(), 35);
    EXPECT_EQ(w.find<QLineEdit>("NazwaKanalu")->text(), QStringLiteral("Boiler"));
}

TEST(FileCommands, CancelledDialogsDoNothing)
{
    WindowUnderTest w;
    w.click("zapisPliku");
    w.click("odczytPliku");
    EXPECT_EQ(w.prompter().saveRequests.size(), 1u);
    EXPECT_EQ(w.prompter().openRequests.size(), 1u);
    EXPECT_TRUE(w.prompter().boxes.empty());
    EXPECT_EQ(w.panel().statusPanel(3), QString());
}

TEST(FileCommands, MissingFileIsReported)
{
    QTemporaryDir dir;
    WindowUnderTest w;
    w.prompter().openName = dir.filePath(QStringLiteral("gone.dlc"));
    w.click("odczytPliku");
    EXPECT_EQ(w.prompter().texts(),
              QStringList{QStringLiteral("File %1 not exists").arg(w.prompter().openName)});
    EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("ERROR"));
}

// The panels keep their texts when a task is repeated; the status bar's
// hint tells the time it ended and the file a save or load used.
TEST(FileCommands, TheStatusBarHintTellsWhenATaskEndedAndWhichFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("boiler.dlc"));
    WindowUnderTest w;
    QTime now(9, 15, 7);
    w.panel().taskStatus().setClock([&now] { return now; });
    auto* bar = w.find<QStatusBar>("Statusy");
    EXPECT_TRUE(bar->toolTip().isEmpty());

    w.prompter().saveName = path;
    w.click("zapisPliku");
    EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
    EXPECT_EQ(bar->toolTip(), QStringLiteral("Ended at 09:15:07\nFile: ") + QDir::toNativeSeparators(path));
    now = QTime(9, 15, 9);
    w.click("zapisPliku");
    EXPECT_EQ(w.panel().statusPanel(1), QStringLiteral("Saving configuration to file"));
    EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
    EXPECT_EQ(bar->toolTip(), QStringLiteral("Ended at 09:15:09\nFile: ") + QDir::toNativeSeparators(path));

    // A load that fails names its file as well; a device task has none.
    now = QTime(23, 0, 0);
    w.prompter().openName = dir.filePath(QStringLiteral("gone.dlc"));
    w.click("odczytPliku");
    EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("ERROR"));
    EXPECT_EQ(bar->toolTip(),
              QStringLiteral("Ended at 23:00:00\nFile: ") + QDir::toNativeSeparators(w.prompter().openName));
    ReportTask(w.panel().op(), tkClockSync, tsRunning);
    EXPECT_EQ(bar->toolTip(),
              QStringLiteral("Ended at 23:00:00\nFile: ") + QDir::toNativeSeparators(w.prompter().openName));
    ReportTask(w.panel().op(), tkClockSync, tsDone);
    EXPECT_EQ(bar->toolTip(), QStringLiteral("Ended at 23:00:00"));
}

// A register file of kind 6 saved through the window, for the tests that
// open it from outside.
QString SavedKindSixFile(const QTemporaryDir& dir)
{
    QString path = dir.filePath(QStringLiteral("boiler.dlc"));
    WindowUnderTest w;
    w.pick("cbTypUrzadzenia", 6);
    w.find<QLineEdit>("NazwaKanalu")->setText(QStringLiteral("Boiler"));
    w.prompter().saveName = path;
    w.click("zapisPliku");
    EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
    return path;
}

// `Pravik FILE.dlc` opens the file as "Read from file" does, relative names
// included; a missing file is reported as that command reports it.
TEST(FileCommands, FileOnTheCommandLineOpensAtStart)
{
    QTemporaryDir dir;
    const QString path = SavedKindSixFile(dir);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    struct Case {
        QString argument;
        QString error;
    };
    const Case cases[] = {
        {path, {}},
        {QStringLiteral("boiler.dlc"), {}},
        {QStringLiteral("gone.dlc"),
         QStringLiteral("File %1 not exists").arg(dir.filePath(QStringLiteral("gone.dlc")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        const QString settings = Settings({{"domyslnyTyp", 6}});
        WindowUnderTest w({c.argument}, &settings);
        EXPECT_EQ(w.panel().updateMode(), 0);
        EXPECT_EQ(w.panel().statusPanel(1), QStringLiteral("Reading configuration from file"));
        if (c.error.isEmpty()) {
            EXPECT_EQ(w.prompter().texts(), QStringList{});
            EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
            EXPECT_EQ(w.find<QLineEdit>("NazwaKanalu")->text(), QStringLiteral("Boiler"));
        } else {
            EXPECT_EQ(w.prompter().texts(), QStringList{c.error});
            EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("ERROR"));
        }
    }
    QDir::setCurrent(previous);
    // An update switch is no file, and neither is an option or a word that
    // names no file and no register file: those start the program plainly.
    EXPECT_EQ(FileArgument({QStringLiteral("/fu")}), QString());
    EXPECT_EQ(FileArgument({QStringLiteral("update0")}), QString());
    EXPECT_EQ(FileArgument({QStringLiteral("foo")}), QString());
    EXPECT_EQ(FileArgument({QStringLiteral("GONE.DLC")}), QStringLiteral("GONE.DLC"));
    EXPECT_EQ(FileArgument({QStringLiteral("-platform"), QStringLiteral("offscreen")}), QString());
    EXPECT_EQ(FileArgument({QStringLiteral("a.dlc"), QStringLiteral("b.dlc")}), QStringLiteral("a.dlc"));
}

// With a window running, a second start of the program with a file hands it
// over and ends; the running window opens it, whatever bytes its path holds
// and up to the longest path the system opens. A path the window cannot be
// given is said on the second start's standard error, with an exit status
// that is not 0. The lock and the socket are in a private runtime folder of
// this test.
TEST(FileCommands, FileGivenToASecondStartOpensInTheRunningWindowOrSaysWhyNot)
{
    QTemporaryDir dir;
    const QByteArray saved = [&] {
        QFile file(SavedKindSixFile(dir));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(saved.isEmpty());
    // Folders nested until the file's path is nearly as long as a path can be.
    QString deep = dir.path();
    while (QFile::encodeName(deep).size() < PATH_MAX - 300)
        deep += QStringLiteral("/") + QString(200, QLatin1Char('f'));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString longest =
        deep + QStringLiteral("/") +
        QString(PATH_MAX - 1 - int(QFile::encodeName(deep).size()) - 1 - 4, QLatin1Char('n')) +
        QStringLiteral(".dlc");
    ASSERT_EQ(QFile::encodeName(longest).size(), PATH_MAX - 1);
    for (const QString& copy : {dir.filePath(QStringLiteral("two\nlines.dlc")), longest}) {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(saved) == saved.size())
            << copy.toStdString();
    }

    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    ASSERT_TRUE(AcquireSingleInstance());
    WindowUnderTest w;
    const auto listener = ListenForHandedOverFiles(w.panel());

    struct Case {
        const char* name;
        QString argument;  // relative to dir
        bool opens;
    };
    const Case cases[] = {
        {"a plain name", QStringLiteral("boiler.dlc"), true},
        {"a line break in the name", QStringLiteral("two\nlines.dlc"), true},
        {"the longest path", QDir(dir.path()).relativeFilePath(longest), true},
        {"a path longer than the system opens",
         QDir(dir.path()).relativeFilePath(deep) + QStringLiteral("/") + QString(250, QLatin1Char('x')) +
             QStringLiteral(".dlc"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.pick("cbTypUrzadzenia", 0);
        ASSERT_EQ(w.panel().image().kind(), 0);
        w.prompter().answers = {Operator::Answer::Yes};  // take the file's kind
        const auto boxesBefore = w.prompter().boxes.size();

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(dir.path());
        second.start(QStringLiteral(PRAVIK_PROGRAM), {c.argument});
        ASSERT_TRUE(second.waitForStarted(10000));
        // The window takes the file in its event loop while the second start
        // waits for the answer.
        QElapsedTimer waited;
        waited.start();
        while ((second.state() != QProcess::NotRunning || (c.opens && w.panel().image().kind() != 6)) &&
               waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(second.state(), QProcess::NotRunning);
        const QString error = QString::fromLocal8Bit(second.readAllStandardError());
        if (c.opens) {
            EXPECT_EQ(second.exitCode(), 0);
            EXPECT_EQ(error, QString());
            EXPECT_EQ(w.panel().image().kind(), 6);
            EXPECT_EQ(w.panel().statusPanel(1), QStringLiteral("Reading configuration from file"));
            EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
            EXPECT_EQ(w.find<QLineEdit>("NazwaKanalu")->text(), QStringLiteral("Boiler"));
        } else {
            EXPECT_EQ(second.exitCode(), 1);
            EXPECT_TRUE(error.startsWith(QStringLiteral("Pravik: ") + dir.path())) << error.toStdString();
            EXPECT_TRUE(
                error.endsWith(QStringLiteral(" was not opened in the running window: the path is %1 bytes "
                                              "long; the system opens paths of up to %2 bytes\n")
                                   .arg(QFile::encodeName(dir.filePath(c.argument)).size())
                                   .arg(PATH_MAX - 1)))
                << error.toStdString();
            EXPECT_EQ(w.prompter().boxes.size(), boxesBefore);
            EXPECT_EQ(w.panel().image().kind(), 0);
        }
    }

    // The socket is for its owner only.
    const QFileInfo socket(QString::fromStdString(HandOverSocketPath()));
    EXPECT_EQ(socket.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                      QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions{});
}

}  // namespace
