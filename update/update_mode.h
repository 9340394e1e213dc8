// The firmware-update start modes and what follows from them: which kind's
// image is written, how many pages, at which bootloader speed, and when the
// update button `Bootloaduj` is offered.
//
// The mode is fixed for the whole run: 0 normal operation, 255 update of
// whatever kind is selected, 1 to 22 update of kind mode - 1 (the kind is
// fixed and the device is not asked who it is before the update).
#pragma once

#include "model/device_catalogue.h"

#include <QString>

#include <cstdint>
#include <optional>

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

// The kind whose image an update writes: the fixed kind in modes 1 to 22,
// otherwise the selected one.
constexpr DeviceKind TargetKind(int mode, DeviceKind selected)
{
    return IsKindUpdateMode(mode) ? UpdateKindOf(mode) : selected;
}

// Kinds 0 to 5 have 512 flash pages, the others 1024; the last four pages
// are never written.
constexpr int PageTotal(DeviceKind kind)
{
    return kind <= 5 ? 508 : 1020;
}

// The loader's speed choice: 2 = 38400 bit/s when the user asked for the
// slower line, else 0 = 115200 bit/s.
constexpr std::uint8_t SpeedChoice(bool slow)
{
    return slow ? 2 : 0;
}

// The loader's image identifier of a kind: its device code in four
// upper-case hexadecimal digits ("017A" for kind 0).
QString ImageIdentifier(DeviceKind kind);

// When `Bootloaduj` is enabled. In normal operation only an identification
// that finds newer firmware for the device enables it; in the update modes it
// is on from the start.
constexpr bool BootloadujEnabledAtStart(int mode)
{
    return mode != UpdateModeNone;
}
// After a kind is chosen in the device list: off in normal operation,
// otherwise unchanged (nothing).
constexpr std::optional<bool> BootloadujAfterKindChosen(int mode)
{
    return mode == UpdateModeNone ? std::optional<bool>(false) : std::nullopt;
}
// After an update: on again after a failure, so it can be tried again; after
// a success only in the update modes (the device now runs what is offered).
constexpr bool BootloadujAfterUpdate(int mode, bool succeeded)
{
    return !succeeded || mode != UpdateModeNone;
}

}  // namespace pravik
