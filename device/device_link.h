// What the device operations need of the register link: a connection to a
// serial port that a task opens at its start and closes at its end, and the
// register transfers over it.
//
// The register link implements it over Modbus RTU; tests put an in-process
// device behind it.
#pragma once

#include "model/register_transfers.h"

#include <QString>

namespace pravik {

// What carries the open connection: a serial port of this computer, or a
// network port, whose answers come later than the line speed alone says.
// Only an rfc2217:// port sets the far line's speed; behind tcp:// and
// modbus-tcp:// the line runs at whatever speed the server gives it.
enum class LineKind { Local, NetworkSpeedSet, NetworkSpeedFixed };

class DeviceLink : public RegisterTransfers {
  public:
    // Opens the connection to COM<portNumber> at the given line speed,
    // closing an open one first. A failure is reported to the user; isOpen
    // tells the caller the outcome.
    virtual void OpenLink(int portNumber, int speed) = 0;
    // Closes the connection if one is open; harmless otherwise.
    virtual void CloseLink() = 0;
    virtual bool isOpen() const = 0;
    // The port of the last OpenLink, for naming it in messages; -1 before.
    virtual int portNumber() const { return -1; }
    // How long the open connection waits for an answer and how often it
    // repeats an unanswered request, until the next open sets the link's
    // own values again. Only a search of the bus shortens them.
    virtual void setAnswerLimits(int /*timeoutMs*/, int /*retries*/) {}
    // What carries the open connection; Local when none is open.
    virtual LineKind lineKind() const { return LineKind::Local; }
    // Lines shown below the message of the next failed transfer, after its
    // own detail, until set again (empty: none): what the failure means for
    // the task in progress.
    virtual void setFailureNote(const QString& /*note*/) {}
};

}  // namespace pravik
