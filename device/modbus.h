// The Modbus master the register link calls: nine plain calls over a
// connection handle (open, close, line speed, time-out, retries, the three
// transfers, the last exception code), each blocking until its answer is in,
// and four queries beside them that the messages and the trace use (the
// port's nature, why it failed, the cause in English, late answers).
//
// Every kind of port answers the same calls: the open makes a transport
// (transport.h) from the port's name; a serial line of this computer runs
// Qt Serial Bus, which addresses slaves 1 to 255 (0 goes out as 255). A call
// waits in a local event loop that lets timers and the port run but no user
// input, so nothing can start a second transfer meanwhile. Lines are 8N1.
//
// Results: LinkOk (4) done; LinkNoResponse (5) no answer within the time-out
// after every retry, or the port failed (see PortFailureOf);
// LinkTransmissionError (7) the answers that came were damaged (bad CRC, or
// not an answer to the request); LinkException (9) the device answered with
// an exception, whose code getLastExceptionCode then gives; LinkFailed (1)
// any other failure (no connection, a request that could not be made).
//
// A port that fails while it is open (a USB adapter pulled, the far end of a
// pseudo-terminal gone, a peer that closed the connection) ends the transfer
// under way at once; nothing waits on or writes to a dead descriptor, and
// every later transfer on the handle ends at once with 5.
//
// Qt's own modbus log lines are silenced: only the program's messages reach
// the user.
#pragma once

#include "model/link_result.h"

#include <cstdint>
#include <string>

namespace pravik::modbus {

struct Connection;
using Handle = Connection*;

// Why a port could not be opened or stopped working, for the message the
// user sees.
struct PortFailure {
    std::string path;  // the device that was tried, empty when the name resolves to none
    int error = 0;     // errno of the failing open, 0 when not known
    // The cause as an English message identifier, translated where it is
    // shown; a "%s" in it stands for argument.
    std::string reason;
    // The words of the system, of Qt or of the peer that the cause quotes,
    // shown as they are.
    std::string argument;
    bool network = false;  // the port is a network port (path is then its URL)
};

// Opens the port named "\\.\COMn" (or "COMn", a device path or a port URL)
// and stores the handle. A COMn whose ports-folder entry holds a URL, or a
// URL, is a network port: its connection is made at the first transfer, and
// a failure to connect ends that transfer as a port failing would. Returns
// exactly 1 on success; anything else leaves *handle null.
int OpenModBusRTUMaster(Handle* handle, const char* portName, PortFailure* failure = nullptr);
// The cause in English, argument in place: for the traffic trace.
std::string EnglishReason(const PortFailure& failure);

// Closes the connection stored at *handle and nulls it.
void CloseModBusRTUMaster(Handle* handle);

// Whether the connection is a network port and, if so, whether setCOMSpeed
// reaches the far line (only rfc2217:// does).
enum class PortNature { Local, NetworkSpeedSet, NetworkSpeedFixed };
PortNature PortNatureOf(Handle handle);

// Line speed in bit/s.
int setCOMSpeed(Handle handle, int speed);
// Time an answer may take to begin, in milliseconds.
int SetMBTimeouts(Handle handle, int milliseconds);
// How often a request is repeated after a time-out.
int SetMBnoRetry(Handle handle, int retries);

[[nodiscard]] LinkResult AskForWaitHoldRegisters(Handle handle, int slave, std::uint16_t start,
                                                 std::uint16_t count, std::uint16_t* words);
[[nodiscard]] LinkResult WriteWaitSingleRegister(Handle handle, int slave, std::uint16_t reg,
                                                 std::uint16_t value);
[[nodiscard]] LinkResult WriteWaitMultiRegisters(Handle handle, int slave, std::uint16_t start,
                                                 std::uint16_t count, const std::uint16_t* words);

// Exception code of the last exception answer on this connection.
int getLastExceptionCode(Handle handle);

// How many answers came after their time-out and were dropped on this
// connection (network ports; a local line drops them unseen): a sign the
// time-out is too short for the way to the device.
int LateAnswers(Handle handle);

// Why the port of this connection failed while open (path: the device it
// resolved to when opened); null while it works.
const PortFailure* PortFailureOf(Handle handle);

}  // namespace pravik::modbus
