// What a message about a link that failed says below its own text: the port
// the task used with the device it stands for, the line speed and the slave
// address, then what to check. The window and pravikctl show the same lines,
// since both get them with the message from the register link.
#pragma once

#include "device/modbus.h"

#include <QString>

#include <optional>
#include <string>

namespace pravik {

struct LinkSettings {
    int port = -1;  // COMn; -1 when no port was listed
    int speed = 0;  // bit/s
    // The slave address on the wire (255 for the address field's 0); none
    // when nothing was sent yet.
    std::optional<int> wireAddress;
    // The device the port stood for when it failed while open; empty: the
    // device it leads to now. A vanished device's name may be taken by
    // another at once (a new pseudo-terminal, the next adapter plugged in),
    // so a failed port is named by what it was.
    std::string device;
};

// "Serial port: COM7 (/dev/ttyUSB0)", "Baud rate: 9600 b/sec." and, when a
// request was sent, "Address: 1", one a line with the labels of the
// "Interface options" page; the device as the port list shows it. A network
// port is "Network port: COM7 (tcp://...)", or only its URL when the run
// named it so, and has a speed line only where Pravik sets the far line's
// speed (rfc2217://).
QString LinkSettingsText(const LinkSettings& link);

// The cause of a port's failure in the language of the messages, the
// system's or the peer's words in place.
QString PortFailureReason(const modbus::PortFailure& failure);

// What to check when a port cannot be opened, by the cause of the failure;
// empty when the message already says it.
QString PortOpenAdvice(const modbus::PortFailure& failure);
// What to check when no answer came: failure is the port's own failure while
// it was open, or null when the port is fine and the device stays silent.
QString NoResponseAdvice(const modbus::PortFailure* failure);

// What follows the message: an empty line, the settings, and when there is
// advice, another empty line and the advice.
QString LinkFailureLines(const LinkSettings& link, const QString& advice);

}  // namespace pravik
