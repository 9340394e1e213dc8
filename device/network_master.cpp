#include "device/network_master.h"

#include <pravik/modbus_crc.h>

#include <QEventLoop>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace pravik::modbus {

namespace {

// The longest Modbus TCP frame after its 6-byte header: unit, function code
// and 252 bytes of data. An RTU frame is at most 256 bytes.
constexpr int MaxMbapLength = 254;

std::uint16_t Crc16(const char* data, qsizetype size)
{
    return ModbusCrc(reinterpret_cast<const std::uint8_t*>(data), std::size_t(size));
}

std::uint8_t Byte(const QByteArray& bytes, qsizetype i)
{
    return std::uint8_t(bytes.at(i));
}

// The bytes of an answer to a read of count registers that follow the
// function code: the byte count, then the values.
int ReadAnswerBytes(const QByteArray& request)
{
    return request.size() >= 5 ? 2 * (Byte(request, 3) << 8 | Byte(request, 4)) : 0;
}

// What a peer that is no Modbus device said, when it is a line of text (a
// serial server's refusal such as "port in use"): at most 60 printable
// characters in quotes, else nothing. The text is the peer's, so nothing but
// plain printable ASCII passes.
std::string PeerText(const QByteArray& bytes)
{
    std::string text;
    for (char c : bytes) {
        if (c == '\r' || c == '\n')
            continue;
        if (c < 0x20 || c > 0x7E)
            return {};
        text += c;
    }
    if (text.empty())
        return {};
    if (text.size() > 60)
        text = text.substr(0, 57) + "...";
    return ": \"" + text + "\"";
}

}  // namespace

NetworkMaster::NetworkMaster(PortUrl url, std::string port) : m_url(std::move(url)), m_port(std::move(port))
{
    // Unread input waits in the system's buffer rather than in ours: a peer
    // that sends without end cannot fill the program's memory.
    m_socket.setReadBufferSize(4096);
}

NetworkMaster::~NetworkMaster()
{
    close();
}

void NetworkMaster::close()
{
    m_socket.abort();
}

void NetworkMaster::trace(const char* direction, const QByteArray& bytes, bool request,
                          const std::string& note) const
{
    if (!m_trace)
        return;
    QByteArray rtu = bytes;
    if (m_url.kind == PortKind::ModbusTcp && !bytes.isEmpty()) {
        rtu = bytes.mid(6);
        const std::uint16_t crc = Crc16(rtu.constData(), rtu.size());
        rtu.append(char(crc & 0xFF));
        rtu.append(char(crc >> 8));
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    std::string what = note;
    if (what.empty())
        what = DecodeModbusFrame(reinterpret_cast<const std::uint8_t*>(rtu.constData()),
                                 std::size_t(rtu.size()), request);
    m_trace->frame(direction, m_port, data, std::size_t(bytes.size()), what);
}

void NetworkMaster::fail(const std::string& reason, const std::string& argument)
{
    if (!m_failure) {
        m_failure = PortFailure{m_url.text, 0, reason, argument, true};
        trace("rx", {}, false, EnglishReason(*m_failure));
    }
    m_socket.abort();
}

void NetworkMaster::setSpeed(int baud)
{
    m_baud = baud;
    if (m_url.kind == PortKind::Rfc2217 && m_connected && !m_failure) {
        const std::string settings = TelnetComPort::lineSettings(baud);
        send(QByteArray(settings.data(), qsizetype(settings.size())));
    }
}

void NetworkMaster::send(const QByteArray& bytes)
{
    // A connection the peer has closed is found out by the next transfer.
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return;
    m_socket.write(bytes);
    m_socket.flush();
}

bool NetworkMaster::connectToPeer()
{
    if (m_connected)
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&m_socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&m_socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    m_socket.connectToHost(QString::fromStdString(m_url.host), quint16(m_url.port));
    if (m_socket.state() != QAbstractSocket::ConnectedState &&
        m_socket.state() != QAbstractSocket::UnconnectedState) {
        limit.start(ConnectLimitMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    QObject::disconnect(&m_socket, nullptr, &loop, nullptr);
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        // Without an error of the socket's own, the limit ran out (a name
        // that does not resolve in time, a host that never answers).
        if (m_socket.error() != QAbstractSocket::UnknownSocketError)
            fail("cannot connect: %s", m_socket.errorString().toStdString());
        else
            fail("cannot connect: no answer within 2 s");
        return false;
    }
    m_connected = true;
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_url.kind == PortKind::Rfc2217) {
        const std::string greeting = TelnetComPort::greeting(m_baud);
        send(QByteArray(greeting.data(), qsizetype(greeting.size())));
    }
    return true;
}

void NetworkMaster::take()
{
    if (!m_socket.isOpen())
        return;
    const QByteArray bytes = m_socket.readAll();
    // Acknowledge at once: a server that holds back the rest of an answer
    // until its first piece is acknowledged (Nagle's rule, a serial server
    // without nodelay) would otherwise wait for the system's delayed
    // acknowledgement, up to 40 ms a piece.
    int one = 1;
    ::setsockopt(int(m_socket.socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    if (m_url.kind != PortKind::Rfc2217) {
        m_in += bytes;
        return;
    }
    std::string data;
    std::string reply;
    m_telnet.receive(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
                     &data, &reply);
    m_in.append(data.data(), qsizetype(data.size()));
    if (!reply.empty())
        send(QByteArray(reply.data(), qsizetype(reply.size())));
}

// Where the answer in m_in stands. request is the PDU that was sent.
NetworkMaster::Status NetworkMaster::status(int slave, const QByteArray& request, qsizetype* length) const
{
    const std::uint8_t function = Byte(request, 0);
    const auto functionOk = [&](std::uint8_t f) { return f == function || f == (function | 0x80); };
    if (m_url.kind == PortKind::ModbusTcp) {
        // Transaction, protocol 0, length, unit, then the PDU.
        if (m_in.size() >= 2 && (Byte(m_in, 0) << 8 | Byte(m_in, 1)) != m_transaction)
            return Status::Garbage;
        if (m_in.size() >= 4 && (Byte(m_in, 2) != 0 || Byte(m_in, 3) != 0))
            return Status::Garbage;
        if (m_in.size() < 8)
            return Status::NeedMore;
        const int announced = Byte(m_in, 4) << 8 | Byte(m_in, 5);
        if (announced > MaxMbapLength)
            return Status::TooLong;
        if (announced < 2 || Byte(m_in, 6) != slave || !functionOk(Byte(m_in, 7)))
            return Status::Garbage;
        *length = 6 + announced;
        return m_in.size() >= *length ? Status::Complete : Status::NeedMore;
    }
    // Address, function code, data, CRC.
    if (!m_in.isEmpty() && Byte(m_in, 0) != slave)
        return Status::Garbage;
    if (m_in.size() < 2)
        return Status::NeedMore;
    const std::uint8_t answered = Byte(m_in, 1);
    if (!functionOk(answered))
        return Status::Garbage;
    if (answered & 0x80) {
        *length = 5;
    } else if (function == 0x03) {
        if (m_in.size() < 3)
            return Status::NeedMore;
        if (Byte(m_in, 2) != ReadAnswerBytes(request))
            return Status::Garbage;
        *length = 5 + Byte(m_in, 2);
    } else {
        *length = 8;  // the echo of a write
    }
    if (m_in.size() < *length)
        return Status::NeedMore;
    const std::uint16_t crc = Crc16(m_in.constData(), *length - 2);
    if (Byte(m_in, *length - 2) != (crc & 0xFF) || Byte(m_in, *length - 1) != (crc >> 8))
        return Status::Damaged;
    return Status::Complete;
}

NetworkMaster::Outcome NetworkMaster::await(int slave, const QByteArray& request)
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    Outcome outcome = Outcome::Silent;
    const auto look = [&] {
        take();
        qsizetype length = 0;
        switch (status(slave, request, &length)) {
        case Status::NeedMore:
            return;
        case Status::Complete:
            if (m_in.size() > length) {
                fail("the answer ran on past the end of its frame");
                outcome = Outcome::Failed;
            } else {
                outcome = Outcome::Complete;
            }
            break;
        case Status::Damaged:
            outcome = Outcome::Damaged;
            break;
        case Status::Garbage:
            fail("the peer sent bytes that are no Modbus answer%s", PeerText(m_in));
            outcome = Outcome::Failed;
            break;
        case Status::TooLong:
            fail("the peer announced a frame longer than any Modbus frame");
            outcome = Outcome::Failed;
            break;
        }
        loop.quit();
    };
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&m_socket, &QTcpSocket::readyRead, &loop, look);
    QObject::connect(&m_socket, &QTcpSocket::disconnected, &loop, [&] {
        if (m_failure)
            return;  // closed from here
        take();
        if (m_in.isEmpty())
            fail("the peer closed the connection");
        else
            fail("the peer closed the connection mid-frame%s", PeerText(m_in));
        outcome = Outcome::Failed;
        loop.quit();
    });
    QObject::connect(&m_socket, &QTcpSocket::errorOccurred, &loop, [&] {
        if (m_socket.error() == QAbstractSocket::RemoteHostClosedError)
            return;  // disconnected() tells it
        fail("the connection failed: %s", m_socket.errorString().toStdString());
        outcome = Outcome::Failed;
        loop.quit();
    });
    limit.start(m_timeout);
    if (m_socket.bytesAvailable() > 0)
        look();
    if (outcome == Outcome::Silent && !m_failure)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(&m_socket, nullptr, &loop, nullptr);
    // A frame cut short by the time-out was damaged on its way.
    if (outcome == Outcome::Silent && !m_in.isEmpty())
        outcome = Outcome::Damaged;
    return outcome;
}

LinkResult NetworkMaster::transact(int slave, const QByteArray& request, QByteArray* answer,
                                   int* exceptionCode)
{
    if (m_failure || request.isEmpty())
        return LinkNoResponse;
    if (m_connected && m_socket.state() != QAbstractSocket::ConnectedState) {
        fail("the peer closed the connection");
        return LinkNoResponse;
    }
    if (!connectToPeer())
        return LinkNoResponse;
    bool damaged = false;
    for (int attempt = 0; attempt <= m_retries; ++attempt) {
        // Whatever came since the last answer belongs to no request.
        take();
        m_in.clear();
        QByteArray frame;
        if (m_url.kind == PortKind::ModbusTcp) {
            ++m_transaction;
            const qsizetype length = request.size() + 1;
            const char header[] = {char(m_transaction >> 8), char(m_transaction & 0xFF), 0,          0,
                                   char(length >> 8),        char(length & 0xFF),        char(slave)};
            frame = QByteArray(header, sizeof header) + request;
        } else {
            frame = char(slave) + request;
            const std::uint16_t crc = Crc16(frame.constData(), frame.size());
            frame.append(char(crc & 0xFF));
            frame.append(char(crc >> 8));
        }
        trace("tx", frame, true);
        if (m_url.kind == PortKind::Rfc2217) {
            const std::string escaped = TelnetComPort::escape(
                reinterpret_cast<const std::uint8_t*>(frame.constData()), std::size_t(frame.size()));
            frame = QByteArray(escaped.data(), qsizetype(escaped.size()));
        }
        send(frame);
        switch (await(slave, request)) {
        case Outcome::Complete: {
            trace("rx", m_in, false);
            const qsizetype headerSize = m_url.kind == PortKind::ModbusTcp ? 7 : 1;
            const qsizetype trailerSize = m_url.kind == PortKind::ModbusTcp ? 0 : 2;
            *answer = m_in.mid(headerSize, m_in.size() - headerSize - trailerSize);
            if (Byte(*answer, 0) & 0x80) {
                *exceptionCode = answer->size() > 1 ? Byte(*answer, 1) : 0xFF;
                return LinkException;
            }
            return LinkOk;
        }
        case Outcome::Damaged:
            trace("rx", m_in, false, "answer dropped: damaged or cut short");
            damaged = true;
            break;
        case Outcome::Silent:
            trace("rx", {}, false, "time-out: no answer within " + std::to_string(m_timeout) + " ms");
            break;
        case Outcome::Failed:
            return LinkNoResponse;
        }
    }
    return damaged ? LinkTransmissionError : LinkNoResponse;
}

}  // namespace pravik::modbus
