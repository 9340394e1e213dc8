#include "device/stream_transport.h"

#include <pravik/modbus_crc.h>

#include <QEventLoop>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>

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
    const QByteArray rtu = rtuFrame(bytes);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    std::string what = note;
    if (what.empty())
        what = DecodeModbusFrame(reinterpret_cast<const std::uint8_t*>(rtu.constData()),
                                 std::size_t(rtu.size()), request);
    m_trace->frame(direction, m_port, data, std::size_t(bytes.size()), what);
}

QByteArray NetworkMaster::rtuFrame(const QByteArray& bytes) const
{
    if (m_url.kind != PortKind::ModbusTcp || bytes.isEmpty())
        return bytes;
    QByteArray rtu = bytes.mid(6);
    const std::uint16_t crc = Crc16(rtu.constData(), rtu.size());
    rtu.append(char(crc & 0xFF));
    rtu.append(char(crc >> 8));
    return rtu;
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
        if (m_socket.error() == QAbstractSocket::HostNotFoundError)
            fail("cannot connect: the host name %s does not resolve", m_url.host);
        else if (m_socket.error() != QAbstractSocket::UnknownSocketError)
            fail("cannot connect: %s", m_socket.errorString().toStdString());
        else if (m_socket.state() == QAbstractSocket::HostLookupState)
            fail("cannot connect: the host name %s did not resolve within 2 s", m_url.host);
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

namespace {

// The length of the RTU answer at the start of in, whatever request it
// answers: 0 while too few bytes have come to tell, -1 when no answer
// starts so.
qsizetype RtuAnswerLength(const QByteArray& in)
{
    if (in.size() < 2)
        return 0;
    const std::uint8_t function = Byte(in, 1);
    if (function & 0x80)
        return 5;
    if (function == 0x06 || function == 0x10)
        return 8;  // the echo of a write
    if (function != 0x03)
        return -1;
    return in.size() < 3 ? 0 : 5 + Byte(in, 2);
}

bool CrcGood(const QByteArray& frame, qsizetype length)
{
    const std::uint16_t crc = Crc16(frame.constData(), length - 2);
    return Byte(frame, length - 2) == (crc & 0xFF) && Byte(frame, length - 1) == (crc >> 8);
}

// An answer that belongs to no request, for the message: its first bytes
// in hexadecimal, which read the same in every language.
std::string Described(const QByteArray& rtu)
{
    constexpr qsizetype shown = 12;
    std::string text = rtu.left(shown).toHex(' ').toStdString();
    if (rtu.size() > shown)
        text += " ...";
    return text;
}

// Requests whose late answers a Modbus TCP peer may still send: an answer
// with the number of one of the last so many is dropped.
constexpr int RememberedTransactions = 64;

}  // namespace

// Where the frame at the start of m_in stands. request is the PDU that was
// sent.
NetworkMaster::Status NetworkMaster::status(int slave, const QByteArray& request, qsizetype* length) const
{
    const std::uint8_t function = Byte(request, 0);
    const auto functionOk = [&](std::uint8_t f) { return f == function || f == (function | 0x80); };
    if (m_url.kind == PortKind::ModbusTcp) {
        // Transaction, protocol 0, length, unit, then the PDU.
        bool earlier = false;
        if (m_in.size() >= 2) {
            const int behind = std::uint16_t(m_transaction - (Byte(m_in, 0) << 8 | Byte(m_in, 1)));
            earlier = behind > 0 && behind < std::min(m_transactionsSent, RememberedTransactions);
            if (behind != 0 && !earlier)
                return Status::Garbage;
        }
        if (m_in.size() >= 4 && (Byte(m_in, 2) != 0 || Byte(m_in, 3) != 0))
            return Status::Garbage;
        if (m_in.size() < 6)
            return Status::NeedMore;
        const int announced = Byte(m_in, 4) << 8 | Byte(m_in, 5);
        if (announced > MaxMbapLength)
            return Status::TooLong;
        if (announced < 2)
            return Status::Garbage;
        *length = 6 + announced;
        if (m_in.size() < *length)
            return Status::NeedMore;
        if (earlier)
            return Status::Late;
        if (Byte(m_in, 6) != slave || !functionOk(Byte(m_in, 7)))
            return Status::Foreign;
        return Status::Complete;
    }
    // Address, function code, data, CRC.
    *length = RtuAnswerLength(m_in);
    if (*length < 0)
        return Status::Garbage;
    if (*length == 0 || m_in.size() < *length)
        return Status::NeedMore;
    const std::uint8_t answered = Byte(m_in, 1);
    const bool matches = Byte(m_in, 0) == slave && functionOk(answered) &&
                         (function != 0x03 || (answered & 0x80) || Byte(m_in, 2) == ReadAnswerBytes(request));
    if (!CrcGood(m_in, *length))
        return Status::Damaged;
    if (matches)
        return Status::Complete;
    // A whole answer to something else: late, when its slave still owes one.
    return m_owing.count(Byte(m_in, 0)) != 0 ? Status::Late : Status::Foreign;
}

bool NetworkMaster::wholeRtuAnswer() const
{
    const qsizetype length = RtuAnswerLength(m_in);
    return length > 0 && m_in.size() >= length && CrcGood(m_in, length);
}

void NetworkMaster::dropLate(qsizetype length)
{
    trace("rx", m_in.left(length), false, "answer dropped: it came after its time-out");
    m_in.remove(0, length);
    ++m_lateAnswers;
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
        Status now = status(slave, request, &length);
        while (now == Status::Late) {
            dropLate(length);
            now = status(slave, request, &length);
        }
        switch (now) {
        case Status::NeedMore:
        case Status::Late:
            return;
        case Status::Complete:
            // More than the answer is a peer out of step, unless earlier
            // tries of this request may still be answered (their answers
            // are absorbed before the next request) or Modbus TCP numbers
            // tell what follows.
            if (m_in.size() > length && m_url.kind != PortKind::ModbusTcp && m_owing.count(slave) == 0) {
                fail("the answer ran on past the end of its frame");
                outcome = Outcome::Failed;
            } else {
                m_answerLength = length;
                outcome = Outcome::Complete;
            }
            break;
        case Status::Damaged:
            outcome = Outcome::Damaged;
            break;
        case Status::Foreign:
            fail("an answer came that belongs to no request waiting for it (%s)",
                 Described(rtuFrame(m_in.left(length))));
            outcome = Outcome::Failed;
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
    look();
    if (outcome == Outcome::Silent && !m_failure)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(&m_socket, nullptr, &loop, nullptr);
    // A frame cut short by the time-out was damaged on its way.
    if (outcome == Outcome::Silent && !m_in.isEmpty())
        outcome = Outcome::Damaged;
    return outcome;
}

bool NetworkMaster::drain()
{
    m_owing.clear();
    m_mustDrain = false;
    QEventLoop loop;
    QTimer quiet;
    quiet.setSingleShot(true);
    QTimer limit;
    limit.setSingleShot(true);
    const auto absorb = [&] {
        take();
        if (m_in.isEmpty())
            return;
        trace("rx", m_in, false, "answer dropped: it came after its time-out");
        ++m_lateAnswers;
        m_in.clear();
        quiet.start(m_timeout);
    };
    QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        fail("the line did not fall quiet after an answer that came late");
        loop.quit();
    });
    QObject::connect(&m_socket, &QTcpSocket::readyRead, &loop, absorb);
    QObject::connect(&m_socket, &QTcpSocket::disconnected, &loop, [&] {
        if (!m_failure)
            fail("the peer closed the connection");
        loop.quit();
    });
    QObject::connect(&m_socket, &QTcpSocket::errorOccurred, &loop, [&] {
        if (m_socket.error() == QAbstractSocket::RemoteHostClosedError)
            return;
        fail("the connection failed: %s", m_socket.errorString().toStdString());
        loop.quit();
    });
    quiet.start(m_timeout);
    // However late answers keep coming, the wait ends.
    limit.start(4 * m_timeout);
    absorb();
    if (!m_failure)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(&m_socket, nullptr, &loop, nullptr);
    return !m_failure;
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
    const bool rtu = m_url.kind != PortKind::ModbusTcp;
    if (rtu) {
        // What came since the last answer: late answers the account
        // expects, else a peer out of step.
        take();
        const auto owing = m_owing.find(slave);
        if (m_mustDrain || (owing != m_owing.end() && owing->second != request)) {
            if (!drain())
                return LinkNoResponse;
        } else if (!m_in.isEmpty() && m_owing.empty()) {
            if (wholeRtuAnswer())
                fail("an answer came that belongs to no request waiting for it (%s)",
                     Described(m_in.left(RtuAnswerLength(m_in))));
            else
                fail("the peer sent bytes that are no Modbus answer%s", PeerText(m_in));
            return LinkNoResponse;
        }
    }
    bool damaged = false;
    for (int attempt = 0; attempt <= m_retries; ++attempt) {
        QByteArray frame;
        if (!rtu) {
            ++m_transaction;
            ++m_transactionsSent;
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
            const QByteArray received = m_in.left(m_answerLength);
            m_in.remove(0, m_answerLength);
            trace("rx", received, false);
            const qsizetype headerSize = rtu ? 1 : 7;
            const qsizetype trailerSize = rtu ? 2 : 0;
            *answer = received.mid(headerSize, received.size() - headerSize - trailerSize);
            if (Byte(*answer, 0) & 0x80) {
                *exceptionCode = answer->size() > 1 ? Byte(*answer, 1) : 0xFF;
                return LinkException;
            }
            return LinkOk;
        }
        case Outcome::Damaged:
            trace("rx", m_in, false, "answer dropped: damaged or cut short");
            damaged = true;
            if (rtu) {
                // The rest of a damaged answer may still come: the stream
                // is quiet again before the next request.
                m_mustDrain = true;
                m_owing[slave] = request;
                if (attempt < m_retries && !drain())
                    return LinkNoResponse;
            }
            break;
        case Outcome::Silent:
            trace("rx", {}, false, "time-out: no answer within " + std::to_string(m_timeout) + " ms");
            if (rtu)
                m_owing[slave] = request;
            break;
        case Outcome::Failed:
            return LinkNoResponse;
        }
    }
    return damaged ? LinkTransmissionError : LinkNoResponse;
}

}  // namespace pravik::modbus
