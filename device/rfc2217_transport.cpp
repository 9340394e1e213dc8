/*
 * Puts telnet serial-port control around the RTU stream transport: on connecting it sends the
 * greeting with the speed, outgoing frames are escaped, and incoming bytes pass through m_telnet,
 * which separates the data for m_in from replies sent back at once.
 */
#include "device/rfc2217_transport.h"

namespace pravik::modbus {

namespace {

QByteArray Bytes(const std::string& text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

}  // namespace

void Rfc2217Transport::setSpeed(int baud)
{
    RtuStreamTransport::setSpeed(baud);
    // Line settings go out only on a live, unfailed connection.
    if (m_connected && !m_failure)
        send(Bytes(TelnetComPort::lineSettings(baud)));
}

void Rfc2217Transport::connected()
{
    send(Bytes(TelnetComPort::greeting(m_baud)));
}

QByteArray Rfc2217Transport::onStream(const QByteArray& frame) const
{
    return Bytes(TelnetComPort::escape(reinterpret_cast<const std::uint8_t*>(frame.constData()),
                                       std::size_t(frame.size())));
}

void Rfc2217Transport::received(const QByteArray& bytes)
{
    std::string data;
    std::string reply;
    m_telnet.receive(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
                     &data, &reply);
    m_in.append(data.data(), qsizetype(data.size()));
    // Telnet negotiation answers go out at once, ahead of any frame.
    if (!reply.empty())
        send(Bytes(reply));
}

}  // namespace pravik::modbus
