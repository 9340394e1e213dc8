// The firmware-update start mode, fixed for the whole run by the command
// line: 0 normal operation, 255 update of whatever kind is selected, 1 to 22
// update of kind mode - 1 (the kind is fixed and the device is not asked who
// it is before the update).
#pragma once

#include "model/device_catalogue.h"

namespace pravik {

inline constexpr int UpdateModeNone = 0;
inline constexpr int UpdateModeAny = 255;

// Modes 1 to 22 name a kind.
constexpr bool IsKindUpdateMode(int mode)
{
    return mode >= 1 && mode <= KindCount;
}

// The kind an update mode fixes; 0 in modes 0 and 255.
constexpr DeviceKind UpdateKindOf(int mode)
{
    return IsKindUpdateMode(mode) ? static_cast<DeviceKind>(mode - 1) : DeviceKind{0};
}

// The kind whose image an update writes and which identification expects:
// the fixed kind in modes 1 to 22, otherwise the selected one.
constexpr DeviceKind TargetKind(int mode, DeviceKind selected)
{
    return IsKindUpdateMode(mode) ? UpdateKindOf(mode) : selected;
}

}  // namespace pravik
