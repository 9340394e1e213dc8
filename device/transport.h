// What one open connection to a port does, whatever carries it: a serial
// line of this computer (Modbus RTU through Qt Serial Bus), RTU frames over
// a raw TCP stream (tcp://), over a telnet stream with the serial-port
// control option (rfc2217://), or Modbus TCP to a gateway (modbus-tcp://).
// Each is one implementation; the Modbus calls of modbus.h go through this
// interface alone, and only OpenTransport tells the kinds of port apart.
//
// Every call blocks as the Modbus calls do: a transfer waits for its answer
// in a local event loop that lets no user input in.
#pragma once

#include "device/modbus.h"
#include "model/link_result.h"

#include <QByteArray>
#include <QModbusPdu>

#include <memory>
#include <string>

namespace pravik::modbus {

class Transport {
  public:
    Transport() = default;
    virtual ~Transport() = default;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Sends the request to the slave (repeating it after a time-out as often
    // as setRetries allows) and waits for its answer. LinkOk: *answer holds
    // the answer's function code and data. LinkException: the device
    // answered with an exception, whose code lands in *exceptionCode.
    // LinkTransmissionError: only damaged answers came. LinkNoResponse: none
    // came, or the port failed (failure() then says why). LinkFailed: the
    // request could not be made.
    [[nodiscard]] virtual LinkResult transact(int slave, const QModbusRequest& request, QByteArray* answer,
                                              int* exceptionCode) = 0;

    // Line speed in bit/s; on a network port only where the far line can be
    // set from here.
    virtual void setSpeed(int baud) = 0;
    // Time an answer may take to begin, in milliseconds.
    virtual void setTimeout(int milliseconds) = 0;
    // How often a request is repeated after a time-out.
    virtual void setRetries(int retries) = 0;

    virtual PortNature nature() const = 0;
    // Answers that came after their time-out and were dropped.
    virtual int lateAnswers() const { return 0; }
    // Why the port failed while open; null while it works.
    virtual const PortFailure* failure() const = 0;
    virtual void close() = 0;
};

// The transport of a port name ("\\.\COMn", "COMn", a device path or a port
// URL); a COMn whose ports-folder entry holds a URL is a network port. Null,
// with *failure telling why, when the port cannot be opened. A network
// port's connection is made at its first transfer.
std::unique_ptr<Transport> OpenTransport(const std::string& portName, PortFailure* failure);

// A PDU's bytes as they go on the wire: function code, then the data.
QByteArray PduBytes(const QModbusPdu& pdu);

}  // namespace pravik::modbus
