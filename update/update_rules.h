// What follows from the firmware-update start mode: how many pages are
// written, at which bootloader speed, which image, and when the update button
// `Bootloaduj` is offered.
#pragma once

#include "model/device_catalogue.h"
#include "model/update_mode.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pravik {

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
