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
//
// An answer that comes after its time-out is never taken for the answer to
// another request. Over Modbus TCP the transaction number tells: an answer
// with the number of an earlier request is dropped and the wait goes on.
// RTU frames carry no such number, so the master keeps account of the
// requests whose answers may still come (each try that timed out) and
// absorbs them: a retry of the same request takes whichever answer comes
// first, since both are answers to it; an answer from another slave that
// still owes one is dropped; and before a different request to a slave that
// owes one, or after a damaged answer, the master drains what arrives until
// the line has been quiet for a time-out. Bytes that no such account
// expects mean the stream is out of step, and the transfer fails rather
// than guess. On a line where nothing went wrong none of this waits.
#pragma once

#include "device/modbus.h"
#include "device/traffic_trace.h"

#include <pravik/port_url.h>
#include <pravik/telnet_com_port.h>

#include <QByteArray>
#include <QTcpSocket>

#include <cstdint>
#include <map>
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
    // How many answers came too late for their request and were dropped
    // since the connection was made: a sign the time-out is too short for
    // the network.
    int lateAnswers() const { return m_lateAnswers; }
    void close();

    // No connection is waited for longer than this, whatever the time-out.
    // The messages of a connection that ran out of time name it ("within
    // 2 s") in every catalogue.
    static constexpr int ConnectLimitMs = 2000;
    static_assert(ConnectLimitMs == 2000, "the connect messages say 2 s: change them and the catalogues too");

  private:
    enum class Outcome { Complete, Damaged, Silent, Failed };
    enum class Status { NeedMore, Complete, Damaged, Late, Foreign, Garbage, TooLong };

    bool connectToPeer();
    // reason: an English message identifier; a "%s" in it stands for
    // argument (the socket's or the peer's own words).
    void fail(const std::string& reason, const std::string& argument = {});
    void send(const QByteArray& bytes);
    // Moves what the socket holds into m_in (telnet framing taken off).
    void take();
    Outcome await(int slave, const QByteArray& request);
    // Where the frame at the start of m_in stands; *length gets its length
    // once known.
    Status status(int slave, const QByteArray& request, qsizetype* length) const;
    // Drops an answer that came too late, with a line in the trace.
    void dropLate(qsizetype length);
    // Absorbs what arrives until the line has been quiet for a time-out;
    // false when the connection failed meanwhile.
    bool drain();
    // Whether the bytes at the start of m_in are a whole, undamaged RTU
    // answer of any request.
    bool wholeRtuAnswer() const;
    // A line of the traffic trace, when one is installed: the frame as the
    // line carries it (for Modbus TCP the unit, PDU and CRC it stands for)
    // and what it is.
    // Modbus TCP bytes as the RTU frame they stand for (unit, PDU, CRC);
    // other bytes as they are.
    QByteArray rtuFrame(const QByteArray& bytes) const;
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
    int m_transactionsSent = 0;
    QByteArray m_in;
    // RTU: the slaves that may still answer a request that timed out, with
    // that request; and whether damaged bytes must be drained before the
    // next request.
    std::map<int, QByteArray> m_owing;
    bool m_mustDrain = false;
    int m_lateAnswers = 0;
    qsizetype m_answerLength = 0;  // of the answer await() found complete
    std::optional<PortFailure> m_failure;
};

}  // namespace pravik::modbus
