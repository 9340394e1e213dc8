// The register link over a network port facing peers that misbehave: each
// case ends the transfer within its time-out as "Device not responding" with
// the cause, and the next task connects afresh. The peers are small servers
// on loopback inside the test.
#include "device/modbus.h"
#include "device/port_name.h"
#include "device/register_link.h"
#include "device/traffic_trace.h"
#include "localisation/message_ids.h"
#include "tests/support/printers.h"
#include "tests/support/scripted_operator.h"
#include "tests/support/wire_peer.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <pravik/modbus_crc.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace pravik;
using namespace pravik::testing;

namespace {

constexpr int Port = 11;
constexpr int Slave = 1;

enum class Behaviour { Silent, Garbage, Endless, Overlong, CloseMidFrame, OtherSlave };

QByteArray WithCrc(QByteArray frame)
{
    const std::uint16_t crc = pravik::ModbusCrc(reinterpret_cast<const std::uint8_t*>(frame.constData()),
                                                std::size_t(frame.size()));
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

// The answer of a device whose register r holds r to one read request, a
// Modbus TCP frame (12 bytes) or an RTU frame, from the slave (unit) given.
QByteArray ReadAnswer(const QByteArray& request, int fromSlave)
{
    const bool modbusTcp = request.size() == 12;
    const QByteArray pdu = modbusTcp ? request.mid(7) : request.mid(1, 5);
    const int start = std::uint8_t(pdu[1]) << 8 | std::uint8_t(pdu[2]);
    const int count = std::uint8_t(pdu[3]) << 8 | std::uint8_t(pdu[4]);
    QByteArray answer;
    answer.append(char(0x03));
    answer.append(char(2 * count));
    for (int i = 0; i < count; ++i) {
        answer.append(char((start + i) >> 8));
        answer.append(char((start + i) & 0xFF));
    }
    if (!modbusTcp)
        return WithCrc(char(fromSlave) + answer);
    const qsizetype length = answer.size() + 1;
    return request.left(4) + char(length >> 8) + char(length & 0xFF) + char(fromSlave) + answer;
}

// The cause of a port's failure reaches the window through the catalogues:
// it is one of the message identifiers.
void ExpectCauseInCatalogues(const RegisterLink& link)
{
    const modbus::PortFailure* failure = modbus::PortFailureOf(link.handle());
    if (!failure)
        return;
    EXPECT_NE(std::find(MessageIds.begin(), MessageIds.end(), failure->reason), MessageIds.end())
        << failure->reason;
}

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
            case Behaviour::OtherSlave:
                // A whole, well-formed answer, from the next address.
                s->write(ReadAnswer(request, Slave + 1));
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
        ExpectCauseInCatalogues(link);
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
                    "the peer closed the connection mid-frame"},
        HostileCase{"OtherSlave", Behaviour::OtherSlave, "tcp",
                    "an answer came that belongs to no request waiting for it (02 03 04 01 00 01 01"},
        HostileCase{"OtherUnit", Behaviour::OtherSlave, "modbus-tcp",
                    "an answer came that belongs to no request waiting for it (02 03 04 01 00 01 01"}),
    [](const ::testing::TestParamInfo<HostileCase>& param) { return std::string(param.param.name); });

// A device behind a network port whose register r holds r, which answers
// every read, some in a wrong way: the second request's answer late (by
// time, or held until the request comes again and sent just before the
// answer to that), or each answer after a repeat of the previous one.
enum class Fault { None, SecondAnswerLate, SecondAnswerWithRetry, RepeatsPreviousAnswer };

class AnsweringPeer {
  public:
    // Every answer leaves latencyMs after its request (a slow network), the
    // late one lateMs after.
    AnsweringPeer(bool modbusTcp, Fault fault, int latencyMs = 0, int lateMs = 0)
        : m_modbusTcp(modbusTcp), m_fault(fault), m_latencyMs(latencyMs), m_lateMs(lateMs)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
        });
    }
    int port() const { return m_server.serverPort(); }
    int requests() const { return m_requests; }

  private:
    void serve(QTcpSocket* s)
    {
        m_pending += s->readAll();
        const qsizetype size = m_modbusTcp ? 12 : 8;  // a read request
        while (m_pending.size() >= size) {
            const QByteArray request = m_pending.left(size);
            m_pending.remove(0, size);
            const QByteArray answer = ReadAnswer(request, Slave);
            ++m_requests;
            const auto send = [s](int ms, const QByteArray& bytes) {
                QTimer::singleShot(ms, s, [s, bytes] { s->write(bytes); });
            };
            if (m_fault == Fault::SecondAnswerLate && m_requests == 2) {
                send(m_lateMs, answer);
            } else if (m_fault == Fault::SecondAnswerWithRetry && m_requests == 2) {
                m_held = answer;
            } else if (m_fault == Fault::SecondAnswerWithRetry && m_requests == 3) {
                send(m_latencyMs, m_held + answer);
            } else if (m_fault == Fault::RepeatsPreviousAnswer) {
                send(m_latencyMs, m_previous + answer);
                m_previous = answer;
            } else {
                send(m_latencyMs, answer);
            }
        }
    }

    bool m_modbusTcp;
    Fault m_fault;
    int m_latencyMs;
    int m_lateMs;
    QTcpServer m_server;
    QByteArray m_pending;
    QByteArray m_previous;
    QByteArray m_held;
    int m_requests = 0;
};

// Reads of different registers through a peer that answers one of them
// late or repeats answers: each read gets its own registers or fails, never
// another read's. Over a raw TCP stream the late answer is absorbed before
// the next request; over Modbus TCP an answer with an earlier transaction
// number is dropped and the wait goes on.
TEST(NetworkLinkLateAnswers, NoReadTakesTheAnswerOfAnother)
{
    constexpr int timeoutMs = 300;
    const struct {
        const char* scheme;
        Fault fault;
        int late;  // answers that came too late and were dropped
    } cases[] = {
        // Answers take 100 ms; the late one comes 150 ms after the time-out,
        // when the retry has been answered and the third read is on its way.
        {"tcp", Fault::SecondAnswerLate, 1},
        {"tcp", Fault::SecondAnswerWithRetry, 1},
        {"modbus-tcp", Fault::SecondAnswerWithRetry, 1},
        {"modbus-tcp", Fault::RepeatsPreviousAnswer, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + " fault " + std::to_string(int(c.fault)));
        AnsweringPeer peer(std::string(c.scheme) == "modbus-tcp", c.fault, 100, timeoutMs + 150);
        PortsFolder ports;
        WritePortUrl(ports, Port,
                     QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(c.scheme)).arg(peer.port()));
        ScriptedOperator op;
        RegisterLink link(op);
        link.OpenLink(Port, 9600);
        link.setAnswerLimits(timeoutMs, 2);
        for (const std::uint16_t start : {0x100, 0x200, 0x300, 0x400}) {
            std::uint16_t words[2] = {};
            EXPECT_EQ(link.ReadRegisters(Slave, start, 2, words), LinkOk) << std::hex << start;
            EXPECT_EQ(words[0], start);
            EXPECT_EQ(words[1], start + 1);
        }
        EXPECT_EQ(link.lateAnswers(), c.late);
        EXPECT_EQ(op.errors, QStringList{});
    }
}

// The trace of a read over a network port: the request as sent, the answer
// as received, the port named as the messages name it; a port the run named
// by its URL goes by the URL.
TEST(NetworkLinkTrace, TracesTheRequestAsSentAndTheAnswerAsReceived)
{
    constexpr int urlPort = 12;  // named by its URL for the rest of this process
    for (const bool modbusTcp : {false, true}) {
        AnsweringPeer peer(modbusTcp, Fault::None);
        const QString url = QStringLiteral("%1://127.0.0.1:%2")
                                .arg(QLatin1String(modbusTcp ? "modbus-tcp" : "tcp"))
                                .arg(peer.port());
        PortsFolder ports;
        WritePortUrl(ports, Port, url);
        WritePortUrl(ports, urlPort, url);
        NamePortByUrl(urlPort, url.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trace.txt"));
        std::unique_ptr<TrafficTrace> trace = TrafficTrace::open(path, nullptr);
        ASSERT_TRUE(trace);
        InstallTrafficTrace(trace.get());
        for (const int port : {Port, urlPort}) {
            ScriptedOperator op;
            RegisterLink link(op);
            link.OpenLink(port, 9600);
            std::uint16_t words[2] = {};
            ASSERT_EQ(link.ReadRegisters(Slave, 0x100, 2, words), LinkOk);
        }
        InstallTrafficTrace(nullptr);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString sent = modbusTcp ? QStringLiteral("00 01 00 00 00 06 01 03 01 00 00 02")
                                       : QStringLiteral("01 03 01 00 00 02 c5 f7");
        const QString received = modbusTcp ? QStringLiteral("00 01 00 00 00 07 01 03 04 01 00 01 01")
                                           : QStringLiteral("01 03 04 01 00 01 01 3b 9f");
        const QString names[] = {QStringLiteral("COM%1").arg(Port), url};
        ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
        for (int i = 0; i < 2; ++i) {
            const QStringList tx = lines[2 * i].split(QLatin1Char('\t'));
            const QStringList rx = lines[2 * i + 1].split(QLatin1Char('\t'));
            ASSERT_EQ(tx.size(), 5);
            ASSERT_EQ(rx.size(), 5);
            EXPECT_EQ(tx.mid(1, 3), (QStringList{QStringLiteral("tx"), names[i], sent}));
            EXPECT_EQ(rx.mid(1, 3), (QStringList{QStringLiteral("rx"), names[i], received}));
            EXPECT_EQ(tx[4], QStringLiteral("slave 1 read 0x0100..0x0101 (2), CRC good"));
            EXPECT_EQ(rx[4], QStringLiteral("slave 1 read answer, 2 words = 0100 0101, CRC good"));
        }
    }
}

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
        ExpectCauseInCatalogues(link);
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
