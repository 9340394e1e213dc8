// The Modbus master of a network port (tcp://, rfc2217://, modbus-tcp://),
// behind the same calls as the serial one.
//
// RTU frames over a byte stream end by their expected length and CRC, not by
// silence: a stream carries no timing. Modbus TCP frames end by the length
// in their header. The connection is made at the first transfer and waited
// for in a local event loop that lets no user input in, as every transfer
// is; a peer that cannot be reached, refuses, stays silent, answers garbage,
// sends without end, announces a frame longer than any Modbus frame or
// closes mid-frame ends the transfer within its time-out, and the
// connection is then dead for good with the cause kept for the message. The
// next task opens a new one.
#pragma once

#include "device/modbus.h"
#include "device/traffic_trace.h"

#include <pravik/port_url.h>
#include <pravik/telnet_com_port.h>

#include <QByteArray>
#include <QTcpSocket>

#include <cstdint>
#include <optional>

namespace pravik::modbus {

class NetworkMaster {
  public:
    // port: the name the traffic trace gives the port ("COM3", or the URL).
    NetworkMaster(PortUrl url, std::string port);
    ~NetworkMaster();
    NetworkMaster(const NetworkMaster&) = delete;
    NetworkMaster& operator=(const NetworkMaster&) = delete;

    void setTimeout(int milliseconds) { m_timeout = milliseconds; }
    void setRetries(int retries) { m_retries = retries; }
    // The far line's speed; only an rfc2217:// port can set it.
    void setSpeed(int baud);

    // Sends the request (function code and data) to the slave and waits for
    // its answer, whose function code and data land in *answer. LinkOk,
    // LinkException (*exceptionCode set), LinkTransmissionError (only damaged
    // answers came) or LinkNoResponse (none came, or the connection failed:
    // see failure()).
    LinkResult transact(int slave, const QByteArray& request, QByteArray* answer, int* exceptionCode);

    const std::optional<PortFailure>& failure() const { return m_failure; }
    void close();

    // No connection is waited for longer than this, whatever the time-out.
    static constexpr int ConnectLimitMs = 2000;

  private:
    enum class Outcome { Complete, Damaged, Silent, Failed };
    enum class Status { NeedMore, Complete, Damaged, Garbage, TooLong };

    bool connectToPeer();
    // reason: an English message identifier; a "%s" in it stands for
    // argument (the socket's or the peer's own words).
    void fail(const std::string& reason, const std::string& argument = {});
    void send(const QByteArray& bytes);
    // Moves what the socket holds into m_in (telnet framing taken off).
    void take();
    Outcome await(int slave, const QByteArray& request);
    Status status(int slave, const QByteArray& request, qsizetype* length) const;
    // A line of the traffic trace, when one is installed: the frame as the
    // line carries it (for Modbus TCP the unit, PDU and CRC it stands for)
    // and what it is.
    void trace(const char* direction, const QByteArray& bytes, bool request,
               const std::string& note = {}) const;

    PortUrl m_url;
    std::string m_port;
    TrafficTrace* m_trace = InstalledTrafficTrace();
    QTcpSocket m_socket;
    TelnetComPort m_telnet;
    int m_timeout = 1000;
    int m_retries = 3;
    int m_baud = 9600;
    bool m_connected = false;
    std::uint16_t m_transaction = 0;
    QByteArray m_in;
    std::optional<PortFailure> m_failure;
};

}  // namespace pravik::modbus
