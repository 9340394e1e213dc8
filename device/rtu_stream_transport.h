// Modbus RTU frames over a byte stream: a raw TCP connection to a serial
// server (tcp://), and the base of rfc2217://.
//
// A frame ends by its expected length and CRC. RTU frames carry no number
// that ties an answer to its request, so the transport keeps account of the
// requests whose answers may still come (each try that timed out) and
// absorbs them: a retry of the same request takes whichever answer comes
// first, since both are answers to it; an answer from another slave that
// still owes one is dropped; and before a different request to a slave that
// owes one, or after a damaged answer, the transport drains what arrives
// until the line has been quiet for a time-out. Bytes that no such account
// expects mean the stream is out of step, and the transfer fails rather
// than guess. On a line where nothing went wrong none of this waits.
#pragma once

#include "device/stream_transport.h"

#include <map>

namespace pravik::modbus {

class RtuStreamTransport : public StreamTransport {
  public:
    RtuStreamTransport(PortUrl url, std::string traceName)
        : StreamTransport(std::move(url), std::move(traceName))
    {
    }

  protected:
    QByteArray frame(int slave, const QByteArray& request) override;
    Status status(int slave, const QByteArray& request, qsizetype* length) const override;
    QByteArray pduOf(const QByteArray& frame) const override;
    bool mayFollowAnswer(int slave) const override { return m_owing.count(slave) != 0; }
    bool beforeRequest(int slave, const QByteArray& request) override;
    bool afterDamaged(int slave, const QByteArray& request, bool retryFollows) override;
    void afterSilent(int slave, const QByteArray& request) override { m_owing[slave] = request; }

  private:
    // Absorbs what arrives until the line has been quiet for a time-out;
    // false when the connection failed meanwhile.
    bool drain();
    // Whether the bytes at the start of m_in are a whole, undamaged answer
    // of any request.
    bool wholeAnswer() const;

    // The slaves that may still answer a request that timed out, with that
    // request; and whether damaged bytes must be drained before the next
    // request.
    std::map<int, QByteArray> m_owing;
    bool m_mustDrain = false;
};

}  // namespace pravik::modbus
