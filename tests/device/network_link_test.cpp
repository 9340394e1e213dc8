// The register link over a network port facing peers that misbehave: each
// case ends the transfer within its time-out as "Device not responding" with
// the cause, and the next task connects afresh. The peers are small servers
// on loopback inside the test.
#include "device/modbus.h"
#include "device/register_link.h"
#include "tests/support/printers.h"
#include "tests/support/scripted_operator.h"
#include "tests/support/wire_peer.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace pravik;
using namespace pravik::testing;

namespace {

constexpr int Port = 11;
constexpr int Slave = 1;

enum class Behaviour { Silent, Garbage, Endless, Overlong, CloseMidFrame };

// A peer that accepts every connection and then does one wrong thing.
class HostilePeer {
  public:
    explicit HostilePeer(Behaviour behaviour) : m_behaviour(behaviour)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                serve(s);
        });
    }
    int port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }

  private:
    void serve(QTcpSocket* s)
    {
        ++m_connections;
        if (m_behaviour == Behaviour::Endless) {
            // Bytes without end from the start, whether asked or not.
            auto* timer = new QTimer(s);
            QObject::connect(timer, &QTimer::timeout, s, [s] {
                if (s->bytesToWrite() < 65536)
                    s->write(QByteArray(4096, char(0x55)));
            });
            timer->start(1);
            return;
        }
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
            const QByteArray request = s->readAll();
            switch (m_behaviour) {
            case Behaviour::Silent:
            case Behaviour::Endless:
                break;
            case Behaviour::Garbage:
                s->write("HTTP/1.0 400 Bad Request\r\n\r\n");
                break;
            case Behaviour::Overlong:
                // A Modbus TCP header announcing 65535 bytes, for the
                // transaction asked.
                s->write(request.left(2) + QByteArray("\x00\x00\xFF\xFF\x01\x03", 6) + QByteArray(64, 0));
                break;
            case Behaviour::CloseMidFrame:
                s->write(QByteArray("\x01\x03\x04\x00", 4));
                s->flush();
                s->disconnectFromHost();
                break;
            }
        });
    }

    Behaviour m_behaviour;
    QTcpServer m_server;
    int m_connections = 0;
};

struct HostileCase {
    const char* name;
    Behaviour behaviour;
    const char* scheme;
    const char* cause;  // what the message says in brackets; empty: plain no answer
};

class NetworkLinkHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(NetworkLinkHostile, EndsTheTransferWithinItsTimeOutAndTheNextTaskConnectsAfresh)
{
    const HostileCase& c = GetParam();
    PortsFolder ports;
    HostilePeer peer(c.behaviour);
    const QString url = QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(c.scheme)).arg(peer.port());
    WritePortUrl(ports, Port, url);
    ScriptedOperator op;
    RegisterLink link(op);
    for (int task = 1; task <= 2; ++task) {
        link.OpenLink(Port, 9600);
        ASSERT_TRUE(link.isOpen()) << op.errors.join(QLatin1Char('|')).toStdString();
        link.setAnswerLimits(500, 1);
        std::uint16_t words[2] = {};
        QElapsedTimer elapsed;
        elapsed.start();
        const LinkResult result = link.ReadRegisters(Slave, 0x100, 2, words);
        // Two attempts of half a second each at most, with room for a busy machine.
        EXPECT_LT(elapsed.elapsed(), 2500);
        EXPECT_EQ(result, LinkNoResponse);
        EXPECT_FALSE(link.CheckLinkResult(result));
        ASSERT_EQ(op.errors.size(), task);
        const QString expected = QStringLiteral("Communication error: Device not responding");
        EXPECT_TRUE(op.errors.last().startsWith(expected)) << op.errors.last().toStdString();
        if (*c.cause) {
            EXPECT_TRUE(
                op.errors.last().contains(QStringLiteral(" (COM%1: %2: %3").arg(Port).arg(url, c.cause)))
                << op.errors.last().toStdString();
        }
        link.CloseLink();
        EXPECT_EQ(peer.connections(), task);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, NetworkLinkHostile,
    ::testing::Values(
        HostileCase{"Silent", Behaviour::Silent, "tcp", ""},
        HostileCase{"Garbage", Behaviour::Garbage, "tcp", "the peer sent bytes that are no Modbus"},
        HostileCase{"GarbageOverTelnet", Behaviour::Garbage, "rfc2217", "the peer sent bytes"},
        HostileCase{"Endless", Behaviour::Endless, "tcp", "the peer sent bytes that are no Modbus"},
        HostileCase{"Overlong", Behaviour::Overlong, "modbus-tcp", "the peer announced a frame longer"},
        HostileCase{"CloseMidFrame", Behaviour::CloseMidFrame, "tcp",
                    "the peer closed the connection mid-frame"}),
    [](const ::testing::TestParamInfo<HostileCase>& param) { return std::string(param.param.name); });

// Hosts that cannot be reached: refused at once, a name that does not
// resolve within the connection limit.
TEST(NetworkLinkConnect, RefusedAndUnresolvableHostsEndWithinTheirLimits)
{
    struct Case {
        QString url;
        int limitMs;
    };
    const Case cases[] = {{QStringLiteral("tcp://127.0.0.1:%1").arg(FreeLoopbackPort()), 500},
                          {QStringLiteral("rfc2217://no-such-host.invalid:2217"), 2000 + 1000}};
    for (const Case& c : cases) {
        PortsFolder ports;
        WritePortUrl(ports, Port, c.url);
        ScriptedOperator op;
        RegisterLink link(op);
        link.OpenLink(Port, 9600);
        ASSERT_TRUE(link.isOpen());
        QElapsedTimer elapsed;
        elapsed.start();
        const LinkResult result = link.WriteRegister(Slave, 0x100, 7);
        EXPECT_LT(elapsed.elapsed(), c.limitMs) << c.url.toStdString();
        EXPECT_EQ(result, LinkNoResponse);
        EXPECT_FALSE(link.isOpen());
        EXPECT_FALSE(link.CheckLinkResult(result));
        ASSERT_EQ(op.errors.size(), 1);
        EXPECT_TRUE(op.errors[0].startsWith(
            QStringLiteral("Communication error: Device not responding (COM%1: %2: cannot connect: ")
                .arg(Port)
                .arg(c.url)))
            << op.errors[0].toStdString();
    }
}

// Modbus TCP to an independent peer: the registers come and go as on the
// line, the address field's 0 going out as unit 255.
TEST(NetworkLinkModbusTcp, ReadsAndWritesThroughAModbusTcpPeer)
{
    if (!HavePymodbus())
        GTEST_SKIP() << "pymodbus is not installed";
    PymodbusTcpPeer peer(1000);
    ASSERT_TRUE(peer.ready());
    PortsFolder ports;
    WritePortUrl(ports, Port, peer.url());
    ScriptedOperator op;
    RegisterLink link(op);
    link.OpenLink(Port, 9600);
    ASSERT_TRUE(link.isOpen());
    std::uint16_t words[4] = {};
    ASSERT_EQ(link.ReadRegisters(255, 0x100, 4, words), LinkOk);
    EXPECT_EQ(words[0], 0x100 + 1000);
    EXPECT_EQ(words[3], 0x103 + 1000);
    EXPECT_EQ(link.WriteRegister(255, 0x101, 0xBEEF), LinkOk);
    const std::uint16_t block[3] = {1, 0xFFFF, 3};
    EXPECT_EQ(link.WriteRegisters(7, 0x200, 3, block), LinkOk);
    ASSERT_EQ(link.ReadRegisters(7, 0x100, 2, words), LinkOk);
    EXPECT_EQ(words[1], 0xBEEF);
    ASSERT_EQ(link.ReadRegisters(7, 0x200, 3, words), LinkOk);
    EXPECT_EQ(words[1], 0xFFFF);
    EXPECT_EQ(words[2], 3);
    EXPECT_EQ(op.errors, QStringList{});
}

// A ports-folder file that holds no port URL is no port: the open fails and
// says what a URL looks like.
TEST(NetworkLinkConnect, AFileWithoutAUrlDoesNotOpen)
{
    PortsFolder ports;
    WritePortUrl(ports, Port, QStringLiteral("http://127.0.0.1:80"));
    ScriptedOperator op;
    RegisterLink link(op);
    link.OpenLink(Port, 9600);
    EXPECT_FALSE(link.isOpen());
    ASSERT_EQ(op.errors.size(), 1);
    EXPECT_TRUE(op.errors[0].contains(QStringLiteral("http://127.0.0.1:80: not a port URL")))
        << op.errors[0].toStdString();
}

}  // namespace
