// pravikctl scan against buses of virtual devices.
#include "tests/app/pravikctl_process.h"
#include "tests/support/wire_peer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace pravik::testing;

namespace {

constexpr int Port = 21;

QStringList Bus(const QStringList& devices, const QString& speed = QStringLiteral("115200"))
{
    QStringList args{QStringLiteral("--speed"), speed};
    for (const QString& d : devices)
        args << QStringLiteral("--device") << d;
    return args;
}

Outcome Scan(const QStringList& args)
{
    return RunPravikctl(
        QStringList{QStringLiteral("scan"), QStringLiteral("--port"), QStringLiteral("COM%1").arg(Port)} +
        args);
}

TEST(PravikctlScan, FindsEveryDeviceOfABusAndReportsCollisionsAndSharedSerials)
{
    PortsFolder ports;
    // 9 is taken twice; 12 carries the serial number of 17.
    SimPeer bus(ports, Port, Bus({"3:19", "17:7:3.10:BEEF0123", "40:2", "9:19", "9:7", "12:19::BEEF0123"}));
    ASSERT_TRUE(bus.ready());
    const Outcome r = Scan({"--speed", "115200", "--addresses", "1-12,17,40"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString found = QStringLiteral("found: COM%1 115200 bit/s address ").arg(Port);
    EXPECT_TRUE(r.out.contains(found + "3: kind 19  ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(found + "17: kind 7  Data Logger  RTD + 2·ER, firmware 3.10 build 1, "
                                       "serial number BEEF P 123, 8 channels"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(found + "40: kind 2  ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(found + "12: kind 19  ")) << r.out.toStdString();
    EXPECT_EQ(r.out.count(QStringLiteral("found: ")), 4) << r.out.toStdString();
    // Several devices on one line is what a bus is: a note, not a collision.
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("note: COM%1 115200 bit/s: several devices on this line").arg(Port)))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("collision: COM%1 115200 bit/s address 9: ").arg(Port)))
        << r.out.toStdString();
    EXPECT_EQ(r.out.count(QStringLiteral("collision: ")), 2)
        << r.out.toStdString();  // live and in the summary
    EXPECT_TRUE(r.out.contains(QStringLiteral("same serial number BEEF P 123: COM%1 115200 bit/s address 12, "
                                              "COM%1 115200 bit/s address 17")
                                   .arg(Port)))
        << r.out.toStdString();
}

TEST(PravikctlScan, FirstStopsAtALoneDeviceAndAllSpeedsFindIt)
{
    PortsFolder ports;
    SimPeer bus(ports, Port, Bus({"57:19:3.34:00010002"}, QStringLiteral("57600")));
    ASSERT_TRUE(bus.ready());
    // A lone device answers 255 at its speed: nothing else is asked.
    const Outcome first = Scan({"--speeds", "all", "--first", "--timeout", "40"});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out.count(QStringLiteral("found: ")), 1) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("found: COM%1 57600 bit/s address 255").arg(Port)))
        << first.out.toStdString();
    // Without --first the walk tells its own address.
    const Outcome all = Scan({"--speeds", "all", "--addresses", "55-58", "--timeout", "40"});
    EXPECT_EQ(all.exitCode, 0) << all.err.toStdString();
    EXPECT_EQ(all.out.count(QStringLiteral("found: ")), 1) << all.out.toStdString();
    EXPECT_TRUE(all.out.contains(QStringLiteral("found: COM%1 57600 bit/s address 57: kind 19").arg(Port)))
        << all.out.toStdString();
    EXPECT_TRUE(all.out.contains(QStringLiteral("0001 P 002"))) << all.out.toStdString();
}

TEST(PravikctlScan, NothingOnTheLineExitsOne)
{
    PortsFolder ports;
    // The existing single-device command line, answering nothing.
    SimPeer sim(ports, Port, {"--speed", "9600", "--no-answer"});
    ASSERT_TRUE(sim.ready());
    const Outcome r = Scan({"--speed", "9600", "--addresses", "1-3", "--timeout", "30"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // What was tried, and what to try next.
    EXPECT_TRUE(
        r.out.endsWith(QStringLiteral("No device found.\n"
                                      "Tried: COM%1 at 9600 bit/s, addresses 1-3, time-out 30 ms a "
                                      "request.\n"
                                      "Next: --speeds all to try every line speed, or a longer time-out "
                                      "such as --timeout 500.\n")
                           .arg(Port)))
        << r.out.toStdString();
    // Every speed tried already, each at its own time-out: a longer one is
    // what is left.
    const Outcome all = Scan({"--speeds", "all", "--addresses", "1-3,7,9-10"});
    EXPECT_EQ(all.exitCode, 1) << all.err.toStdString();
    EXPECT_TRUE(
        all.out.endsWith(QStringLiteral("No device found.\n"
                                        "Tried: COM%1 at 1200,2400,4800,9600,19200,38400,57600,115200 "
                                        "bit/s, addresses 1-3,7,9-10, time-out 52-217 ms a request.\n"
                                        "Next: a longer time-out such as --timeout 868, and a look at the "
                                        "wiring and the devices' power.\n")
                             .arg(Port)))
        << all.out.toStdString();
}

// How the scan tells a device from silence, noise and a shared address:
// each case has a device that answers in one of the ways that must still
// count as someone there, or a silence that must end the speed.
TEST(PravikctlScanAnswers, DamagedExceptionAndSilentAnswersAreTakenForWhatTheyAre)
{
    const struct {
        const char* what;
        QStringList bus;
        QStringList scan;
        QStringList found;  // the found lines' "address N: ..." parts
        int collisions;
        int heard;  // requests the device at 115200 heard; -1: not counted
    } cases[] = {
        // A lone device whose first answer is damaged: the probe is asked
        // again and finds it as the lone device it is.
        {"damaged once, lone", {"--device", "5:19:::bad-crc=1"}, {"--first"}, {"address 255 (any"}, 0, -1},
        // Device 9 damages its first three answers: the two to the probe
        // (collided anyway) and the first to its own address, which asked
        // again answers clean. Noise, not a shared address.
        {"damaged once at its address",
         {"--device", "3:19", "--device", "9:19:::bad-crc=3"},
         {"--addresses", "1-10"},
         {"address 3: kind 19", "address 9: kind 19"},
         0,
         -1},
        // A device that answers its identification only with an exception
        // is someone there, though it does not identify itself.
        {"exception only",
         {"--device", "7:19", "--exception", "33:2"},
         {"--addresses", "5-9"},
         {"address 7: a device that does not identify itself"},
         0,
         -1},
        // Silence on both probes ends the speed: the two probes are all the
        // device hears, so its own address is never asked.
        {"silent probes", {"--device", "2:19:::drop=2"}, {"--addresses", "1-3"}, {}, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PortsFolder ports;
        QTemporaryDir work;
        const QString log = work.filePath(QStringLiteral("requests.log"));
        SimPeer bus(ports, Port, QStringList{"--speed", "115200", "--request-log", log} + c.bus);
        ASSERT_TRUE(bus.ready());
        const Outcome r = Scan(QStringList{"--speed", "115200", "--timeout", "200"} + c.scan);
        EXPECT_EQ(r.exitCode, c.found.isEmpty() ? 1 : 0) << r.err.toStdString();
        EXPECT_EQ(r.out.count(QStringLiteral("found: ")), c.found.size()) << r.out.toStdString();
        for (const QString& found : c.found)
            EXPECT_TRUE(r.out.contains(QStringLiteral("found: COM%1 115200 bit/s %2").arg(Port).arg(found)))
                << r.out.toStdString();
        EXPECT_EQ(r.out.count(QStringLiteral("collision: ")), c.collisions) << r.out.toStdString();
        if (c.heard >= 0) {
            // The device logs a request as it hears it; it may be behind
            // the scan on a busy machine, so the count is taken once it has
            // heard as many as it should.
            QFile file(log);
            QStringList heard;
            for (int i = 0; i < 500 && heard.size() < c.heard; ++i) {
                QThread::msleep(20);
                if (file.open(QIODevice::ReadOnly)) {
                    heard = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                    file.close();
                }
            }
            EXPECT_EQ(heard.join(QLatin1Char('|')).toStdString(),
                      QStringList(qsizetype(c.heard), QStringLiteral("255 3 0021 1"))
                          .join(QLatin1Char('|'))
                          .toStdString())
                << r.out.toStdString();
        }
    }
}

// --first over several ports: the first device found on any port ends the
// scan of every other.
TEST(PravikctlScanAnswers, FirstStopsEveryPort)
{
    PortsFolder ports;
    SimPeer lone(ports, Port, Bus({"1:19"}));
    // The other bus's devices lie far along its walk: reached only when
    // nothing stops it.
    SimPeer far(ports, Port + 1, Bus({"120:19", "121:7"}));
    ASSERT_TRUE(lone.ready());
    ASSERT_TRUE(far.ready());
    const Outcome r = RunPravikctl({"scan", "--port", QStringLiteral("COM%1,COM%2").arg(Port).arg(Port + 1),
                                    "--speed", "115200", "--timeout", "100", "--first"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(QStringLiteral("found: ")), 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("found: COM%1 115200 bit/s address 255").arg(Port)))
        << r.out.toStdString();
}

TEST(PravikctlScan, CtrlCStopsAtOnceWithWhatWasFound)
{
    PortsFolder ports;
    SimPeer bus(ports, Port, Bus({"2:19", "3:7"}, QStringLiteral("115200")));
    ASSERT_TRUE(bus.ready());
    QProcess p;
    p.start(QStringLiteral(PRAVIKCTL_PROGRAM),
            {"scan", "--port", QStringLiteral("COM%1").arg(Port), "--speed", "115200", "--addresses", "2-199",
             "--timeout", "300"});
    ASSERT_TRUE(p.waitForStarted());
    // Both devices found; the walk then waits on each empty address.
    QString out;
    while (out.count(QStringLiteral("found: ")) < 2 && p.waitForReadyRead(20000))
        out += QString::fromLocal8Bit(p.readAllStandardOutput());
    ASSERT_EQ(out.count(QStringLiteral("found: ")), 2) << out.toStdString();
    const auto sent = std::chrono::steady_clock::now();
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(5000));
    const auto took = std::chrono::steady_clock::now() - sent;
    out += QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // 100 ms, with room for a loaded machine to deliver the signal.
    EXPECT_LT(took, std::chrono::milliseconds(600));
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("scan stopped")));
    EXPECT_TRUE(out.contains(QStringLiteral("\nPort "))) << out.toStdString();
}

TEST(PravikctlScan, APortThatVanishesEndsTheScanWithTheErrorAndWhatWasFound)
{
    PortsFolder ports;
    SimPeer bus(ports, Port, Bus({"1:19"}, QStringLiteral("115200")));
    ASSERT_TRUE(bus.ready());
    QProcess p;
    p.start(QStringLiteral(PRAVIKCTL_PROGRAM),
            {"scan", "--port", QStringLiteral("COM%1").arg(Port), "--speed", "115200", "--timeout", "500"});
    ASSERT_TRUE(p.waitForStarted());
    QString out;
    while (!out.contains(QStringLiteral("found: ")) && p.waitForReadyRead(20000))
        out += QString::fromLocal8Bit(p.readAllStandardOutput());
    bus.kill();
    ASSERT_TRUE(p.waitForFinished(10000));
    out += QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(err.contains(QStringLiteral("the port failed"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QLatin1Char('\r'))) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\nPort "))) << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("found: ")), 1) << out.toStdString();
}

TEST(PravikctlScan, BadCommandLinesAreRefusedBeforeAnyPortIsOpened)
{
    const std::vector<QStringList> cases{
        {"--addresses", "0"}, {"--addresses", "200"},  {"--addresses", "5-3"}, {"--addresses", "1-x"},
        {"--addresses", ""},  {"--addresses", "1--3"}, {"--timeout", "0"},     {"--timeout", "fast"},
        {"--speeds", "9601"}, {"--speeds", "al"},      {"--port", "COM7,bad"}, {"--address", "3"},
    };
    for (const QStringList& args : cases) {
        const Outcome r = RunPravikctl(QStringList{"scan", "--port", "COM999"} + args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
    }
    EXPECT_EQ(RunPravikctl({"identify", "--first"}).exitCode, 2);
}

}  // namespace
