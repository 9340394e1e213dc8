// What the firmware of the last identified device offers. Identification
// fills these from the version and build registers; the register map and the
// pages read them to decide which optional register groups exist.
#pragma once

#include <compare>
#include <cstdint>

namespace pravik {

using FirmwareFeatures = std::uint16_t;
inline constexpr FirmwareFeatures FeatUserChannels = 1;     // register 52, averaged channels
inline constexpr FirmwareFeatures FeatLanguageRead = 2;     // device language readable at 0xFFF7
inline constexpr FirmwareFeatures FeatLanguageSelect = 4;   // device language writable at 20
inline constexpr FirmwareFeatures FeatUpdateErases = 8;     // a firmware update erases the memory
inline constexpr FirmwareFeatures FeatOutputs = 16;         // output and alarm blocks
inline constexpr FirmwareFeatures FeatFourDigitTimes = 32;  // output times 0-9999 instead of 0-999
// Until a device has been identified every feature counts as present.
inline constexpr FirmwareFeatures AllFeatures = 0xFFFF;

constexpr bool HasFeature(FirmwareFeatures set, FirmwareFeatures feature)
{
    return (set & feature) != 0;
}

// The firmware version word (major in the high byte, minor in the low byte,
// both as shown: 1.21 is 0x0121) and the build number.
struct FirmwareVersion {
    std::uint16_t word = 0;
    std::uint16_t build = 0;

    auto operator<=>(const FirmwareVersion&) const = default;
    bool operator==(const FirmwareVersion&) const = default;
};

constexpr bool VersionAtLeast(FirmwareVersion v, std::uint8_t major, std::uint8_t minor, std::uint16_t build)
{
    const std::uint32_t have = std::uint32_t{v.word} << 16 | v.build;
    const std::uint32_t need = std::uint32_t{major} << 24 | std::uint32_t{minor} << 16 | build;
    return have >= need;
}

// The feature set an identification derives from the firmware version.
constexpr FirmwareFeatures FeaturesOf(FirmwareVersion v)
{
    struct Rule {
        FirmwareFeatures feature;
        std::uint8_t major, minor;
        std::uint16_t build;
        bool whenOlder;  // set when the firmware is older than the version
    };
    constexpr Rule rules[] = {
        {FeatUserChannels, 0x01, 0x30, 950, false},   {FeatLanguageRead, 0x01, 0x40, 950, false},
        {FeatLanguageSelect, 0x01, 0x50, 959, false}, {FeatUpdateErases, 0x02, 0x00, 964, true},
        {FeatOutputs, 0x03, 0x00, 977, false},        {FeatFourDigitTimes, 0x03, 0x34, 1, false},
    };
    FirmwareFeatures set = 0;
    for (const Rule& r : rules)
        if (VersionAtLeast(v, r.major, r.minor, r.build) != r.whenOlder)
            set |= r.feature;
    return set;
}

}  // namespace pravik
