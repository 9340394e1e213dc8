// The register link over a real pseudo-terminal, against the virtual device
// and against pymodbus as an independent peer.
#include "device/modbus.h"
#include "device/register_link.h"
#include "tests/support/in_order.h"
#include "tests/support/printers.h"
#include "tests/support/scripted_operator.h"
#include "tests/support/wire_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace pravik;
using namespace pravik::testing;

namespace {

constexpr int Port = 7;

class SimLink : public ::testing::Test {
  protected:
    PortsFolder m_ports;
    ScriptedOperator m_op;
    RegisterLink m_link{m_op};

    static constexpr int KeepRetries = -1;

    // Opens the link on a fresh virtual device; a short time-out unless the
    // test is about the one OpenLink sets (0), and the retries given unless
    // the test is about the ones OpenLink sets (KeepRetries).
    std::unique_ptr<SimPeer> startSim(const QStringList& args, int timeoutMs = 150, int retries = 3)
    {
        auto sim = std::make_unique<SimPeer>(m_ports, Port, args);
        EXPECT_TRUE(sim->ready());
        m_link.OpenLink(Port, 115200);
        EXPECT_TRUE(m_link.isOpen()) << m_op.errors.join(QLatin1Char('|')).toStdString();
        if (timeoutMs > 0)
            modbus::SetMBTimeouts(m_link.handle(), timeoutMs);
        if (timeoutMs > 0 && retries != KeepRetries)
            modbus::SetMBnoRetry(m_link.handle(), retries);
        return sim;
    }
    // How often the device's log shows `line` before `mark`, once it shows
    // `mark`: a later request or the first answer. The device handles
    // requests in order but may be behind the test on a busy machine, so
    // only a mark tells that it has heard everything before it.
    static int heardBefore(SimPeer& sim, const QString& line, const QString& mark)
    {
        if (!sim.waitForOutput(mark))
            return -1;
        const QString output = sim.output();
        return int(output.left(output.indexOf(mark)).count(line));
    }
};

TEST_F(SimLink, ReadsAndWritesOverOwnAddressAnd255)
{
    auto sim = startSim({QStringLiteral("--address"), QStringLiteral("17"), QStringLiteral("--kind"),
                         QStringLiteral("6"), QStringLiteral("--version"), QStringLiteral("3.01"),
                         QStringLiteral("--build"), QStringLiteral("980")});
    std::uint16_t id = 0;
    ASSERT_EQ(m_link.ReadRegisters(255, 33, 1, &id), LinkOk);
    EXPECT_EQ(id, 0x7A);
    std::uint16_t info[6] = {};
    ASSERT_EQ(m_link.ReadRegisters(17, 40, 6, info), LinkOk);
    EXPECT_EQ(info[0], 0x0301);
    EXPECT_EQ(info[1], 980);
    EXPECT_EQ(info[4], 8);

    const std::uint16_t block[4] = {0x00FF, 1, 9, 1};
    EXPECT_EQ(m_link.WriteRegisters(17, 48, 4, block), LinkOk);
    EXPECT_EQ(m_link.WriteRegister(255, 17, 1), LinkOk);
    EXPECT_EQ(m_link.WriteRegisters(255, 52, 1, block), LinkOk);
    std::uint16_t back[5] = {};
    ASSERT_EQ(m_link.ReadRegisters(255, 48, 5, back), LinkOk);
    EXPECT_EQ(std::vector<std::uint16_t>(back, back + 5), (std::vector<std::uint16_t>{0xFF, 1, 9, 1, 0xFF}));

    // A 16-register block at the top of a channel, and another slave's address is not answered.
    std::uint16_t channel[16] = {};
    EXPECT_EQ(m_link.ReadRegisters(17, 0xB0, 16, channel), LinkOk);
    EXPECT_EQ(m_link.ReadRegisters(18, 33, 1, &id), LinkNoResponse);
    EXPECT_TRUE(m_op.errors.isEmpty());
}

TEST_F(SimLink, ExceptionsCarryTheirCodeToTheMessage)
{
    auto sim = startSim({QStringLiteral("--exception"), QStringLiteral("0x30:8"), QStringLiteral("--kind"),
                         QStringLiteral("0"), QStringLiteral("--version"), QStringLiteral("1.20")});
    std::uint16_t w[14] = {};
    // Registers the device does not have: outputs on a kind without them,
    // the language register on old firmware.
    EXPECT_EQ(m_link.ReadRegisters(255, 0x100, 14, w), LinkException);
    EXPECT_EQ(modbus::getLastExceptionCode(m_link.handle()), 2);
    EXPECT_EQ(m_link.ReadRegisters(255, 0xFFF7, 1, w), LinkException);
    EXPECT_FALSE(m_link.CheckLinkResult(LinkException));
    EXPECT_EQ(m_link.WriteRegister(255, 48, 1), LinkException);
    EXPECT_EQ(modbus::getLastExceptionCode(m_link.handle()), 8);
    EXPECT_FALSE(m_link.CheckLinkResult(LinkException));
    EXPECT_EQ(m_link.WriteRegister(255, 40, 1), LinkException);  // read-only
    EXPECT_EQ(modbus::getLastExceptionCode(m_link.handle()), 2);
    const QStringList expected{
        QStringLiteral("state: ERROR"),
        QStringLiteral("error: Device error: Modbus exception (02h - Illegal register address)"),
        QStringLiteral("state: ERROR"),
        QStringLiteral(
            "error: Device error: Modbus exception (08h - No write permission - check 23h register)"),
    };
    EXPECT_EQ(m_op.events, expected);
}

TEST_F(SimLink, SilenceEndsAsNoResponseAfterEveryRetry)
{
    auto sim = startSim({QStringLiteral("--no-answer"), QStringLiteral("--log")}, 100, 3);
    std::uint16_t w = 0;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(m_link.ReadRegisters(255, 33, 1, &w), LinkNoResponse);
    const qint64 elapsed = t.elapsed();
    // Four attempts of 100 ms; the link's own time-out would take 4 s.
    EXPECT_GE(elapsed, 400);
    EXPECT_LT(elapsed, 1500);

    // The time-out is what was set: one attempt of 250 ms, not the link's 1 s.
    modbus::SetMBTimeouts(m_link.handle(), 250);
    modbus::SetMBnoRetry(m_link.handle(), 0);
    t.restart();
    EXPECT_EQ(m_link.WriteRegister(255, 17, 1), LinkNoResponse);
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_LT(t.elapsed(), 900);

    // A last request marks the end of what the device was sent.
    modbus::SetMBTimeouts(m_link.handle(), 20);
    EXPECT_EQ(m_link.ReadRegisters(255, 0x99, 1, &w), LinkNoResponse);
    const QString mark = QStringLiteral("<- ff 03 00 99");
    EXPECT_EQ(heardBefore(*sim, QStringLiteral("<- ff 03 00 21"), mark), 4);
    EXPECT_EQ(heardBefore(*sim, QStringLiteral("<- ff 06 00 11"), mark), 1);
}

TEST_F(SimLink, OpenLinkWaitsOneSecondPerAttemptAndRetriesThreeTimes)
{
    // The time-out OpenLink sets: one dropped request costs one second.
    {
        auto sim = startSim({QStringLiteral("--drop"), QStringLiteral("1")}, 0);
        std::uint16_t w = 0;
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(m_link.ReadRegisters(1, 33, 1, &w), LinkOk);
        EXPECT_GE(t.elapsed(), 1000);
        EXPECT_LT(t.elapsed(), 1900);
    }
    // The retries OpenLink sets, with a shorter time-out to keep it quick
    // (but long enough for an answer held up by a busy machine): three
    // dropped requests are made up by the retries, a fourth is not.
    for (const int dropped : {3, 4}) {
        SCOPED_TRACE(dropped);
        auto sim = startSim({QStringLiteral("--drop"), QString::number(dropped), QStringLiteral("--log")},
                            250, KeepRetries);
        std::uint16_t w = 0;
        EXPECT_EQ(m_link.ReadRegisters(255, 33, 1, &w), dropped == 3 ? LinkOk : LinkNoResponse);
        // The next request is answered at once either way.
        EXPECT_EQ(m_link.ReadRegisters(255, 33, 1, &w), LinkOk);
        EXPECT_EQ(w, 0x51);
        // Four attempts: with four dropped, the next request is the first answered.
        EXPECT_EQ(heardBefore(*sim, QStringLiteral("<- "), QStringLiteral("-> ")), dropped == 3 ? 4 : 5);
    }
}

TEST_F(SimLink, APortThatVanishedBetweenTransfersFailsTheNextOneAtOnce)
{
    // Whether or not events ran between the death and the next transfer
    // (a window that processes its events notices the dead port by itself).
    for (const bool eventsRan : {false, true}) {
        SCOPED_TRACE(eventsRan);
        auto sim = startSim({}, 0);
        std::uint16_t w = 0;
        ASSERT_EQ(m_link.ReadRegisters(255, 33, 1, &w), LinkOk);
        sim->kill();
        if (eventsRan)
            QCoreApplication::processEvents();
        m_op.clearRecord();
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(m_link.WriteRegister(255, 17, 1), LinkNoResponse);
        EXPECT_LT(t.elapsed(), RegisterLink::Timeout);
        EXPECT_FALSE(m_link.isOpen());
        // Every later transfer on the dead link ends the same way at once.
        EXPECT_EQ(m_link.ReadRegisters(255, 33, 1, &w), LinkNoResponse);
        EXPECT_LT(t.elapsed(), RegisterLink::Timeout);
        // The port is named by the device it stood for: once the link has
        // let it go, another program's new pseudo-terminal may take its name.
        EXPECT_FALSE(m_link.CheckLinkResult(LinkNoResponse));
        EXPECT_EQ(
            m_op.errors,
            QStringList{QStringLiteral("Communication error: Device not responding (COM%1: %2: "
                                       "the port failed: the device was disconnected)\r\n\r\n"
                                       "Serial port: COM%1 (%3)\r\nBaud rate: 115200 b/sec.\r\n"
                                       "Address: 0\r\n\r\nCheck that the adapter is still plugged in and "
                                       "its cable connected; the next task opens the port afresh.")
                            .arg(Port)
                            .arg(sim->linePath(), sim->linePath())});
        m_link.CloseLink();
    }
}

TEST_F(SimLink, ASilentDeviceIsReportedWithThePortSpeedAndAddressUsed)
{
    auto sim = startSim({QStringLiteral("--no-answer")}, 20, 0);
    std::uint16_t w = 0;
    EXPECT_EQ(m_link.ReadRegisters(17, 33, 1, &w), LinkNoResponse);
    EXPECT_FALSE(m_link.CheckLinkResult(LinkNoResponse));
    EXPECT_EQ(m_link.WriteRegister(255, 17, 1), LinkNoResponse);
    EXPECT_FALSE(m_link.CheckLinkResult(LinkNoResponse));
    // The address as the address field gives it: 0 for the 255 on the wire.
    const QString message =
        QStringLiteral(
            "Communication error: Device not responding\r\n\r\nSerial port: COM%1 (%2)\r\n"
            "Baud rate: 115200 b/sec.\r\nAddress: %3\r\n\r\nCheck that the device is switched on and "
            "wired to this port, and that its RS485 speed and address are as above.")
            .arg(Port)
            .arg(sim->linePath());
    EXPECT_EQ(m_op.errors, (QStringList{message.arg(17), message.arg(0)}));
}

TEST_F(SimLink, DamagedAnswersEndAsTransmissionErrorAndAddressZeroSaysWhy)
{
    // Two devices on the line: both answer address 0 (255 on the wire) at
    // once, and device 5 damages every answer of its own. The result is told
    // apart from silence only if one arrives within an attempt: windows a
    // busy machine does not miss.
    auto sim =
        startSim({QStringLiteral("--speed"), QStringLiteral("115200"), QStringLiteral("--device"),
                  QStringLiteral("3:19"), QStringLiteral("--device"), QStringLiteral("5:19:::bad-crc")},
                 250, 1);
    std::uint16_t w = 0;
    EXPECT_EQ(m_link.ReadRegisters(5, 33, 1, &w), LinkTransmissionError);
    EXPECT_FALSE(m_link.CheckLinkResult(LinkTransmissionError));
    EXPECT_EQ(m_link.ReadRegisters(255, 33, 1, &w), LinkTransmissionError);
    EXPECT_FALSE(m_link.CheckLinkResult(LinkTransmissionError));
    EXPECT_EQ(
        m_op.errors,
        (QStringList{QStringLiteral("Device error: Transmission error"),
                     QStringLiteral("Device error: Transmission error\r\n\r\nSerial port: COM%1 (%2)\r\n"
                                    "Baud rate: 115200 b/sec.\r\nAddress: 0\r\n\r\nAddress 0 reaches every "
                                    "device on the line: with several devices there, their answers "
                                    "collide. Choose the device's own address.")
                         .arg(Port)
                         .arg(sim->linePath())}));
}

TEST_F(SimLink, ReopeningClosesFirstAndFailuresNameThePort)
{
    auto sim = startSim({});
    // The first connection holds the port; a second open of the same port
    // only works because the first is closed before it.
    m_link.OpenLink(Port, 9600);
    ASSERT_TRUE(m_link.isOpen()) << m_op.errors.join(QLatin1Char('|')).toStdString();
    std::uint16_t w = 0;
    EXPECT_EQ(m_link.ReadRegisters(255, 33, 1, &w), LinkOk);
    // Another connection cannot take the port meanwhile, and says which one it tried.
    RegisterLink other(m_op);
    other.OpenLink(Port, 9600);
    EXPECT_FALSE(other.isOpen());
    m_link.CloseLink();
    m_link.CloseLink();
    EXPECT_FALSE(m_link.isOpen());

    // A link that points nowhere, and a number no rule maps.
    ASSERT_TRUE(QFile::link(m_ports.path() + QStringLiteral("/missing"), m_ports.link(5)));
    m_link.OpenLink(5, 9600);
    EXPECT_FALSE(m_link.isOpen());
    m_link.OpenLink(-1, 9600);
    EXPECT_FALSE(m_link.isOpen());
    ASSERT_EQ(m_op.errors.size(), 3);
    // The lock's own wording is the serial port library's. The port is named
    // by the device the port list shows for it: the pseudo-terminal behind
    // the link, or the link itself when it leads nowhere.
    const QString check = QStringLiteral("\r\n\r\nCheck that the adapter is plugged in, that this is its "
                                         "port and that no other program is using it.");
    EXPECT_TRUE(m_op.errors[0].startsWith(
        QStringLiteral("Cannot open COM port 7 (%1: busy or cannot be set up (").arg(sim->linePath())))
        << m_op.errors[0].toStdString();
    EXPECT_TRUE(m_op.errors[0].endsWith(
        QStringLiteral(")\r\n\r\nSerial port: COM7 (%1)\r\nBaud rate: 9600 b/sec.").arg(sim->linePath()) +
        check))
        << m_op.errors[0].toStdString();
    // A missing device says so, names where a link that leads nowhere
    // leads, and lists the ports there are, the virtual device's among
    // them. Nobody else can be using a device that is not there.
    const QString present = QStringLiteral("Ports present: ");
    const QStringList expectedStarts{
        QStringLiteral("Cannot open COM port 5 (%1: the device does not exist)\r\n\r\n"
                       "Serial port: COM5 (%1)\r\nBaud rate: 9600 b/sec.\r\n\r\n"
                       "The link %1 leads to %2, which does not exist.\r\n")
                .arg(m_ports.link(5), m_ports.path() + QStringLiteral("/missing")) +
            present,
        QStringLiteral(
            "Cannot open COM port -1\r\n\r\nSerial port: [none]\r\nBaud rate: 9600 b/sec.\r\n\r\n") +
            present};
    for (int i : {1, 2}) {
        const QString& error = m_op.errors[i];
        EXPECT_TRUE(error.startsWith(expectedStarts[i - 1])) << error.toStdString();
        const QString ports = error.mid(expectedStarts[i - 1].size()).section(QStringLiteral("\r\n"), 0, 0);
        EXPECT_TRUE(ports.contains(QStringLiteral("COM%1 (").arg(Port))) << error.toStdString();
        EXPECT_TRUE(
            error.endsWith(QStringLiteral("\r\nCheck that the adapter is plugged in and that this is its "
                                          "port.")))
            << error.toStdString();
    }
    EXPECT_TRUE(m_op.statePanel.isEmpty());
}

TEST_F(SimLink, LineIs8N1AtTheSpeedGiven)
{
    for (const auto& [speed, constant] : {std::pair{9600, B9600}, std::pair{115200, B115200}}) {
        auto sim = startSim({});
        m_link.OpenLink(Port, speed);
        ASSERT_TRUE(m_link.isOpen());
        // The terminal settings are the line's, whoever looks at them.
        const int fd = ::open(m_ports.link(Port).toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        termios tio{};
        ASSERT_EQ(::tcgetattr(fd, &tio), 0);
        ::close(fd);
        EXPECT_EQ(::cfgetospeed(&tio), constant) << speed;
        EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB), 0u);
        std::uint16_t w = 0;
        EXPECT_EQ(m_link.ReadRegisters(255, 33, 1, &w), LinkOk);
        m_link.CloseLink();
    }
}

TEST(PortOpenFailure, TheAdviceFitsTheCause)
{
    // A device its group may read and write: the group and the command
    // that makes the user a member. A device no group may open: who may,
    // and what to ask for. A device that cannot be looked at: the general
    // hint. Each on a line of its own, the cause itself in the bracket.
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("ttyUSB0"));
    QFile node(device);
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    const group* dialout = ::getgrnam("dialout");
    if (::geteuid() == 0 && dialout) {
        ASSERT_EQ(::chown(device.toLocal8Bit().constData(), 0, dialout->gr_gid), 0);
    }
    struct stat st {};
    ASSERT_EQ(::stat(device.toLocal8Bit().constData(), &st), 0);
    const QString groupName = QString::fromLocal8Bit(::getgrgid(st.st_gid)->gr_name);
    const QString owner = QString::fromLocal8Bit(::getpwuid(st.st_uid)->pw_name);
    const std::string path = device.toStdString();
    const QString plugged = QStringLiteral("Check that the adapter is plugged in and that this is its port.");
    struct Case {
        mode_t mode;
        modbus::PortFailure failure;
        QStringList advice;  // "*" for the ports present, which are the machine's
    };
    const Case cases[] = {
        {0660,
         {path, EACCES, "no permission to open the device", "", false},
         {QStringLiteral(
              "The device belongs to group %1: add yourself with \"sudo usermod -aG %1 $USER\", then "
              "log in again.")
              .arg(groupName)}},
        {0600,
         {path, EACCES, "no permission to open the device", "", false},
         {QStringLiteral(
              "Only the user %1 may open the device: ask the administrator for access, for example a "
              "udev rule that gives it to the dialout group.")
              .arg(owner)}},
        {0600,
         {"/nonexistent/ttyUSB0", EPERM, "no permission to open the device", "", false},
         {QStringLiteral(
             "You need access to the serial device, usually by membership in the dialout group.")}},
        {0600,
         {"/nonexistent/ttyUSB0", ENOENT, "the device does not exist", "", false},
         {QStringLiteral("*"), plugged}},
        {0600, {path, ENXIO, "the device is not connected", "", false}, {QStringLiteral("*"), plugged}},
        {0600, {path, EISDIR, "a folder, not a device", "", false}, {plugged}},
        {0600,
         {path, EBUSY, "the device is in use", "", false},
         {QStringLiteral(
             "Check that the adapter is plugged in, that this is its port and that no other program "
             "is using it.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure.reason + " " + c.failure.path);
        ASSERT_EQ(::chmod(device.toLocal8Bit().constData(), c.mode), 0);
        const QStringList advice = PortOpenAdvice(c.failure).split(QStringLiteral("\r\n"));
        ASSERT_EQ(advice.size(), c.advice.size()) << advice.join(QLatin1Char('|')).toStdString();
        for (qsizetype i = 0; i < advice.size(); ++i) {
            if (c.advice[i] != QStringLiteral("*")) {
                EXPECT_EQ(advice[i], c.advice[i]);
            } else {
                EXPECT_TRUE(advice[i].startsWith(QStringLiteral("Ports present: ")) ||
                            advice[i] == QStringLiteral("No serial port is present."))
                    << advice[i].toStdString();
            }
        }
    }
    // The bracket holds the cause only; the device is named as the port
    // list shows COM17.
    EXPECT_EQ(PortOpenFailureDetail(17, cases[0].failure),
              QStringLiteral(" 17 (/dev/ttyUSB0: no permission to open the device)"));
}

class PymodbusLink : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!HavePymodbus())
            GTEST_SKIP() << "socat or Debian's python3-pymodbus is missing";
    }
    PortsFolder m_ports;
    ScriptedOperator m_op;
    RegisterLink m_link{m_op};
};

TEST_F(PymodbusLink, TransfersAgreeWithAnIndependentServer)
{
    PymodbusPeer server(m_ports, Port, 19200, 1000);
    ASSERT_TRUE(server.ready());
    m_link.OpenLink(Port, 19200);
    ASSERT_TRUE(m_link.isOpen()) << m_op.errors.join(QLatin1Char('|')).toStdString();
    modbus::SetMBTimeouts(m_link.handle(), 300);

    // The device address field's 0 goes out as 255.
    const int fieldAddress = 0;
    std::uint16_t words[16] = {};
    ASSERT_EQ(m_link.ReadRegisters(fieldAddress == 0 ? 255 : fieldAddress, 0x40, 16, words), LinkOk);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(words[i], 0x40 + i + 1000);
    ASSERT_EQ(m_link.ReadRegisters(7, 0xFFFF, 1, words), LinkOk);
    EXPECT_EQ(words[0], (0xFFFF + 1000) & 0xFFFF);

    const std::uint16_t block[3] = {11, 22, 33};
    EXPECT_EQ(m_link.WriteRegisters(255, 0x100, 3, block), LinkOk);
    EXPECT_EQ(m_link.WriteRegisters(255, 52, 1, block), LinkOk);
    EXPECT_EQ(m_link.WriteRegister(199, 35, 0), LinkOk);
    ASSERT_EQ(m_link.ReadRegisters(255, 0x100, 3, words), LinkOk);
    EXPECT_EQ(std::vector<std::uint16_t>(words, words + 3), (std::vector<std::uint16_t>{11, 22, 33}));

    // A block past the last register is the server's exception 2.
    EXPECT_EQ(m_link.ReadRegisters(255, 0xFFFF, 2, words), LinkException);
    EXPECT_EQ(modbus::getLastExceptionCode(m_link.handle()), 2);
    m_link.CloseLink();

    // What went over the wire, in order (requests only).
    const QString wire = server.log();
    const QStringList requests = {
        QStringLiteral("ff 03 00 40 00 10"),  // address 255, function 3
        QStringLiteral("07 03 ff ff 00 01"),
        QStringLiteral("ff 10 01 00 00 03 06 00 0b"),  // function 16 for a block
        QStringLiteral("ff 10 00 34 00 01 02 00 0b"),  // function 16 for a block of one
        QStringLiteral("c7 06 00 23 00 00"),           // function 6 for a single register
    };
    EXPECT_TRUE(ContainsInOrder(wire, requests));
}

}  // namespace
