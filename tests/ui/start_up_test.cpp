// Start and end of the program: the update switches of the command line,
// the settings file read at start and written at exit, and the single
// running copy.
#include "tests/support/wire_peer.h"
#include "tests/ui/window_under_test.h"

#include "ui/start_up.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace pravik;
using namespace pravik::testing;

namespace {

// One command line and what the window must show after starting with it; kind is also the index
// expected in the kind list, since the list's current index is compared with it.
struct SwitchCase {
    QStringList arguments;
    int mode;
    int kind;  // the selected kind (domyslnyTyp is 4)
    bool kindListEnabled;
    bool updateButtonEnabled;
    bool devicePageInFront;
};

// Every case opens a fresh window over the same settings, whose default kind is 4, so a case that
// still shows kind 4 proves its arguments fixed no kind. For example, "UPDATE7" gives mode 8 and
// kind 7 with the kind list locked, while "update0" and "update22" leave kind 4 and the update
// button off. "/fu" counts only as the first argument: after "foo" the window starts as if no
// switch were given.
TEST(StartUp, CommandLineFormsDecideModeKindAndFrontPage)
{
    const QString settings = Settings({{"domyslnyTyp", 4}});
    const SwitchCase cases[] = {
        {{QStringLiteral("UPDATE7")}, 8, 7, false, true, true},
        {{QStringLiteral("update0")}, 0, 4, true, false, false},
        {{QStringLiteral("update22")}, 0, 4, true, false, false},
        {{QStringLiteral("aktualizuj01")}, 0, 4, true, false, false},
        {{QStringLiteral("/fu")}, 255, 4, true, true, true},
        {{QStringLiteral("foo"), QStringLiteral("/fu")}, 0, 4, true, false, false},
        {{QStringLiteral("aktualizuj")}, 1, 0, false, true, true},
    };
    for (const SwitchCase& c : cases) {
        // All cases run in one test, so each failure is labelled with the arguments that produced
        // it.
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        WindowUnderTest w(c.arguments, &settings);
        EXPECT_EQ(w.panel().updateMode(), c.mode);
        EXPECT_EQ(w.panel().image().kind(), c.kind);
        EXPECT_EQ(w.find<QComboBox>("cbTypUrzadzenia")->currentIndex(), c.kind);
        EXPECT_EQ(w.find<QComboBox>("cbTypUrzadzenia")->isEnabled(), c.kindListEnabled);
        EXPECT_EQ(w.find<QPushButton>("Bootloaduj")->isEnabled(), c.updateButtonEnabled);
        // The front page of the settings tabs is "Informacje" for the cases that enable updating
        // and "KonfWe" for the others.
        const QWidget* front = w.find<QTabWidget>("ustawienia")->currentWidget();
        EXPECT_EQ(front->objectName(),
                  c.devicePageInFront ? QStringLiteral("Informacje") : QStringLiteral("KonfWe"));
    }
}

// The window gets no settings here, only the switch; closing it writes the settings file, where
// the kind from "aktualizuj5" must appear as the default kind.
TEST(StartUp, KindFixedByASwitchIsRememberedAtExit)
{
    WindowUnderTest w({QStringLiteral("aktualizuj5")});
    w.close();
    EXPECT_TRUE(w.settingsText().contains(QStringLiteral("domyslnyTyp=5")));
}

TEST(StartUp, FreshInstallationStartsWithDefaultsAndWritesTheFileAtExit)
{
    // COM1 and COM2 are there; port 1 wins.
    PortsFolder ports;
    // The links only have to exist as port entries in the ports folder; /dev/null gives them a
    // target that exists.
    QFile::link(QStringLiteral("/dev/null"), ports.link(1));
    QFile::link(QStringLiteral("/dev/null"), ports.link(2));
    WindowUnderTest w;
    EXPECT_EQ(w.find<QComboBox>("JezykPravik")->currentIndex(), 0);
    EXPECT_EQ(w.find<QComboBox>("JezykYXP")->currentIndex(), 0);
    EXPECT_EQ(w.panel().image().kind(), 0);
    EXPECT_EQ(w.find<QComboBox>("portRS")->currentText(), QStringLiteral("COM1"));
    EXPECT_EQ(w.find<QComboBox>("Transmisja")->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(w.find<QSpinBox>("adresMB")->value(), 0);
    EXPECT_TRUE(w.panel().windowTitle().startsWith(QStringLiteral("Pravik  ")));
    EXPECT_TRUE(w.find<QLabel>("ApplVer")->text().startsWith(QStringLiteral("v ")));

    // Starting writes nothing: the settings file must first appear when the window closes.
    EXPECT_FALSE(QFile::exists(w.settingsPath()));
    w.close();
    EXPECT_FALSE(w.panel().isVisible());
    const QString written = w.settingsText();
    // predkoscRS=3 is the index of the shown 9600 entry in the speed list, not a speed.
    for (const char* line : {"numerRS=1", "predkoscRS=3", "adresMB=0", "jezyk=0", "domyslnyTyp=0"})
        EXPECT_TRUE(written.contains(QLatin1String(line))) << line << " in " << written.toStdString();
}

// Every stored value is past its range: language and kind fall back to 0, the missing port 9 gives
// way to the first linked port, address 500 is held at 199, and speed index 12 leaves the speed
// list with no selection.
TEST(StartUp, SettingsOutsideTheirRangesAreShownSafely)
{
    PortsFolder ports;
    QFile::link(QStringLiteral("/dev/null"), ports.link(1));
    QFile::link(QStringLiteral("/dev/null"), ports.link(3));
    const QString settings = Settings(
        {{"jezyk", 261}, {"domyslnyTyp", 256}, {"numerRS", 9}, {"predkoscRS", 12}, {"adresMB", 500}});
    WindowUnderTest w({}, &settings);
    EXPECT_EQ(w.find<QComboBox>("JezykPravik")->currentIndex(), 0);
    EXPECT_EQ(w.panel().image().kind(), 0);
    EXPECT_EQ(w.find<QComboBox>("portRS")->currentText(), QStringLiteral("COM1"));
    EXPECT_EQ(w.find<QComboBox>("Transmisja")->currentIndex(), -1);
    EXPECT_EQ(w.find<QSpinBox>("adresMB")->value(), 199);
    // A task meanwhile goes at 9600 bit/s.
    EXPECT_EQ(w.panel().linkTarget().speed, 9600);

    // Once the options page is in front, the speed list shows the 9600 a task already uses.
    w.showPage("OpcjeInter");
    EXPECT_EQ(w.find<QComboBox>("Transmisja")->currentText(), QStringLiteral("9600"));
}

TEST(StartUp, EmptySpeedListIsWrittenAsNineThousandSixHundred)
{
    // Index -1 leaves the speed list empty; at close that empty selection must be stored as index
    // 3, the 9600 entry.
    const QString settings = Settings({{"predkoscRS", -1}});
    WindowUnderTest w({}, &settings);
    ASSERT_EQ(w.find<QComboBox>("Transmisja")->currentIndex(), -1);
    w.close();
    EXPECT_TRUE(w.settingsText().contains(QStringLiteral("predkoscRS=3")));
}

TEST(StartUp, UnwritableSettingsFileIsReportedAndTheProgramStillCloses)
{
    QTemporaryDir dir;
    // The settings file's folder is a plain file: nobody, root included, can
    // create the file there.
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath(QStringLiteral("not-a-folder/Pravik.ini"));

    ScriptedPrompter prompter;
    // The window is opened straight through OpenMainWindow with a scripted prompter, so the write
    // error is caught in prompter.texts() instead of shown in a box.
    std::unique_ptr<TPanel> panel = OpenMainWindow({}, SettingsFile(path), prompter);
    // Clicking the close button makes the program write its settings; the single message must name
    // the path, and the window must still hide.
    panel->findChild<QPushButton*>(QStringLiteral("Zamknij"))->click();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Unable to write to ") + path});
    EXPECT_FALSE(panel->isVisible());
}

TEST(StartUp, SecondCopyEndsSilently)
{
    QTemporaryDir runtime;
    // Qt warns on standard error about a runtime folder open to others, which would spoil the
    // empty-output checks below.
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets both copies run without a display, and the shared runtime and
    // config folders give them the same lock while keeping them away from the user's own files.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QTemporaryDir config;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(PRAVIK_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted(5000));
    // The first copy holds its lock once a file shows up in the runtime folder.
    QDir folder(runtime.path());
    // Up to 500 waits of 10 ms, about five seconds; waitForFinished serves as a pause that also
    // ends early if the first copy exits, which the state check after it catches.
    for (int i = 0; i < 500 && folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
         ++i)
        first.waitForFinished(10);
    ASSERT_EQ(first.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(PRAVIK_PROGRAM), {});
    // The second copy must end by itself within ten seconds, with code 0 and no output at all, and
    // leave the first copy running.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(second.readAllStandardError().isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running);

    // The first copy is ended by force and reaped before its QProcess goes out of scope.
    first.kill();
    first.waitForFinished(5000);
}

TEST(StartUp, TraceFileThatCannotBeWrittenEndsTheProgramWithItsReason)
{
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QTemporaryDir config;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    // Two ways the --trace switch fails, a folder as its target and no file name after it; each
    // must end the program with code 2 and exactly the given line on standard error.
    const struct {
        QStringList arguments;
        QString error;
    } cases[] = {
        {{QStringLiteral("update7"), QStringLiteral("--trace"), config.path()},
         QStringLiteral("Pravik: cannot write the trace to %1: it is a folder\n").arg(config.path())},
        {{QStringLiteral("update7"), QStringLiteral("--trace")},
         QStringLiteral("Pravik: --trace takes a file name\n")},
    };
    for (const auto& c : cases) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(PRAVIK_PROGRAM), c.arguments);
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 2);
        EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardError()), c.error);
    }
}

}  // namespace
