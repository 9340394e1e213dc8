// pravik-sim's command line: a bad one ends the program with status 2 and a
// message before anything is published; a good one publishes COMn in the
// ports folder it was given, or in the default folder, made on first use.
#include "tests/support/wire_peer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pravik::testing;

namespace {

// Its defaults describe a run that never finished, so a test expecting status 2 fails on a hung
// program instead of waiting for it.
struct SimRun {
    int exitCode = -1;  // -1: crashed, or still running after 10 s
    QString err;
};

// Runs the program to its end, keeping only its standard error; standard output is never read.
// After 10 s it is killed and a default SimRun comes back. A crash also gives -1, but keeps
// whatever reached standard error.
SimRun RunSim(const QStringList& args,
              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(SimProgram(), args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        // Waiting after kill lets the child end before the QProcess goes out of scope.
        p.waitForFinished();
        return {};
    }
    // After a crash exitCode() means nothing, so -1 is returned.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

TEST(SimCommandLine, BadCommandLinesExitWithTwoAndPublishNothing)
{
    PortsFolder ports;
    const QString dir = ports.path();
    // The missing folder lies two levels below the private one, so a program that made folders on
    // demand would leave dir/no behind, which the last checks look for.
    const QString missing = dir + QStringLiteral("/no/such/folder");
    // Each list breaks one rule: a COM number of 0 or 1000, a name not of the COMn form, an option
    // without its value or given twice, an address of 0 or 248, a kind of 22, an empty value, an
    // unknown option, a stray argument, a --set without a value, over 16 bits or for an unknown
    // register, and a ports folder that is missing or empty.
    for (const QStringList& args : {
             QStringList{QStringLiteral("--port"), QStringLiteral("COM0")},
             QStringList{QStringLiteral("--port"), QStringLiteral("COM1000")},
             QStringList{QStringLiteral("--port"), QStringLiteral("ttyS0")},
             QStringList{QStringLiteral("--port")},
             QStringList{QStringLiteral("--port"), QStringLiteral("COM3"), QStringLiteral("--port"),
                         QStringLiteral("COM4")},
             QStringList{QStringLiteral("--address"), QStringLiteral("0")},
             QStringList{QStringLiteral("--address"), QStringLiteral("248")},
             QStringList{QStringLiteral("--kind"), QStringLiteral("22")},
             QStringList{QStringLiteral("--speed"), QString()},
             QStringList{QStringLiteral("--bogus")},
             QStringList{QStringLiteral("extra")},
             QStringList{QStringLiteral("--set"), QStringLiteral("0x43")},
             QStringList{QStringLiteral("--set"), QStringLiteral("0x43=65536")},
             QStringList{QStringLiteral("--set"), QStringLiteral("0x2000=1")},  // no such register
             QStringList{QStringLiteral("--request-log"), QString()},
             QStringList{QStringLiteral("--ports-dir"), missing},
             QStringList{QStringLiteral("--ports-dir"), QString()},
         }) {
        // A folder given twice would be refused as such, so the private one
        // comes through the environment here.
        const SimRun r = RunSim(args);
        // The joined arguments are printed so a failure shows which case broke.
        EXPECT_EQ(r.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("pravik-sim: "))) << r.err.toStdString();
    }
    // None of the runs may have published anything: no link in the private folder, and no folder
    // made along the missing path.
    EXPECT_TRUE(QDir(dir).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/no")));

    // A folder named in the environment must exist as well.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without --ports-dir the folder comes from PRAVIK_PORTS_DIR; the message must name both the
    // folder and the variable, and end in a newline.
    env.insert(QStringLiteral("PRAVIK_PORTS_DIR"), missing);
    const SimRun r = RunSim({}, env);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(
        r.err,
        QStringLiteral("pravik-sim: the ports folder %1 ($PRAVIK_PORTS_DIR) does not exist\n").arg(missing));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/no")));
}

TEST(SimCommandLine, BadBusDevicesExitWithTwoAndPublishNothing)
{
    PortsFolder ports;
    const auto device = [](const char* text) {
        return QStringList{QStringLiteral("--device"), QString::fromLatin1(text)};
    };
    // Refused: a bus address of 0 or 248, a value with one field, a second field of 22, malformed
    // later fields, and --device together with --address, --serial or --bootloader.
    for (const QStringList& args : {
             device("0:19"),
             device("248:19"),
             device("3"),
             device("3:22"),
             device("3:19:x"),
             device("3:19::123"),
             device("3:19:::boom"),
             device("3:19:3.34:12345678:drop=x"),
             device("3:19:3.34:12345678:bad-crc:more"),
             device("3:19") + QStringList{QStringLiteral("--address"), QStringLiteral("4")},
             device("3:19") + QStringList{QStringLiteral("--serial"), QStringLiteral("1:2")},
             device("3:19") + QStringList{QStringLiteral("--bootloader")},
         }) {
        const SimRun r = RunSim(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("pravik-sim: "))) << r.err.toStdString();
    }
    // As with the command-line cases, the folder stays empty.
    EXPECT_TRUE(QDir(ports.path()).isEmpty());
}

TEST(SimCommandLine, TheDefaultPortsFolderIsMadeAndThePortNameNormalised)
{
    // With PRAVIK_PORTS_DIR and XDG_CONFIG_HOME removed, the fresh HOME is the only source of the
    // default folder, which does not exist yet.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PRAVIK_PORTS_DIR"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("HOME"), home.path());
    QProcess sim;
    sim.setProcessEnvironment(env);
    sim.start(SimProgram(), {QStringLiteral("--port"), QStringLiteral("com009")});
    // Waits for the first whole line, at most 10 s per wait; it stops early if the program exits
    // or stays silent.
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    // The programs' configuration folder, where the settings are too.
    const QString link = home.path() + QStringLiteral("/.config/Pravik/ports/COM9");
    // "com009" must come out as COM9, and the first line must name the full link path, which shows
    // the folders under .config were made.
    EXPECT_TRUE(QString::fromLocal8Bit(sim.readLine()).startsWith(QStringLiteral("pravik-sim: ") + link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // terminate sends SIGTERM; the program must end with status 0 and remove its link.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

}  // namespace
