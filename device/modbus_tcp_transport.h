// Modbus TCP to a gateway (modbus-tcp://): each request goes out behind a
// header (transaction number, protocol 0, length, unit) and its answer ends
// by the length in the answer's header. The transaction number tells a late
// answer: one with the number of an earlier request is dropped and the wait
// goes on.
#pragma once

#include "device/stream_transport.h"

#include <cstdint>

namespace pravik::modbus {

class ModbusTcpTransport final : public StreamTransport {
  public:
    ModbusTcpTransport(PortUrl url, std::string traceName)
        : StreamTransport(std::move(url), std::move(traceName))
    {
    }

  protected:
    QByteArray frame(int slave, const QByteArray& request) override;
    Status status(int slave, const QByteArray& request, qsizetype* length) const override;
    QByteArray pduOf(const QByteArray& frame) const override { return frame.mid(7); }
    QByteArray rtuFrame(const QByteArray& bytes) const override;
    // The transaction numbers tell what follows an answer.
    bool mayFollowAnswer(int /*slave*/) const override { return true; }

  private:
    std::uint16_t m_transaction = 0;
    int m_transactionsSent = 0;
};

}  // namespace pravik::modbus
