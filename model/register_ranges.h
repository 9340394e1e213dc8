// The values each configuration register may hold for a device kind: what a
// register file is checked against when it is loaded, and what a setting of
// the field table may store.
#pragma once

#include "model/device_catalogue.h"
#include "model/registers.h"

#include <cstdint>
#include <optional>

namespace pravik {

// The values a register may take, read as unsigned or as two's complement.
struct ValueRange {
    bool isSigned;
    int min;
    int max;

    bool holds(int value) const { return value >= min && value <= max; }
    // The word read as this range reads it.
    int valueOf(std::uint16_t word) const { return isSigned ? static_cast<std::int16_t>(word) : word; }
};

// The range of a register for the kind; nothing for a register this program
// does not know. The identification register is judged on its own
// (IsValidIdentificationByte), the version and build registers take any
// value. A kind above 21 counts as kind 0.
std::optional<ValueRange> RegisterRange(Register reg, DeviceKind kind);

}  // namespace pravik
