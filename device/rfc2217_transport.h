// Modbus RTU over a telnet stream with the serial-port control option
// (rfc2217://): RTU framing as over a raw stream, with the telnet framing
// around the data, and the far line's speed and 8N1 set from here, on
// connecting and whenever the speed changes.
#pragma once

#include "device/rtu_stream_transport.h"

#include <pravik/telnet_com_port.h>

namespace pravik::modbus {

class Rfc2217Transport final : public RtuStreamTransport {
  public:
    Rfc2217Transport(PortUrl url, std::string traceName)
        : RtuStreamTransport(std::move(url), std::move(traceName))
    {
    }

    void setSpeed(int baud) override;
    PortNature nature() const override { return PortNature::NetworkSpeedSet; }

  protected:
    QByteArray onStream(const QByteArray& frame) const override;
    void received(const QByteArray& bytes) override;
    void connected() override;

  private:
    TelnetComPort m_telnet;
};

}  // namespace pravik::modbus
