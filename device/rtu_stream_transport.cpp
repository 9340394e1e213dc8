#include "device/rtu_stream_transport.h"

#include <pravik/modbus_crc.h>

#include <QEventLoop>
#include <QTimer>

namespace pravik::modbus {

namespace {

std::uint8_t Byte(const QByteArray& bytes, qsizetype i)
{
    return std::uint8_t(bytes.at(i));
}

std::uint16_t Crc16(const char* data, qsizetype size)
{
    return ModbusCrc(reinterpret_cast<const std::uint8_t*>(data), std::size_t(size));
}

// The bytes of an answer to a read of count registers that follow the
// function code: the byte count, then the values.
int ReadAnswerBytes(const QByteArray& request)
{
    return request.size() >= 5 ? 2 * (Byte(request, 3) << 8 | Byte(request, 4)) : 0;
}

// The length of the answer at the start of in, whatever request it answers:
// 0 while too few bytes have come to tell, -1 when no answer starts so.
qsizetype AnswerLength(const QByteArray& in)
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

}  // namespace

QByteArray RtuStreamTransport::frame(int slave, const QByteArray& request)
{
    // Address, function code, data, CRC.
    QByteArray framed = char(slave) + request;
    const std::uint16_t crc = Crc16(framed.constData(), framed.size());
    framed.append(char(crc & 0xFF));
    framed.append(char(crc >> 8));
    return framed;
}

QByteArray RtuStreamTransport::pduOf(const QByteArray& frame) const
{
    return frame.mid(1, frame.size() - 3);
}

StreamTransport::Status RtuStreamTransport::status(int slave, const QByteArray& request,
                                                   qsizetype* length) const
{
    const std::uint8_t function = Byte(request, 0);
    *length = AnswerLength(m_in);
    if (*length < 0)
        return Status::Garbage;
    if (*length == 0 || m_in.size() < *length)
        return Status::NeedMore;
    const std::uint8_t answered = Byte(m_in, 1);
    const bool functionOk = answered == function || answered == (function | 0x80);
    const bool matches = Byte(m_in, 0) == slave && functionOk &&
                         (function != 0x03 || (answered & 0x80) || Byte(m_in, 2) == ReadAnswerBytes(request));
    if (!CrcGood(m_in, *length))
        return Status::Damaged;
    if (matches)
        return Status::Complete;
    // A whole answer to something else: late, when its slave still owes one.
    return m_owing.count(Byte(m_in, 0)) != 0 ? Status::Late : Status::Foreign;
}

bool RtuStreamTransport::wholeAnswer() const
{
    const qsizetype length = AnswerLength(m_in);
    return length > 0 && m_in.size() >= length && CrcGood(m_in, length);
}

bool RtuStreamTransport::beforeRequest(int slave, const QByteArray& request)
{
    // What came since the last answer: late answers the account expects,
    // else a peer out of step.
    take();
    const auto owing = m_owing.find(slave);
    if (m_mustDrain || (owing != m_owing.end() && owing->second != request))
        return drain();
    if (!m_in.isEmpty() && m_owing.empty()) {
        if (wholeAnswer())
            fail("an answer came that belongs to no request waiting for it (%s)",
                 described(m_in.left(AnswerLength(m_in))));
        else
            fail("the peer sent bytes that are no Modbus answer%s", peerText(m_in));
        return false;
    }
    return true;
}

bool RtuStreamTransport::afterDamaged(int slave, const QByteArray& request, bool retryFollows)
{
    // The rest of a damaged answer may still come: the stream is quiet
    // again before the next request.
    m_mustDrain = true;
    m_owing[slave] = request;
    return !retryFollows || drain();
}

bool RtuStreamTransport::drain()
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

}  // namespace pravik::modbus
