// Which registers a register file may hold and which values each may take,
// for the kind selected when a file is loaded.
//
// The check collects two lists: registers whose value is out of range and
// registers this program does not know. A file written by newer firmware
// (its version above the one the program offers) may hold
// registers this program does not know yet, so for such a file the unknown
// ones are forgiven; values out of range never are.
#pragma once

#include "files/register_file_format.h"

#include "model/device_catalogue.h"
#include "model/firmware_features.h"

#include <cstdint>
#include <span>
#include <string>

namespace pravik {

enum class RegisterVerdict : std::uint8_t { Valid, OutOfRange, Unknown };

// How one register of a file fares for the given kind. The version and build
// registers (40, 41) take any value.
RegisterVerdict CheckRegister(std::uint16_t reg, std::uint16_t value, DeviceKind kind);

struct RegisterListVerdict {
    // "0x0016, 0x0015": the registers in reverse file order, each as "0x"
    // and four upper-case hexadecimal digits. The unknown list is empty for
    // a newer file.
    std::string outOfRange;
    std::string unknown;
    // The file's version (its header's version word, then its build) is
    // above the offered one.
    bool newer = false;

    bool refused() const { return !outOfRange.empty() || !unknown.empty(); }
};

// Checks every entry in file order. The entry at index 0 is the file's
// start mark and is never reported, whatever it holds.
RegisterListVerdict ValidateRegisterList(std::span<const RegisterEntry> list, DeviceKind kind,
                                         FirmwareVersion current);

}  // namespace pravik
