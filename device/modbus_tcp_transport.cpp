#include "device/modbus_tcp_transport.h"

#include <pravik/modbus_crc.h>

#include <algorithm>

namespace pravik::modbus {

namespace {

// The longest Modbus TCP frame after its 6-byte header: unit, function code
// and 252 bytes of data.
constexpr int MaxMbapLength = 254;

// Requests whose late answers a peer may still send: an answer with the
// number of one of the last so many is dropped.
constexpr int RememberedTransactions = 64;

std::uint8_t Byte(const QByteArray& bytes, qsizetype i)
{
    return std::uint8_t(bytes.at(i));
}

}  // namespace

QByteArray ModbusTcpTransport::frame(int slave, const QByteArray& request)
{
    ++m_transaction;
    ++m_transactionsSent;
    const qsizetype length = request.size() + 1;
    const char header[] = {char(m_transaction >> 8), char(m_transaction & 0xFF), 0,          0,
                           char(length >> 8),        char(length & 0xFF),        char(slave)};
    return QByteArray(header, sizeof header) + request;
}

QByteArray ModbusTcpTransport::rtuFrame(const QByteArray& bytes) const
{
    if (bytes.isEmpty())
        return bytes;
    QByteArray rtu = bytes.mid(6);
    const std::uint16_t crc =
        ModbusCrc(reinterpret_cast<const std::uint8_t*>(rtu.constData()), std::size_t(rtu.size()));
    rtu.append(char(crc & 0xFF));
    rtu.append(char(crc >> 8));
    return rtu;
}

StreamTransport::Status ModbusTcpTransport::status(int slave, const QByteArray& request,
                                                   qsizetype* length) const
{
    const std::uint8_t function = Byte(request, 0);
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
    const std::uint8_t answered = Byte(m_in, 7);
    if (Byte(m_in, 6) != slave || (answered != function && answered != (function | 0x80)))
        return Status::Foreign;
    return Status::Complete;
}

}  // namespace pravik::modbus
