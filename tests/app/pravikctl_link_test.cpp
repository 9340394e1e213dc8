// pravikctl on a line that misbehaves: a device that vanishes mid-command,
// answers that arrive damaged, and the slave address as the command line
// takes it. What reaches standard error is the program's messages only.
#include "tests/app/pravikctl_process.h"
#include "tests/support/printers.h"
#include "tests/support/wire_peer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace pravik::testing;

namespace {

constexpr int Port = 13;

QStringList Args(const QString& speed, const QStringList& rest)
{
    return QStringList{QStringLiteral("--port"), QStringLiteral("COM%1").arg(Port), QStringLiteral("--speed"),
                       speed} +
           rest;
}

TEST(PravikctlLink, ADeviceThatVanishesEndsTheCommandWithTheCause)
{
    PortsFolder ports;
    SimPeer sim(ports, Port,
                {QStringLiteral("--speed"), QStringLiteral("4800"), QStringLiteral("--pace"),
                 QStringLiteral("--log")});
    ASSERT_TRUE(sim.ready());
    QProcess tool;
    tool.start(QStringLiteral(PRAVIKCTL_PROGRAM), Args(QStringLiteral("4800"), {QStringLiteral("read")}));
    ASSERT_TRUE(tool.waitForStarted(5000));
    // Pulled as soon as the device has heard the first request.
    ASSERT_TRUE(sim.waitForOutput(QStringLiteral("<- ")));
    sim.kill();
    ASSERT_TRUE(tool.waitForFinished(10000));
    const auto sinceKill = std::chrono::steady_clock::now() - sim.killTime();
    EXPECT_LT(sinceKill, std::chrono::seconds(3));  // one second per attempt, four attempts at most
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_EQ(
        QString::fromLocal8Bit(tool.readAllStandardError()),
        QStringLiteral("Communication error: Device not responding (COM%1: %2: the port failed: "
                       "the device was disconnected)\n\nSerial port: COM%1 (%3)\nBaud rate: 4800 b/sec.\n"
                       "Address: 0\n\nCheck that the adapter is still plugged in and its cable "
                       "connected; the next task opens the port afresh.\n")
            .arg(Port)
            .arg(sim.linePath(), sim.linePath()));
}

TEST(PravikctlLink, DamagedAnswersShowOnlyTheProgramsMessage)
{
    PortsFolder ports;
    SimPeer sim(ports, Port,
                {QStringLiteral("--speed"), QStringLiteral("115200"), QStringLiteral("--bad-crc")});
    ASSERT_TRUE(sim.ready());
    // At the device's own address: address 0 adds what it means on a bus.
    const Outcome r =
        RunPravikctl(Args(QStringLiteral("115200"),
                          {QStringLiteral("--address"), QStringLiteral("1"), QStringLiteral("identify")}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("Device error: Transmission error\n"));
}

TEST(PravikctlLink, AddressZeroGoesOutAs255AndAbove199IsRefused)
{
    PortsFolder ports;
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("requests.log"));
    SimPeer sim(ports, Port,
                {QStringLiteral("--speed"), QStringLiteral("115200"), QStringLiteral("--address"),
                 QStringLiteral("199"), QStringLiteral("--request-log"), log});
    ASSERT_TRUE(sim.ready());
    // The first request heard since the last look.
    qsizetype seen = 0;
    const auto firstRequest = [&log, &seen] {
        QFile file(log);
        QStringList lines;
        if (file.open(QIODevice::ReadOnly))
            lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList fresh = lines.mid(seen, 1);
        seen = lines.size();
        return fresh;
    };
    const struct {
        const char* address;
        int exitCode;
        QStringList heard;
    } cases[] = {
        {"199", 0, {QStringLiteral("199 3 0021 1")}},
        {"0", 0, {QStringLiteral("255 3 0021 1")}},
        {"200", 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const Outcome r = RunPravikctl(
            Args(QStringLiteral("115200"),
                 {QStringLiteral("--address"), QString::fromLatin1(c.address), QStringLiteral("identify")}));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_EQ(firstRequest(), c.heard);
    }
}

TEST(PravikctlLink, ALinkOfThePortsFolderThatLeadsNowhereNamesItsTarget)
{
    // The adapter the link was made for is unplugged: the message names the
    // device the link wants (a relative target from the link's folder), and
    // leaves out another program holding a port that is not there.
    PortsFolder ports;
    const QString target = ports.path() + QStringLiteral("/ttyUSB-gone");
    ASSERT_EQ(::symlink("ttyUSB-gone", ports.link(Port).toLocal8Bit().constData()), 0);
    const Outcome r = RunPravikctl(Args(QStringLiteral("9600"), {QStringLiteral("identify")}));
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QStringList lines = r.err.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 8) << r.err.toStdString();
    EXPECT_EQ(
        lines.mid(0, 6),
        (QStringList{
            QStringLiteral("Cannot open COM port %1 (%2: the device does not exist)")
                .arg(Port)
                .arg(ports.link(Port)),
            QString(), QStringLiteral("Serial port: COM%1 (%2)").arg(Port).arg(ports.link(Port)),
            QStringLiteral("Baud rate: 9600 b/sec."), QString(),
            QStringLiteral("The link %1 leads to %2, which does not exist.").arg(ports.link(Port), target)}))
        << r.err.toStdString();
    EXPECT_TRUE(
        r.err.endsWith(QStringLiteral("\nCheck that the adapter is plugged in and that this is its port.\n")))
        << r.err.toStdString();
}

}  // namespace
