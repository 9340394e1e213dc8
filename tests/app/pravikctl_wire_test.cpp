// pravikctl as a script would run it, against the virtual device.
#include "tests/app/pravikctl_process.h"
#include "tests/support/wire_peer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

using namespace pravik::testing;

namespace {

// COM number of the virtual device and of every run; the open-failure test derives the expected
// device path from it, so Port 12 gives /dev/ttyS11.
constexpr int Port = 12;

// Each test gets its own ports folder, a log directory and at most one virtual device; the device
// logs every request it hears to requests.log, which the two counters below read.
class Pravikctl : public ::testing::Test {
  protected:
    // Declared before m_sim, so members are destroyed in reverse order: the device goes first,
    // while the folder and log directory still exist.
    PortsFolder m_ports;
    QTemporaryDir m_logDir;
    // Stays null until startSim; a test that never calls it runs with nothing behind the port.
    std::unique_ptr<SimPeer> m_sim;

    QString logPath() const { return m_logDir.filePath(QStringLiteral("requests.log")); }

    // The caller's arguments get the speed 115200 (the same speed run passes) and the request log
    // path appended.
    void startSim(const QStringList& args)
    {
        m_sim =
            std::make_unique<SimPeer>(m_ports, Port,
                                      args + QStringList{QStringLiteral("--speed"), QStringLiteral("115200"),
                                                         QStringLiteral("--request-log"), logPath()});
        // A fatal assertion here returns only from startSim; the calling test goes on, and its own
        // checks then fail.
        ASSERT_TRUE(m_sim->ready());
    }
    // Every run gets --port COM12 and --speed 115200 first, then the test's own arguments;
    // outputFile is handed to RunPravikctl unchanged.
    Outcome run(const QStringList& args, const QString& outputFile = QString())
    {
        return RunPravikctl(QStringList{QStringLiteral("--port"), QStringLiteral("COM%1").arg(Port),
                                        QStringLiteral("--speed"), QStringLiteral("115200")} +
                                args,
                            outputFile);
    }
    // Writes the device heard: function 6 or 16.
    int writesHeard()
    {
        QFile file(logPath());
        // No log file, because no device was started or nothing was heard, counts as no writes.
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        // MultilineOption makes ^ match at each line start; a line such as "3 16 ..." counts,
        // while "3 160 ..." does not, because a space must follow the function code. Being static,
        // the pattern is compiled once.
        static const QRegularExpression Write(QStringLiteral("^\\d+ (6|16) "),
                                              QRegularExpression::MultilineOption);
        return int(QString::fromLatin1(file.readAll()).count(Write));
    }
    int requestsHeard()
    {
        QFile file(logPath());
        // One request per newline; a last line without its newline is not counted.
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }
};

TEST_F(Pravikctl, IdentifyPrintsTheDevicePage)
{
    // The page below is derived from these values: 172800 s / 86400 = 2 gives "2 days", 1000 used
    // of 1000 kB gives "100 % used", and serial BEEF:123 prints as "BEEF P 123".
    startSim({QStringLiteral("--kind"), QStringLiteral("7"), QStringLiteral("--version"),
              QStringLiteral("3.10"), QStringLiteral("--build"), QStringLiteral("990"),
              QStringLiteral("--serial"), QStringLiteral("BEEF:123"), QStringLiteral("--memory"),
              QStringLiteral("1000"), QStringLiteral("--used"), QStringLiteral("1000"),
              QStringLiteral("--remaining"), QStringLiteral("172800")});
    const Outcome r = run({QStringLiteral("identify")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // Each line only has to appear somewhere in stdout; their order is not checked.
    for (const char* line :
         {"Device kind:       7  Data Logger  RTD + 2·ER\n", "Channels:          8\n",
          "Serial number:     BEEF P 123\n", "Firmware:          3.10  ( b.990, USB v1.1.05 )\n",
          "Memory:            1000 kB, 100 % used\n", "Recording:         Logging stopped\n",
          "Remaining time:    2 days\n", "Features:          0x0017\n"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(line))) << line << "\n" << r.out.toStdString();
}

TEST_F(Pravikctl, ReadPrintsTheConfiguration)
{
    startSim({QStringLiteral("--kind"), QStringLiteral("2"), QStringLiteral("--version"),
              QStringLiteral("2.10"), QStringLiteral("--build"), QStringLiteral("970")});
    // Kind 2 must list channels only up to 5 and no outputs, so both absent headings are checked.
    const Outcome r = run({QStringLiteral("--address"), QStringLiteral("1"), QStringLiteral("read")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Device kind 2: ")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Channel 5\n  input type:            0-30 V\n")));
    EXPECT_FALSE(r.out.contains(QStringLiteral("Output 1")));
    EXPECT_FALSE(r.out.contains(QStringLiteral("Channel 6")));
}

TEST_F(Pravikctl, QuestionsNeedYesAndFailuresExitNonZero)
{
    startSim({QStringLiteral("--kind"), QStringLiteral("19"), QStringLiteral("--in-menu")});
    // Without --yes the question counts as No: nothing reaches the device.
    Outcome r = run({QStringLiteral("--kind"), QStringLiteral("19"), QStringLiteral("clock")});
    // A question answered No ends the run with exit 1, and the question and the answer are both
    // echoed on stderr.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Do you want to execute synchronization ?\n-> No")));
    EXPECT_EQ(writesHeard(), 0);

    // The same device with --yes: erase goes through and its closing message ends stderr.
    r = run(
        {QStringLiteral("--kind"), QStringLiteral("19"), QStringLiteral("--yes"), QStringLiteral("erase")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(
        r.err.endsWith(QStringLiteral("Device memory erased.\nAfter automatic restart\ndevice will be ready "
                                      "to work.\n")));

    // The device is of another kind: the program's message with what the
    // device is and what was expected, exit 1, before any question is asked
    // (even with --yes) and with nothing written.
    const int writesBefore = writesHeard();
    // The erase above already wrote, so the count is compared against this baseline rather than
    // zero.
    for (const char* command : {"clock", "lock", "erase"}) {
        SCOPED_TRACE(command);
        r = run({QStringLiteral("--kind"), QStringLiteral("6"), QStringLiteral("--no-backup"),
                 QString::fromLatin1(command)});
        EXPECT_EQ(r.exitCode, 1);
        // The whole of stderr must equal this text, so a question, a prompt answer or any extra
        // line printed before the kind check would fail it.
        EXPECT_EQ(r.err,
                  QStringLiteral("Unknown device\n\nCOM%1, address 0: Data Logger mV,RTD,TC + 2·ER (19); "
                                 "expected Data Logger I + 2·ER (6); nothing was written to the device.\n")
                      .arg(Port));
        EXPECT_EQ(writesHeard(), writesBefore);
    }

    // Order matters: the device keeps its lock between runs, so the first lock prints DONE on
    // stdout and the second is refused with exit 1.
    r = run({QStringLiteral("--kind"), QStringLiteral("19"), QStringLiteral("lock")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Locking write to device registers: DONE\n"));
    r = run({QStringLiteral("--kind"), QStringLiteral("19"), QStringLiteral("lock")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Write to registers is locked !\n")));
}

TEST_F(Pravikctl, BadCommandLinesExitWithTwoBeforeTouchingThePort)
{
    // A device is started only so that any request reaching it would be logged; requestsHeard must
    // still be zero at the end.
    startSim({});
    const QString com = QStringLiteral("COM%1").arg(Port);
    const QString r = QStringLiteral("read");
    const QString i = QStringLiteral("identify");
    // These cases call RunPravikctl directly, not run, so each supplies its own --port. They cover
    // an odd speed, out-of-range or empty values, an unknown command, a missing or extra argument,
    // a repeated or unknown option, a value on a flag, --port without a value and port numbers 0,
    // -3 and 1000.
    for (const QStringList& args : {
             QStringList{QStringLiteral("--port"), com, QStringLiteral("--speed"), QStringLiteral("9601"), r},
             QStringList{QStringLiteral("--port"), com, QStringLiteral("--address"), QStringLiteral("200"),
                         r},
             QStringList{QStringLiteral("--port"), com, QStringLiteral("--address"), QString(), r},
             QStringList{QStringLiteral("--port"), com, QStringLiteral("--kind"), QStringLiteral("22"), r},
             QStringList{QStringLiteral("--port"), com, QStringLiteral("--kind"), QStringLiteral("-1"), r},
             QStringList{QStringLiteral("--port"), com, QStringLiteral("erase")},
             QStringList{QStringLiteral("--port"), com, QStringLiteral("format")},
             QStringList{QStringLiteral("--port"), com},
             QStringList{QStringLiteral("--port"), com, r, QStringLiteral("extra")},
             QStringList{QStringLiteral("--port"), com, QStringLiteral("--out"), QString(), r},
             QStringList{QStringLiteral("--port"), com, QStringLiteral("--port"), com, i},
             QStringList{QStringLiteral("--port"), com, QStringLiteral("--bogus"), i},
             QStringList{QStringLiteral("--port"), com, QStringLiteral("--yes=1"), i},
             QStringList{i, QStringLiteral("--port")},
             QStringList{QStringLiteral("--port"), QStringLiteral("COM0"), i},
             QStringList{QStringLiteral("--port"), QStringLiteral("-3"), i},
             QStringList{QStringLiteral("--port"), QStringLiteral("COM1000"), i},
         }) {
        const Outcome o = RunPravikctl(args);
        // Exit 2, a "pravikctl: " prefix on stderr and nothing on stdout hold for every bad line.
        EXPECT_EQ(o.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(o.err.startsWith(QStringLiteral("pravikctl: "))) << o.err.toStdString();
        EXPECT_TRUE(o.out.isEmpty()) << o.out.toStdString();
    }
    EXPECT_EQ(requestsHeard(), 0);
}

TEST_F(Pravikctl, ReadShowsOutOfRangeValuesAndControlCharactersSafely)
{
    // Channel 1: decimal point 32, filter 0xFFFF (the low byte is kept), and
    // the name ESC "[2J", CR, LF, BEL and spaces.
    startSim({QStringLiteral("--set"), QStringLiteral("67=32"), QStringLiteral("--set"),
              QStringLiteral("0x44=0xFFFF"), QStringLiteral("--set"), QStringLiteral("0x47=0x1B5B"),
              QStringLiteral("--set"), QStringLiteral("0x48=0x324A"), QStringLiteral("--set"),
              QStringLiteral("0x49=0x0D0A"), QStringLiteral("--set"), QStringLiteral("0x4A=0x0720"),
              QStringLiteral("--set"), QStringLiteral("0x4B=0x2020")});
    const Outcome r = run({QStringLiteral("read")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The name's control characters come out as \x1B, \r, \n and \a escapes, and values outside
    // their range print as "?" followed by the raw number in parentheses.
    for (const char* line : {"  name:                  \"\\x1B[2J\\r\\n\\a  \"\n",
                             "  display range:         ? (0) .. ? (1000)\n",
                             "  decimals:              ? (32)\n", "  filter:                ? (255)\n"})
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(line))) << line << "\n" << r.out.toStdString();
    // Besides newline, no control character of any kind may reach stdout.
    for (const QChar c : r.out)
        EXPECT_TRUE(c == u'\n' || c.category() != QChar::Other_Control) << int(c.unicode());
}

TEST_F(Pravikctl, OutputThatCannotBeWrittenFailsTheCommand)
{
    startSim({});
    for (const char* command : {"identify", "read"}) {
        // Every write to /dev/full fails with ENOSPC, so both commands must exit 1 with that
        // system error text.
        const Outcome r = run({QString::fromLatin1(command)}, QStringLiteral("/dev/full"));
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_EQ(r.err, QStringLiteral("pravikctl: cannot write the output: No space left on device\n"));
    }
}

TEST_F(Pravikctl, APortThatDoesNotOpenIsReported)
{
    // No device was started, so opening COM12 fails.
    const Outcome r = run({QStringLiteral("identify")});
    EXPECT_EQ(r.exitCode, 1);
    // The message names the port by its number alone, without the COM prefix.
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Cannot open COM port %1 (").arg(Port)))
        << r.err.toStdString();
    // The port, as the fixed rule maps it without a link, and the speed.
    EXPECT_TRUE(
        r.err.contains(QStringLiteral(")\n\nSerial port: COM%1 (/dev/ttyS%2)\nBaud rate: 115200 b/sec.")
                           .arg(Port)
                           .arg(Port - 1)))
        << r.err.toStdString();
}

// A port the user may not open, as a user who is not in its group meets it:
// a pseudo-terminal given to the dialout group, opened as nobody. The
// message names the group and the command that gives access.
TEST(PortPermission, APortOfAnotherGroupNamesTheGroupAndTheCommand)
{
    const group* dialout = ::getgrnam("dialout");
    // Handing the device to dialout and switching to nobody both need root, and the group has to
    // exist; otherwise the test is skipped.
    if (::geteuid() != 0 || !dialout)
        GTEST_SKIP() << "needs root to hand a device to the dialout group and to run as nobody";
    // posix_openpt, grantpt and unlockpt make a pseudo-terminal whose other end exists at the path
    // ptsname returns.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString device = QString::fromLocal8Bit(::ptsname(master));
    // Owner root, group dialout, mode 0660: only root and members of dialout may open it, and
    // nobody is neither.
    ASSERT_EQ(::chown(device.toLocal8Bit().constData(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(device.toLocal8Bit().constData(), 0660), 0);
    QTemporaryDir ports;
    // QTemporaryDir is private to its owner; these flags let the child, running as nobody, list
    // the folder and reach COM9 inside it.
    QFile::setPermissions(ports.path(), QFileDevice::Permissions(0x7755));
    ASSERT_TRUE(QFile::link(device, ports.filePath(QStringLiteral("COM9"))));

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PRAVIK_PORTS_DIR"), ports.path());
    env.insert(QStringLiteral("HOME"), ports.path());
    p.setProcessEnvironment(env);
    // Runs in the child before the program starts. Supplementary groups and the gid are dropped
    // before the uid, because once setuid has made the process nobody, it may no longer change its
    // groups. A failure exits 99, which the exit-code check below rejects.
    p.setChildProcessModifier([] {
        constexpr uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(99);
    });
    p.start(QStringLiteral(PRAVIKCTL_PROGRAM),
            {QStringLiteral("--port"), QStringLiteral("COM9"), QStringLiteral("identify")});
    // The master end stays open until the child is done, so the device exists for the whole run.
    ASSERT_TRUE(p.waitForFinished(30000));
    ::close(master);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    // The port is named by the device its link leads to, as the port list
    // shows it.
    EXPECT_TRUE(err.startsWith(QStringLiteral("Cannot open COM port 9 (%1: no permission to open the device)")
                                   .arg(QFileInfo(ports.filePath(QStringLiteral("COM9"))).symLinkTarget())))
        << err.toStdString();
    // The advice names the group that owns the device and the command that gives access to it.
    EXPECT_TRUE(
        err.contains(QStringLiteral("The device belongs to group dialout: add yourself with \"sudo usermod "
                                    "-aG dialout $USER\", then log in again.")))
        << err.toStdString();
}

}  // namespace
