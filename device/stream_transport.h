// What the transports of a network port (tcp://, rfc2217://, modbus-tcp://)
// share: a TCP connection, made at the first transfer and waited for in a
// local event loop that lets no user input in, as every transfer is; the
// wait for an answer; the trace of each frame; and the failure that ends
// the connection for good. How a request is framed and an answer found in
// the stream is each scheme's own (RtuStreamTransport, Rfc2217Transport,
// ModbusTcpTransport).
//
// A stream carries no timing, so a frame ends by its length, not by
// silence. A peer that cannot be reached, refuses, stays silent, answers
// garbage, sends without end, announces a frame longer than any Modbus frame
// or closes mid-frame ends the transfer within its time-out, and the
// connection is then dead with the cause kept for the message. The next
// task opens a new one.
//
// An answer that comes after its time-out is never taken for the answer to
// another request; how a scheme tells late answers is its own.
#pragma once

#include "device/traffic_trace.h"
#include "device/transport.h"

#include <pravik/port_url.h>

#include <QByteArray>
#include <QTcpSocket>

#include <optional>
#include <string>

namespace pravik::modbus {

class StreamTransport : public Transport {
  public:
    ~StreamTransport() override;
    StreamTransport(const StreamTransport&) = delete;
    StreamTransport& operator=(const StreamTransport&) = delete;

    LinkResult transact(int slave, const QModbusRequest& request, QByteArray* answer,
                        int* exceptionCode) override;
    // The line speed is the server's; only rfc2217:// sets it.
    void setSpeed(int baud) override { m_baud = baud; }
    void setTimeout(int milliseconds) override { m_timeout = milliseconds; }
    void setRetries(int retries) override { m_retries = retries; }
    PortNature nature() const override { return PortNature::NetworkSpeedFixed; }
    // How many answers came too late for their request and were dropped
    // since the connection was made: a sign the time-out is too short for
    // the network.
    int lateAnswers() const override { return m_lateAnswers; }
    const PortFailure* failure() const override { return m_failure ? &*m_failure : nullptr; }
    void close() override;

    // No connection is waited for longer than this, whatever the time-out.
    // The messages of a connection that ran out of time name it ("within
    // 2 s") in every catalogue.
    static constexpr int ConnectLimitMs = 2000;
    static_assert(ConnectLimitMs == 2000, "the connect messages say 2 s: change them and the catalogues too");

  protected:
    // traceName: the name the traffic trace gives the port ("COM3", or the
    // URL).
    StreamTransport(PortUrl url, std::string traceName);

    // Where the frame at the start of m_in stands.
    enum class Status { NeedMore, Complete, Damaged, Late, Foreign, Garbage, TooLong };

    // The request (function code and data) to the slave as one frame, as
    // the trace shows it.
    virtual QByteArray frame(int slave, const QByteArray& request) = 0;
    // The frame's bytes as they go on the stream.
    virtual QByteArray onStream(const QByteArray& frame) const { return frame; }
    // Bytes that came from the stream: what they carry goes to m_in.
    virtual void received(const QByteArray& bytes) { m_in += bytes; }
    // The connection has just been made.
    virtual void connected() {}
    // Where the frame at the start of m_in stands as an answer to the
    // request; *length gets its length once known.
    virtual Status status(int slave, const QByteArray& request, qsizetype* length) const = 0;
    // The answer's function code and data out of a whole frame.
    virtual QByteArray pduOf(const QByteArray& frame) const = 0;
    // The frame as the RTU frame it stands for (unit, PDU, CRC), for the
    // trace and the messages.
    virtual QByteArray rtuFrame(const QByteArray& bytes) const { return bytes; }
    // Whether bytes after a whole answer can be told apart (late answers of
    // earlier tries), rather than a peer out of step.
    virtual bool mayFollowAnswer(int slave) const = 0;
    // Before the first try of a request: false when the connection failed.
    virtual bool beforeRequest(int /*slave*/, const QByteArray& /*request*/) { return true; }
    // After a try whose answer came damaged; retryFollows: another try of
    // it comes. False when the connection failed meanwhile.
    virtual bool afterDamaged(int /*slave*/, const QByteArray& /*request*/, bool /*retryFollows*/)
    {
        return true;
    }
    // After a try that got no answer.
    virtual void afterSilent(int /*slave*/, const QByteArray& /*request*/) {}

    // reason: an English message identifier; a "%s" in it stands for
    // argument (the socket's or the peer's own words).
    void fail(const std::string& reason, const std::string& argument = {});
    void send(const QByteArray& bytes);
    // Moves what the socket holds into m_in (through received()).
    void take();
    // A line of the traffic trace, when one is installed: the frame as the
    // stream carries it and what it is (decoded from rtuFrame, or the note).
    void trace(const char* direction, const QByteArray& bytes, bool request,
               const std::string& note = {}) const;
    // Drops an answer that came too late, with a line in the trace.
    void dropLate(qsizetype length);

    // An answer that belongs to no request, for the message: its first
    // bytes in hexadecimal, which read the same in every language.
    static std::string described(const QByteArray& rtu);
    // What a peer that is no Modbus device said, when it is a line of text.
    static std::string peerText(const QByteArray& bytes);

    const PortUrl m_url;
    QTcpSocket m_socket;
    int m_timeout = 1000;
    int m_baud = 9600;
    bool m_connected = false;
    QByteArray m_in;
    int m_lateAnswers = 0;
    std::optional<PortFailure> m_failure;

  private:
    enum class Outcome { Complete, Damaged, Silent, Failed };

    bool connectToPeer();
    Outcome await(int slave, const QByteArray& request);

    std::string m_traceName;
    TrafficTrace* m_trace = InstalledTrafficTrace();
    int m_retries = 3;
    qsizetype m_answerLength = 0;  // of the answer await() found complete
};

}  // namespace pravik::modbus
