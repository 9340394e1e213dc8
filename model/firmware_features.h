// What the firmware of the last identified device offers. Identification
// fills these from the version and build registers; the register map and the
// pages read them to decide which optional register groups exist.
#pragma once

#include "model/device_catalogue.h"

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
// both as shown: 1.21 is 0x0121) and the build number. Versions order by the
// word, then the build.
struct FirmwareVersion {
    std::uint16_t word = 0;
    std::uint16_t build = 0;

    auto operator<=>(const FirmwareVersion&) const = default;
    bool operator==(const FirmwareVersion&) const = default;
};

// major.minor build b, with major and minor as shown (1.21 is major 0x01,
// minor 0x21); each part is taken by the width it has in the version
// registers, so a build is counted by its low 16 bits.
constexpr FirmwareVersion FirmwareVersionOf(unsigned major, unsigned minor, std::uint32_t build)
{
    return {static_cast<std::uint16_t>((major & 0xFFu) << 8 | (minor & 0xFFu)),
            static_cast<std::uint16_t>(build & 0xFFFFu)};
}

constexpr bool VersionAtLeast(FirmwareVersion v, std::uint8_t major, std::uint8_t minor, std::uint16_t build)
{
    return v >= FirmwareVersionOf(major, minor, build);
}

// Everything the firmware version decides, each from the version and build
// it applies from. The first six are the bits of FirmwareFeatures; the others
// are read straight from the version where they are needed.
enum class FirmwareRule : std::uint8_t {
    UserChannels,
    LanguageRead,
    LanguageSelect,
    UpdateErases,
    Outputs,
    FourDigitTimes,
    EraseButton,           // identification enables the memory erase button
    UsbController,         // the USB controller version can be read at 0xFFF8
    SecondGenerationCode,  // the device code is the identification byte + 0x200, not + 0x100
};

struct FirmwareRuleRow {
    FirmwareRule rule;
    FirmwareVersion from;
    bool whenOlder;            // applies to firmware older than `from` instead
    FirmwareFeatures feature;  // its bit in FirmwareFeatures, 0 when none
};

inline constexpr FirmwareRuleRow FirmwareRules[] = {
    {FirmwareRule::UserChannels, FirmwareVersionOf(1, 0x30, 950), false, FeatUserChannels},
    {FirmwareRule::LanguageRead, FirmwareVersionOf(1, 0x40, 950), false, FeatLanguageRead},
    {FirmwareRule::LanguageSelect, FirmwareVersionOf(1, 0x50, 959), false, FeatLanguageSelect},
    {FirmwareRule::UpdateErases, FirmwareVersionOf(2, 0x00, 964), true, FeatUpdateErases},
    // One build below the second generation of device codes.
    {FirmwareRule::Outputs, FirmwareVersionOf(3, 0x00, 977), false, FeatOutputs},
    {FirmwareRule::FourDigitTimes, FirmwareVersionOf(3, 0x34, 1), false, FeatFourDigitTimes},
    {FirmwareRule::EraseButton, FirmwareVersionOf(1, 0x21, 948), false, 0},
    {FirmwareRule::UsbController, FirmwareVersionOf(2, 0x03, 964), false, 0},
    {FirmwareRule::SecondGenerationCode, FirmwareVersionOf(3, 0x00, 978), false, 0},
};

constexpr bool Applies(const FirmwareRuleRow& row, FirmwareVersion v)
{
    return (v >= row.from) != row.whenOlder;
}

// Whether the rule holds for firmware v.
constexpr bool FirmwareHas(FirmwareVersion v, FirmwareRule rule)
{
    for (const FirmwareRuleRow& row : FirmwareRules)
        if (row.rule == rule)
            return Applies(row, v);
    return false;
}

// The feature set an identification derives from the firmware version.
constexpr FirmwareFeatures FeaturesOf(FirmwareVersion v)
{
    FirmwareFeatures set = 0;
    for (const FirmwareRuleRow& row : FirmwareRules)
        if (Applies(row, v))
            set |= row.feature;
    return set;
}

// The DeviceCode of an identification byte read from a device or a file with
// firmware v: the byte plus 0x100, or plus 0x200 from the second generation
// of codes on.
constexpr DeviceCode DeviceCodeFor(std::uint8_t identificationByte, FirmwareVersion v)
{
    return static_cast<DeviceCode>(identificationByte +
                                   (FirmwareHas(v, FirmwareRule::SecondGenerationCode) ? 0x200 : 0x100));
}

}  // namespace pravik
