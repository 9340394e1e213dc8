// Device commands end to end: the real register link over a pseudo-terminal
// to the virtual device, which logs every request it hears, and to pymodbus
// as an independent peer. What went on the wire is checked from the device's
// side of the line. The rules of each command are tested in-process in
// device_operations_test.cpp; these are the cases that need the real line.
#include "device/device_operations.h"
#include "device/modbus.h"
#include "device/register_link.h"
#include "tests/device/configuration_round_trip.h"
#include "tests/support/in_order.h"
#include "tests/support/printers.h"
#include "tests/support/request_log.h"
#include "tests/support/scripted_operator.h"
#include "tests/support/wire_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

using namespace pravik;
using namespace pravik::testing;

namespace {

constexpr int Port = 11;
constexpr int Speed = 115200;

class DeviceOps : public ::testing::Test {
  protected:
    PortsFolder m_ports;
    QTemporaryDir m_logDir;
    ScriptedOperator m_op;
    ConfigImage m_image;
    RegisterLink m_link{m_op};
    DeviceOperations m_ops{m_image, m_link, m_op};
    std::unique_ptr<SimPeer> m_sim;
    LinkTarget m_target{Port, Speed, 0};

    QString logPath() const { return m_logDir.filePath(QStringLiteral("requests.log")); }

    void startSim(QStringList args, int speed = Speed)
    {
        m_sim.reset();
        QFile::remove(logPath());
        m_seen = 0;
        args << QStringLiteral("--speed") << QString::number(speed) << QStringLiteral("--request-log")
             << logPath();
        m_sim = std::make_unique<SimPeer>(m_ports, Port, args);
        ASSERT_TRUE(m_sim->ready());
    }
    // For the operations that expect the task to have opened the link.
    void openLink()
    {
        m_link.OpenLink(Port, Speed);
        ASSERT_TRUE(m_link.isOpen()) << m_op.errors.join(QLatin1Char('|')).toStdString();
    }
    // Every request the device heard since the last call.
    QStringList requests()
    {
        QFile file(logPath());
        QStringList lines;
        if (file.open(QIODevice::ReadOnly))
            lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList fresh = lines.mid(m_seen);
        m_seen = int(lines.size());
        return fresh;
    }
    void forgetRequests() { requests(); }

    QStringList args(std::initializer_list<const char*> list)
    {
        QStringList out;
        for (const char* a : list)
            out << QString::fromLatin1(a);
        return out;
    }

  private:
    int m_seen = 0;
};

// ---- Identification ------------------------------------------------------

TEST_F(DeviceOps, IdentifyAdoptsTheDevicesKindAndFillsThePage)
{
    startSim(args({"--kind", "19", "--version", "3.34", "--build", "1", "--serial", "00AB:0CD", "--memory",
                   "1000", "--used", "900", "--remaining", "7200", "--usb", "0x120A"}));
    m_image.SelectKind(0);
    openLink();
    ASSERT_TRUE(m_ops.Identify(0, IdentifyMode::Adopt)) << m_op.errors.join(QLatin1Char('|')).toStdString();

    // Address 0 goes out as 255, every register in the order identification reads them.
    EXPECT_EQ(requests(), IdentificationReads(255, true));
    EXPECT_EQ(m_image.kind(), 19);
    EXPECT_EQ(m_image.features(), FeaturesOf({0x0334, 1}));
    EXPECT_EQ(m_image.channelCount(), 8);
    const Identification& id = m_ops.identification();
    EXPECT_EQ(id.code, 0x251);
    EXPECT_EQ(id.serial1, 0x00AB);
    EXPECT_EQ(id.serial2, 0x0CD);
    EXPECT_EQ(m_op.events,
              (QStringList{"page: cleared", "task: Device identification", "state: ...",
                           "offered:  not exist", "kind selected: 19", "kind list: 19", "offered:  not exist",
                           "usb: 120a", "version: 3.34  ( b.1, USB v2.2.0A ) serial: 00AB P 0CD",
                           "capability: erase on", "language list: drop-down", "channels: 8", "memory: 1000",
                           "figures: gauge 90 state 1 remaining 7200"}));
    EXPECT_TRUE(m_op.errors.isEmpty());
}

// ---- Read and write ------------------------------------------------------

TEST_F(DeviceOps, ReadAndWriteRoundTripForRepresentativeKinds)
{
    const struct {
        const char* kind;
        const char* version;  // none: the virtual device's default firmware for the kind
        const char* build;
    } cases[] = {
        {"6", "3.34", "1"},    // current inputs, outputs, four-digit times
        {"7", "3.10", "990"},  // resistance thermometers, outputs, three-digit times
        {"2", nullptr, "1"},   // fixed layout, no outputs
        {"19", "3.34", "1"},   // millivolt/RTD/thermocouple with every feature
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("kind ") + c.kind);
        startSim(c.version ? args({"--kind", c.kind, "--version", c.version, "--build", c.build})
                           : args({"--kind", c.kind}));
        m_image = ConfigImage();
        m_op.clearRecord();
        ASSERT_TRUE(m_ops.readDeviceTask(m_target)) << m_op.errors.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(m_image.kind(), std::stoi(c.kind));
        EditCarriedFields(m_image);
        ASSERT_TRUE(m_ops.writeDeviceTask(m_target)) << m_op.errors.join(QLatin1Char('|')).toStdString();

        ConfigImage back;
        ScriptedOperator op2;
        RegisterLink link2(op2);
        DeviceOperations ops2(back, link2, op2);
        ASSERT_TRUE(ops2.readDeviceTask(m_target)) << op2.errors.join(QLatin1Char('|')).toStdString();
        ExpectSameConfiguration(m_image, back);
        EXPECT_TRUE(m_op.errors.isEmpty());
    }
}

TEST_F(DeviceOps, AFailedTransferShowsOneMessageEndsInErrorAndClosesTheLink)
{
    startSim(args({"--kind", "19", "--exception", "0x32:2"}));
    m_image.SelectKind(19);
    EXPECT_FALSE(m_ops.readDeviceTask(m_target));
    EXPECT_EQ(m_op.errors, QStringList{"Device error: Modbus exception (02h - Illegal register address)"});
    EXPECT_EQ(requests().last(), Read(255, 0x32, 1));
    EXPECT_EQ(m_op.statePanel, "ERROR");
    EXPECT_FALSE(m_link.isOpen());
    const QStringList tail = m_op.events.mid(m_op.events.indexOf("error: " + m_op.errors.first()));
    EXPECT_EQ(tail, (QStringList{"error: " + m_op.errors.first(), "editor: input type",
                                 "task: Device registers reading", "state: ERROR", "dialog: hidden",
                                 "capability: read on"}));
}

TEST_F(DeviceOps, APortThatVanishesEndsTheTaskAtOnceAndTheNextTaskWorks)
{
    // The device dies as its adapter would be pulled: at its first request
    // heard, at the first register write, at the first poll of an erase. The
    // line is paced, so an answer may still be on its way.
    const struct {
        const char* task;
        const char* killAt;  // a line of the device's own log
    } cases[] = {{"read", "<- ff 03 00 21"}, {"write", "<- ff 10 "}, {"erase", "<- ff 06 ff ff 40 00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        m_target.speed = 4800;
        startSim(args({"--kind", "19", "--in-menu", "--log", "--pace"}), m_target.speed);
        const QString line = m_sim->linePath();
        m_image.SelectKind(19);
        m_op.clearRecord();
        m_sim->killWhenOutputHolds(QString::fromLatin1(c.killAt));
        const std::string task = c.task;
        m_op.answers = {Operator::Answer::Yes, Operator::Answer::Ok};
        const bool ok = task == "read"    ? m_ops.readDeviceTask(m_target).isDone()
                        : task == "write" ? m_ops.writeDeviceTask(m_target).isDone()
                                          : m_ops.eraseMemoryTask(m_target).isDone();
        ASSERT_TRUE(m_sim->killed());
        const auto sinceKill = std::chrono::steady_clock::now() - m_sim->killTime();
        EXPECT_FALSE(ok);
        // Well within one time-out of the link and its retries.
        EXPECT_LT(sinceKill, std::chrono::milliseconds(RegisterLink::Timeout * RegisterLink::Retries));
        EXPECT_EQ(
            m_op.errors,
            QStringList{QStringLiteral("Communication error: Device not responding (COM%1: "
                                       "%2: the port failed: the device was disconnected)\r\n\r\n"
                                       "Serial port: COM%1 (%3)\r\nBaud rate: 4800 b/sec.\r\n"
                                       "Address: 0\r\n\r\nCheck that the adapter is still plugged in and "
                                       "its cable connected; the next task opens the port afresh.")
                            .arg(Port)
                            .arg(line, line)});
        EXPECT_EQ(m_op.statePanel, "ERROR");
        EXPECT_GT(m_op.events.lastIndexOf("dialog: hidden"),
                  m_op.events.indexOf("error: " + m_op.errors.value(0)));
        EXPECT_FALSE(m_link.isOpen());

        // The port is back: the next task works with the same link.
        m_target.speed = Speed;
        startSim(args({"--kind", "19"}));
        m_op.clearRecord();
        EXPECT_TRUE(m_ops.readDeviceTask(m_target)) << m_op.errors.join(QLatin1Char('|')).toStdString();
    }
}

// ---- Memory erase and bootloader entry -----------------------------------

TEST_F(DeviceOps, EraseRunsToTheEndOnTheDevice)
{
    startSim(args({"--kind", "19", "--in-menu", "--log"}));
    m_image.SelectKind(19);
    m_op.answers = {Operator::Answer::Yes, Operator::Answer::Ok};
    ASSERT_TRUE(m_ops.eraseMemoryTask(m_target)) << m_op.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_op.statePanel, "DONE");
    EXPECT_EQ(m_op.progressValue, 100);
    EXPECT_TRUE(m_sim->output().contains(QStringLiteral("** erase done"))) << m_sim->output().toStdString();
    EXPECT_EQ(requests().last(), Read(255, 0xFFFF, 1));
    EXPECT_FALSE(m_link.isOpen());
}

TEST_F(DeviceOps, BootloaderEntryReachesTheDeviceWithItsSerialNumber)
{
    startSim(args({"--kind", "19", "--serial", "0A0B:0C0D", "--log"}));
    m_image.SelectKind(19);
    openLink();
    ASSERT_TRUE(m_ops.Identify(0, IdentifyMode::Verify));
    forgetRequests();
    EXPECT_EQ(m_ops.writeServiceKey(0, BootloaderKey), LinkOk);
    EXPECT_EQ(m_ops.writeServiceCommand(0, BootloaderCommand), LinkOk);
    EXPECT_EQ(requests(), (QStringList{WriteMany(255, 0xFFFD, {0x4D36, 0x9696, 0x8000}),
                                       WriteMany(255, 0xFFFD, {0x0A0B, 0x0C0D, 0x0200})}));
    m_link.CloseLink();
    EXPECT_TRUE(m_sim->output().contains(QStringLiteral("** bootloader entry")))
        << m_sim->output().toStdString();
}

// ---- Against an independent server ---------------------------------------

TEST(PymodbusDeviceOps, CommandsGoOutAsModbusFramesAnIndependentServerTakes)
{
    if (!HavePymodbus())
        GTEST_SKIP() << "socat or Debian's python3-pymodbus is missing";
    PortsFolder ports;
    // Register r holds r + 89: register 33 holds 0x7A, kind 0's identification
    // byte, on firmware 0.81 build 130; writes are allowed (register 35 is
    // not 0) and kept.
    PymodbusPeer server(ports, Port, 19200, 89);
    ASSERT_TRUE(server.ready());
    ScriptedOperator op;
    ConfigImage image;
    image.SelectKind(5);
    RegisterLink link(op);
    DeviceOperations ops(image, link, op);
    const LinkTarget target{Port, 19200, 0};

    ASSERT_TRUE(ops.readDeviceTask(target)) << op.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(image.kind(), 0);
    EditCarriedFields(image);
    ASSERT_TRUE(ops.writeDeviceTask(target)) << op.errors.join(QLatin1Char('|')).toStdString();
    ConfigImage back;
    back.SelectKind(5);  // switched to kind 0 by the read, as the first image was
    DeviceOperations reader(back, link, op);
    ASSERT_TRUE(reader.readDeviceTask(target)) << op.errors.join(QLatin1Char('|')).toStdString();
    ExpectSameConfiguration(image, back);

    ops.setClock([] { return QDateTime(QDate(2027, 3, 4), QTime(5, 6, 7)); });
    op.answers = {Operator::Answer::Yes};
    ASSERT_TRUE(ops.clockSyncTask(target)) << op.errors.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ops.lockWriteTask(target)) << op.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(ops.lockWriteTask(target));
    EXPECT_TRUE(op.errors.last().startsWith(QLatin1String("Write to registers is locked !")));

    // The frames in order, requests only: address 0 goes out as 255,
    // function 16 for blocks, 6 for single registers.
    const QString wire = server.log();
    const QStringList frames = {
        QStringLiteral("ff 03 00 21 00 01"),                             // identification byte
        QStringLiteral("ff 10 00 30 00 "),                               // a configuration block
        QStringLiteral("ff 10 00 19 00 03 06 07 eb 00 03 00 04"),        // date
        QStringLiteral("ff 06 00 1f 00 02"),                             // clock command
        QStringLiteral("ff 10 00 1c 00 04 08 00 05 00 06 00 07 00 01"),  // time
        QStringLiteral("ff 06 00 23 00 00"),                             // lock
    };
    EXPECT_TRUE(ContainsInOrder(wire, frames));
}

}  // namespace
