// Modbus RTU over a serial line of this computer, through Qt Serial Bus:
// the client keeps the silence between frames, checks each answer's CRC and
// that it answers the request, and hands it over as soon as its last byte
// has arrived. The line is 8 data bits, no parity, 1 stop bit.
//
// A port that fails while it is open (a USB adapter pulled, the far end of a
// pseudo-terminal gone) ends the transfer under way at once; the port is
// closed then, so nothing waits on or writes to a dead descriptor, and every
// later transfer ends at once with no answer.
#pragma once

#include "device/transport.h"

#include <memory>
#include <string>

namespace pravik::modbus {

// Opens the device at path; traceName is what the traffic trace calls the
// port ("COM3"). Null, with *failure telling why, when it cannot be opened.
std::unique_ptr<Transport> OpenSerialTransport(const std::string& path, const std::string& traceName,
                                               PortFailure* failure);

}  // namespace pravik::modbus
