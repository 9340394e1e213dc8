// What the virtual device is: its kind and the firmware it claims to run.
#pragma once

#include <cstdint>

namespace sim {

// The part of each device kind that shows on the wire: the identification byte
// in register 33, the channel count and whether it drives two outputs.
struct KindTraits {
    std::uint8_t identificationByte;
    std::uint8_t channels;
    bool outputs;
    bool rtdConnection;  // per-channel 2-/3-wire register at 0x140 + 0x10 * (n-1)
    bool fixedLayout;    // kinds 2 and 3: no trigger register
};

inline constexpr KindTraits KindTraitsTable[22] = {
    {0x7A, 8, false, false, false}, {0x6B, 8, false, false, false}, {0x68, 5, false, false, true},
    {0x64, 5, false, false, true},  {0x9C, 8, false, false, false}, {0x62, 8, false, false, false},
    {0x7A, 8, true, false, false},  {0x6B, 8, true, false, false},  {0x9C, 8, true, false, false},
    {0x62, 8, true, false, false},  {0x58, 8, true, false, false},  {0x57, 8, true, false, false},
    {0x56, 8, true, false, false},  {0x55, 8, true, false, false},  {0x59, 8, true, false, false},
    {0x5B, 8, true, false, false},  {0x5A, 8, true, false, false},  {0x5C, 8, true, false, false},
    {0x50, 8, true, false, false},  {0x51, 8, true, true, false},   {0x52, 8, true, false, false},
    {0x53, 8, true, true, false},
};

struct DeviceProfile {
    int kind = 19;
    std::uint16_t version = 0x0334;  // major in the high byte, minor in the low byte
    std::uint16_t build = 1;
    std::uint16_t serial1 = 0x1234;
    std::uint16_t serial2 = 0x5678;
    int identificationByte = -1;  // -1: the kind's own
    int channelsWord = -1;        // register 44 as reported; -1: the kind's channel count
    std::uint16_t memoryKb = 4096;
    std::uint16_t memoryUsed = 1024;
    std::uint32_t remainingSeconds = 0x0001CC80;  // 32 h 44 min 48 s
    std::uint16_t usbVersion = 0x0105;            // USB controller version word; 0 = none

    const KindTraits& traits() const { return KindTraitsTable[kind]; }
    // The firmware a device of the kind runs unless told otherwise. Kinds
    // without outputs (0-5) run firmware older than 3.00 build 978: from
    // there on their identification byte counts as that of the kind with
    // outputs.
    std::uint16_t defaultVersion() const { return traits().outputs ? 0x0334 : 0x0230; }
    std::uint8_t idByte() const
    {
        return identificationByte >= 0 ? std::uint8_t(identificationByte) : traits().identificationByte;
    }
    // Firmware version and build at least major.minor build b (minor as shown, in hexadecimal).
    bool firmwareAtLeast(int major, int minor, int b) const
    {
        return ((std::uint32_t(version) << 16) | build) >=
               ((std::uint32_t(major) << 24) | (std::uint32_t(minor) << 16) | std::uint32_t(b));
    }
};

}  // namespace sim
