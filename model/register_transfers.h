// What the register map needs of the register link: the three transfers and
// the check that turns a transfer's result into success or a reported failure.
//
// The register map lives in the model and knows nothing of ports, files or
// message boxes; the device layer's register link implements this interface
// (over Modbus RTU, or over the file pseudo-slave when the slave address is
// FILE_PSEUDO_SLAVE), and tests put a recording link in its place.
#pragma once

#include "model/link_result.h"

#include <cstdint>

namespace pravik {

// Slave address that sends transfers to the register list of a configuration
// file instead of a device. Compared on the low 16 bits of the slave.
inline constexpr std::uint16_t FILE_PSEUDO_SLAVE = 21605;  // 0x5465

class RegisterTransfers {
  public:
    virtual ~RegisterTransfers() = default;

    // Reads registers start .. start+count-1 into words[0 .. count-1].
    [[nodiscard]] virtual LinkResult ReadRegisters(std::uint16_t slave, std::uint16_t start,
                                                   std::uint16_t count, std::uint16_t* words) = 0;
    [[nodiscard]] virtual LinkResult WriteRegister(std::uint16_t slave, std::uint16_t reg,
                                                   std::uint16_t value) = 0;
    // Writes words[0 .. count-1] to registers start .. start+count-1.
    [[nodiscard]] virtual LinkResult WriteRegisters(std::uint16_t slave, std::uint16_t start,
                                                    std::uint16_t count, const std::uint16_t* words) = 0;

    // True for LinkOk; otherwise reports the failure and returns false.
    virtual bool CheckLinkResult(LinkResult result) = 0;
};

}  // namespace pravik
