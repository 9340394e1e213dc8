// The result of every register transfer: over Modbus RTU, over the file
// pseudo-slave, or from a device a test plays in-process.
#pragma once

namespace pravik {

// The numbers are those the Modbus master hands back. Values outside the
// named ones are failures without a message of their own. A result is never
// dropped: it goes to CheckLinkResult or decides what happens next.
// (Formatting is off for the enum: the formatter glues its brace to the
// attribute.)
// clang-format off
enum class [[nodiscard]] LinkResult : int {
    // Any other failure: no connection, a request that could not be made.
    LinkFailed = 1,
    // Transfer done; for a read the buffer holds the values.
    LinkOk = 4,
    // The device did not answer (or its port failed while open).
    LinkNoResponse = 5,
    // The device did not understand the request.
    LinkUnknownQuery = 6,
    // The answer was damaged.
    LinkTransmissionError = 7,
    // The device answered with a Modbus exception; the link knows its code.
    LinkException = 9,
};
// clang-format on
// The names carry their type already: LinkOk, not LinkResult::LinkOk.
using enum LinkResult;

}  // namespace pravik
