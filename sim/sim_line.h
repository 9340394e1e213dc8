// The serial line as the virtual device sees it, and the two faces the device
// shows on it: the Modbus RTU slave of normal operation and the serial
// bootloader it restarts into for a firmware update.
//
// pravik-sim owns the pseudo-terminal and the line; it hands every byte that
// arrives from the master to the current personality, which answers through
// the line. Pacing (holding each byte for its time on the wire at the current
// speed) is the line's job, so a personality never sleeps to imitate the wire.
#pragma once

#include <QByteArray>

namespace sim {

class SimLine {
  public:
    virtual ~SimLine() = default;
    // Queue bytes for the master; with --pace they leave at the line speed.
    virtual void send(const QByteArray& bytes) = 0;
    // The device's UART speed from now on (the bootloader changes it on request).
    virtual void setSpeed(int baud) = 0;
    virtual int speed() const = 0;
};

class SimPersonality {
  public:
    virtual ~SimPersonality() = default;
    // Bytes as they arrive from the master, in order, possibly split anywhere.
    virtual void received(const QByteArray& bytes) = 0;
    // Called when the line has been quiet for the silent interval of the
    // current speed (3.5 character times); a framer may close a frame here.
    virtual void lineIdle() {}
};

}  // namespace sim
