// The virtual device seen from raw bytes on its port: what no Modbus master
// library would send, and how it leaves the ports folder.
#include "tests/support/wire_peer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSerialPort>

#include <gtest/gtest.h>

using namespace pravik::testing;

namespace {

QByteArray WithCrc(QByteArray frame)
{
    quint16 crc = 0xFFFF;
    for (char c : frame) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

class RawSim : public ::testing::Test {
  protected:
    PortsFolder m_ports;

    bool openPort()
    {
        m_port.setPortName(m_ports.link(3));
        return m_port.open(QIODevice::ReadWrite);
    }
    // Sends one frame and reads what comes back until it is as long as the
    // expected answer; when none is expected, for 100 ms. An answer to a
    // frame that should have none may come later on a busy machine, but
    // then before the next frame's answer, which no longer matches: the
    // device answers in order.
    ::testing::AssertionResult answers(const QByteArray& frame, const QByteArray& expected)
    {
        m_port.write(frame);
        m_port.waitForBytesWritten(5000);
        QByteArray answer;
        QDeadlineTimer deadline(expected.isEmpty() ? 100 : 10000);
        while ((expected.isEmpty() || answer.size() < expected.size()) && !deadline.hasExpired() &&
               m_port.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            answer += m_port.readAll();
        if (answer == expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "answer \"" << answer.toHex().constData() << "\", expected \""
                                             << expected.toHex().constData() << '"';
    }
    QSerialPort m_port;
};

TEST_F(RawSim, AnswersFunctionsItKnowsAndRejectsTheRest)
{
    SimPeer sim(m_ports, 3, {QStringLiteral("--address"), QStringLiteral("5")});
    ASSERT_TRUE(sim.ready());
    ASSERT_TRUE(openPort());
    // Function 5 (write coil) is not served: exception 1.
    EXPECT_TRUE(
        answers(WithCrc(QByteArray::fromHex("0505000bff00")), WithCrc(QByteArray::fromHex("058501"))));
    // A damaged request and another slave's request go unanswered.
    QByteArray bad = WithCrc(QByteArray::fromHex("050300210001"));
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 1);
    EXPECT_TRUE(answers(bad, {}));
    EXPECT_TRUE(answers(WithCrc(QByteArray::fromHex("060300210001")), {}));
    // A broadcast write is carried out without an answer.
    EXPECT_TRUE(answers(WithCrc(QByteArray::fromHex("000600110001")), {}));
    EXPECT_TRUE(
        answers(WithCrc(QByteArray::fromHex("050300110001")), WithCrc(QByteArray::fromHex("0503020001"))));
    // A count beyond the limit, and a block running past 0xFFFF.
    EXPECT_TRUE(
        answers(WithCrc(QByteArray::fromHex("ff030000007e")), WithCrc(QByteArray::fromHex("ff8303"))));
    EXPECT_TRUE(
        answers(WithCrc(QByteArray::fromHex("ff03ffff0002")), WithCrc(QByteArray::fromHex("ff8302"))));
}

TEST_F(RawSim, LockedWritesAndTheBootloaderRequest)
{
    SimPeer sim(m_ports, 3, {QStringLiteral("--locked")});
    ASSERT_TRUE(sim.ready());
    ASSERT_TRUE(openPort());
    EXPECT_TRUE(
        answers(WithCrc(QByteArray::fromHex("ff0600300001")), WithCrc(QByteArray::fromHex("ff8608"))));
    // The service command sequence for the bootloader: key, then serial number and command.
    EXPECT_TRUE(answers(WithCrc(QByteArray::fromHex("ff10fffd0003064d3696968000")),
                        WithCrc(QByteArray::fromHex("ff10fffd0003"))));
    EXPECT_TRUE(answers(WithCrc(QByteArray::fromHex("ff10fffd000306123456780200")),
                        WithCrc(QByteArray::fromHex("ff10fffd0003"))));
    EXPECT_TRUE(sim.waitForOutput(QStringLiteral("bootloader"))) << sim.output().toStdString();
}

TEST_F(RawSim, TheLinkComesAndGoesWithTheDevice)
{
    {
        SimPeer sim(m_ports, 12, {});
        ASSERT_TRUE(sim.ready());
        EXPECT_TRUE(QFileInfo(m_ports.link(12)).isSymLink());
        EXPECT_TRUE(sim.banner().contains(QStringLiteral("COM12"))) << sim.banner().toStdString();
    }  // stopped with SIGTERM
    EXPECT_FALSE(QFileInfo(m_ports.link(12)).exists() || QFileInfo(m_ports.link(12)).isSymLink());
}

}  // namespace
