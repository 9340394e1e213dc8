/*
 * Runs one Modbus transfer over a TCP stream for the network schemes, leaving framing and answer
 * recognition to the subclass hooks. transact() connects once through connectToPeer(), then for
 * each try frames, traces and sends the request and calls await(). await() runs a local event loop
 * that moves socket bytes into the shared buffer m_in and asks status() what the front of m_in is.
 * The first call to fail() keeps its cause in m_failure and aborts the socket; from then on every
 * transact() returns LinkNoResponse without touching the socket.
 */
#include "device/stream_transport.h"

#include <QEventLoop>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace pravik::modbus {

StreamTransport::StreamTransport(PortUrl url, std::string traceName)
    : m_url(std::move(url)), m_traceName(std::move(traceName))
{
    // Unread input waits in the system's buffer rather than in ours: a peer
    // that sends without end cannot fill the program's memory.
    m_socket.setReadBufferSize(4096);
}

StreamTransport::~StreamTransport()
{
    // abort() drops the connection at once and discards unwritten bytes, so destruction never
    // waits on a peer.
    m_socket.abort();
}

void StreamTransport::close()
{
    m_socket.abort();
}

std::string StreamTransport::peerText(const QByteArray& bytes)
{
    // At most 60 printable characters in quotes (a serial server's refusal
    // such as "port in use"), else nothing. The text is the peer's, so
    // nothing but plain printable ASCII passes.
    std::string text;
    for (char c : bytes) {
        // Line ends are skipped wherever they stand, so a reply such as "busy\r\n" reads as busy.
        if (c == '\r' || c == '\n')
            continue;
        // Any byte outside 0x20..0x7E rejects the whole text; with a signed char, bytes from 0x80
        // up are negative and fail the first test.
        if (c < 0x20 || c > 0x7E)
            return {};
        text += c;
    }
    if (text.empty())
        return {};
    // A 70-character line becomes its first 57 characters plus "...", 60 in all.
    if (text.size() > 60)
        text = text.substr(0, 57) + "...";
    return ": \"" + text + "\"";
}

std::string StreamTransport::described(const QByteArray& rtu)
{
    constexpr qsizetype shown = 12;
    // A 20-byte frame shows as its first 12 bytes, space-separated hex pairs, followed by " ...".
    std::string text = rtu.left(shown).toHex(' ').toStdString();
    if (rtu.size() > shown)
        text += " ...";
    return text;
}

void StreamTransport::trace(const char* direction, const QByteArray& bytes, bool request,
                            const std::string& note) const
{
    if (!m_trace)
        return;
    const QByteArray rtu = rtuFrame(bytes);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    // A note replaces the decoding; the bytes are still those of the stream, and only the
    // description comes from the RTU form.
    std::string what = note;
    if (what.empty())
        what = DecodeModbusFrame(reinterpret_cast<const std::uint8_t*>(rtu.constData()),
                                 std::size_t(rtu.size()), request);
    m_trace->frame(direction, m_traceName, data, std::size_t(bytes.size()), what);
}

void StreamTransport::fail(const std::string& reason, const std::string& argument)
{
    // Only the first cause is kept and traced; later calls only abort the socket again.
    if (!m_failure) {
        m_failure = PortFailure{m_url.text, 0, reason, argument, true};
        trace("rx", {}, false, EnglishReason(*m_failure));
    }
    m_socket.abort();
}

void StreamTransport::send(const QByteArray& bytes)
{
    // A connection the peer has closed is found out by the next transfer.
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return;
    m_socket.write(bytes);
    m_socket.flush();
}

bool StreamTransport::connectToPeer()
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
    // connectToHost() can end at once, connected or refused; the loop runs only while the lookup
    // or connection is still pending, and ends on connection, on an error or after ConnectLimitMs.
    if (m_socket.state() != QAbstractSocket::ConnectedState &&
        m_socket.state() != QAbstractSocket::UnconnectedState) {
        limit.start(ConnectLimitMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The loop dies with this call while the socket lives on, so its connections to the loop are
    // removed.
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
    // Sets TCP no-delay so a short request frame is sent at once instead of being held back.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Subclass hook, run once, as m_connected now short-cuts later calls.
    connected();
    return true;
}

void StreamTransport::take()
{
    // After fail() has aborted the socket, nothing more is read.
    if (!m_socket.isOpen())
        return;
    const QByteArray bytes = m_socket.readAll();
    // Acknowledge at once: a server that holds back the rest of an answer
    // until its first piece is acknowledged (Nagle's rule, a serial server
    // without nodelay) would otherwise wait for the system's delayed
    // acknowledgement, up to 40 ms a piece.
    int one = 1;
    ::setsockopt(int(m_socket.socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    received(bytes);
}

void StreamTransport::dropLate(qsizetype length)
{
    trace("rx", m_in.left(length), false, "answer dropped: it came after its time-out");
    m_in.remove(0, length);
    // Feeds lateAnswers(), the count of answers that came after their time-out.
    ++m_lateAnswers;
}

StreamTransport::Outcome StreamTransport::await(int slave, const QByteArray& request)
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    Outcome outcome = Outcome::Silent;
    const auto look = [&] {
        take();
        // Reset for each look, so a stale length from an earlier look is never used.
        qsizetype length = 0;
        Status now = status(slave, request, &length);
        // Several late answers can be queued, as from tries 1 and 2 when try 3 is awaited; each is
        // dropped and the next frame examined.
        while (now == Status::Late) {
            dropLate(length);
            now = status(slave, request, &length);
        }
        switch (now) {
        case Status::NeedMore:
        case Status::Late:
            // Only here does the loop keep running: the next readyRead or the time-out calls
            // again.
            return;
        case Status::Complete:
            // More than the answer is a peer out of step, unless the scheme
            // can tell what follows.
            if (m_in.size() > length && !mayFollowAnswer(slave)) {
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
                 described(rtuFrame(m_in.left(length))));
            outcome = Outcome::Failed;
            break;
        case Status::Garbage:
            fail("the peer sent bytes that are no Modbus answer%s", peerText(m_in));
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
            fail("the peer closed the connection mid-frame%s", peerText(m_in));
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
    // The limit starts before the first look, so time spent reading counts against the time-out.
    limit.start(m_timeout);
    // Bytes already in m_in or the socket, left from earlier tries, are examined before waiting,
    // since no readyRead may come for them.
    look();
    if (outcome == Outcome::Silent && !m_failure)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(&m_socket, nullptr, &loop, nullptr);
    // A frame cut short by the time-out was damaged on its way.
    if (outcome == Outcome::Silent && !m_in.isEmpty())
        outcome = Outcome::Damaged;
    return outcome;
}

LinkResult StreamTransport::transact(int slave, const QModbusRequest& modbusRequest, QByteArray* answer,
                                     int* exceptionCode)
{
    const QByteArray request = PduBytes(modbusRequest);
    // An empty request reaches the peer never and counts as no answer.
    if (m_failure || request.isEmpty())
        return LinkNoResponse;
    // The peer closed the connection between transfers: the cause is kept as for a close during
    // one.
    if (m_connected && m_socket.state() != QAbstractSocket::ConnectedState) {
        fail("the peer closed the connection");
        return LinkNoResponse;
    }
    if (!connectToPeer() || !beforeRequest(slave, request))
        return LinkNoResponse;
    bool damaged = false;
    // m_retries counts extra tries: 3 retries give 4 tries, attempts 0 to 3.
    for (int attempt = 0; attempt <= m_retries; ++attempt) {
        const QByteArray framed = frame(slave, request);
        trace("tx", framed, true);
        send(onStream(framed));
        switch (await(slave, request)) {
        case Outcome::Complete: {
            const QByteArray received = m_in.left(m_answerLength);
            // Only the answer leaves m_in; bytes after it, allowed only when mayFollowAnswer() is
            // true, stay for the next status().
            m_in.remove(0, m_answerLength);
            trace("rx", received, false);
            *answer = pduOf(received);
            // A function code with its top bit set is an exception answer; its one data byte is
            // the code, or 0xFF when there is none.
            if (std::uint8_t(answer->at(0)) & 0x80) {
                *exceptionCode = answer->size() > 1 ? std::uint8_t(answer->at(1)) : 0xFF;
                return LinkException;
            }
            return LinkOk;
        }
        case Outcome::Damaged:
            trace("rx", m_in, false, "answer dropped: damaged or cut short");
            damaged = true;
            // The hook gets whether another try follows; false ends the request at once.
            if (!afterDamaged(slave, request, attempt < m_retries))
                return LinkNoResponse;
            break;
        case Outcome::Silent:
            trace("rx", {}, false, "time-out: no answer within " + std::to_string(m_timeout) + " ms");
            afterSilent(slave, request);
            break;
        case Outcome::Failed:
            return LinkNoResponse;
        }
    }
    // A damaged answer on any try makes the result a transmission error even when later tries got
    // nothing, as the device did speak.
    return damaged ? LinkTransmissionError : LinkNoResponse;
}

}  // namespace pravik::modbus
