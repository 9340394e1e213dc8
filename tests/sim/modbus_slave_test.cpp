// The virtual device seen from raw bytes on its port: what no Modbus master
// library would send, and how it leaves the ports folder.
#include "wire_peer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSerialPort>

#include <gtest/gtest.h>

using namespace pravik::testing;

namespace {

QByteArray withCrc(QByteArray frame)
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
    PortsFolder ports;

    bool openPort()
    {
        port.setPortName(ports.link(3));
        return port.open(QIODevice::ReadWrite);
    }
    // Sends one frame and collects what comes back within ms.
    QByteArray exchange(const QByteArray& frame, int ms = 100)
    {
        port.write(frame);
        port.waitForBytesWritten(100);
        QByteArray answer;
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired() &&
               port.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            answer += port.readAll();
        return answer;
    }
    QSerialPort port;
};

TEST_F(RawSim, AnswersFunctionsItKnowsAndRejectsTheRest)
{
    SimPeer sim(ports, 3, {QStringLiteral("--address"), QStringLiteral("5")});
    ASSERT_TRUE(sim.ready());
    ASSERT_TRUE(openPort());
    // Function 5 (write coil) is not served: exception 1.
    EXPECT_EQ(exchange(withCrc(QByteArray::fromHex("0505000bff00"))).toHex(),
              withCrc(QByteArray::fromHex("058501")).toHex());
    // A damaged request and another slave's request go unanswered.
    QByteArray bad = withCrc(QByteArray::fromHex("050300210001"));
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 1);
    EXPECT_TRUE(exchange(bad).isEmpty());
    EXPECT_TRUE(exchange(withCrc(QByteArray::fromHex("060300210001"))).isEmpty());
    // A broadcast write is carried out without an answer.
    EXPECT_TRUE(exchange(withCrc(QByteArray::fromHex("000600110001"))).isEmpty());
    EXPECT_EQ(exchange(withCrc(QByteArray::fromHex("050300110001"))).toHex(),
              withCrc(QByteArray::fromHex("0503020001")).toHex());
    // A count beyond the limit, and a block running past 0xFFFF.
    EXPECT_EQ(exchange(withCrc(QByteArray::fromHex("ff030000007e"))).toHex(),
              withCrc(QByteArray::fromHex("ff8303")).toHex());
    EXPECT_EQ(exchange(withCrc(QByteArray::fromHex("ff03ffff0002"))).toHex(),
              withCrc(QByteArray::fromHex("ff8302")).toHex());
}

TEST_F(RawSim, LockedWritesAndTheBootloaderRequest)
{
    SimPeer sim(ports, 3, {QStringLiteral("--locked")});
    ASSERT_TRUE(sim.ready());
    ASSERT_TRUE(openPort());
    EXPECT_EQ(exchange(withCrc(QByteArray::fromHex("ff0600300001"))).toHex(),
              withCrc(QByteArray::fromHex("ff8608")).toHex());
    // The service command sequence for the bootloader: key, then serial number and command.
    EXPECT_EQ(exchange(withCrc(QByteArray::fromHex("ff10fffd0003064d3696968000"))).toHex(),
              withCrc(QByteArray::fromHex("ff10fffd0003")).toHex());
    EXPECT_EQ(exchange(withCrc(QByteArray::fromHex("ff10fffd000306123456780200"))).toHex(),
              withCrc(QByteArray::fromHex("ff10fffd0003")).toHex());
    QDeadlineTimer deadline(2000);
    while (!sim.output().contains(QStringLiteral("bootloader")) && !deadline.hasExpired()) {
    }
    EXPECT_TRUE(sim.output().contains(QStringLiteral("bootloader"))) << sim.output().toStdString();
}

TEST_F(RawSim, TheLinkComesAndGoesWithTheDevice)
{
    {
        SimPeer sim(ports, 12, {});
        ASSERT_TRUE(sim.ready());
        EXPECT_TRUE(QFileInfo(ports.link(12)).isSymLink());
        EXPECT_TRUE(sim.banner().contains(QStringLiteral("COM12"))) << sim.banner().toStdString();
    }  // stopped with SIGTERM
    EXPECT_FALSE(QFileInfo(ports.link(12)).exists() || QFileInfo(ports.link(12)).isSymLink());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
