// pravikctl scan against buses of virtual devices.
#include "tests/app/pravikctl_process.h"
#include "tests/support/wire_peer.h"

#include <QProcess>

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
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("collision: COM%1 115200 bit/s: several devices answer address 255").arg(Port)))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("collision: COM%1 115200 bit/s address 9: ").arg(Port)))
        << r.out.toStdString();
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
    EXPECT_TRUE(r.out.contains(QStringLiteral("No device found."))) << r.out.toStdString();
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
