#include "files/register_list_check.h"

#include "model/config_image.h"
#include "model/registers.h"

#include <array>
#include <cstdio>

namespace pravik {

namespace {

// The values a register may take, read as unsigned or as two's complement.
struct ValueRange {
    bool isSigned;
    int min;
    int max;
};

constexpr ValueRange Any{false, 0, 0xFFFF};
constexpr ValueRange AtMost(int max)
{
    return {false, 0, max};
}
constexpr ValueRange Signed(int min, int max)
{
    return {true, min, max};
}

bool InRange(ValueRange range, std::uint16_t value)
{
    const int v = range.isSigned ? static_cast<std::int16_t>(value) : value;
    return v >= range.min && v <= range.max;
}

// Device-wide and output registers with a fixed range, first to last.
struct RangeRule {
    std::uint16_t first;
    std::uint16_t last;
    ValueRange range;
};

constexpr RangeRule FixedRules[] = {
    {17, 17, AtMost(1)},       // backlight
    {18, 19, AtMost(20)},      // brightness and contrast steps
    {20, 20, AtMost(4)},       // device language
    {40, 41, Any},             // firmware version and build
    {44, 44, AtMost(8)},       // channel count
    {48, 48, AtMost(255)},     // recorded channels
    {49, 49, AtMost(2)},       // trigger
    {50, 50, AtMost(14)},      // recording period
    {51, 51, AtMost(1)},       // recording mode
    {52, 52, AtMost(255)},     // averaged channels
    {256, 256, AtMost(2)},     // output 1: mode
    {257, 257, AtMost(1)},     //           logic function
    {258, 265, AtMost(4)},     //           alarm sources
    {266, 269, AtMost(9990)},  //           times
    {272, 272, AtMost(2)},     // output 2: mode
    {273, 273, AtMost(1)},     //           logic function
    {274, 281, AtMost(4)},     //           alarm sources
    {282, 285, AtMost(9990)},  //           times
};

// Offsets of a channel block whose range depends on the kind: the input type
// (the last index of the kind's type list), the lower extension or bias, and
// the upper extension.
struct KindChannelRules {
    ValueRange inputType;
    ValueRange extLowBias;
    ValueRange extHigh;
};

constexpr ValueRange Bias399 = Signed(-99, 399);
constexpr std::array<KindChannelRules, KindCount> KindRules{{
    {AtMost(2), AtMost(399), AtMost(199)},                  // 0
    {AtMost(3), Signed(-99, 99), AtMost(199)},              // 1
    {AtMost(3), Signed(-9999, 9999), Signed(-9999, 9999)},  // 2
    {AtMost(3), AtMost(399), AtMost(199)},                  // 3
    {AtMost(2), AtMost(399), AtMost(199)},                  // 4
    {AtMost(3), Signed(-99, 99), AtMost(199)},              // 5
    {AtMost(2), AtMost(399), AtMost(199)},                  // 6
    {AtMost(3), Signed(-99, 99), AtMost(199)},              // 7
    {AtMost(2), AtMost(399), AtMost(199)},                  // 8
    {AtMost(3), Signed(-99, 99), AtMost(199)},              // 9
    {AtMost(2), AtMost(399), AtMost(199)},                  // 10
    {AtMost(3), Signed(-99, 99), AtMost(199)},              // 11
    {AtMost(2), AtMost(399), AtMost(199)},                  // 12
    {AtMost(3), Signed(-99, 99), AtMost(199)},              // 13
    {AtMost(4), AtMost(199), AtMost(199)},                  // 14
    {AtMost(4), AtMost(199), AtMost(199)},                  // 15
    {AtMost(10), Bias399, Bias399},                         // 16
    {AtMost(10), Bias399, Bias399},                         // 17
    {AtMost(6), AtMost(399), AtMost(199)},                  // 18
    {AtMost(15), Bias399, Bias399},                         // 19
    {AtMost(6), AtMost(399), AtMost(199)},                  // 20
    {AtMost(15), Bias399, Bias399},                         // 21
}};

constexpr Register ChannelBlocksStart = 0x0040;  // 64 to 191
constexpr Register AlarmBlocksStart = 0x00C0;    // 192 to 255, 8 registers a channel
constexpr Register RtdBlocksStart = 0x0140;      // 320 to 447
constexpr Register RtdBlocksEnd = RtdBlocksStart + MaxChannels * ChannelBlockSize;

ValueRange ChannelOffsetRange(unsigned offset, DeviceKind kind)
{
    const KindChannelRules& k = KindRules[kind < KindCount ? kind : 0];
    switch (offset) {
    case 0:
        return k.inputType;
    case 1:
    case 2:
        return Signed(-9999, 9999);  // display range
    case 3:
        return AtMost(3);  // decimal point
    case 4:
        return AtMost(5);  // filter
    case 5:
        return k.extLowBias;
    case 6:
        return k.extHigh;
    case 14:
        return AtMost(1);  // temperature unit
    case 15:
        return Signed(-99, 99);  // sensor bias
    default:
        return Any;  // name and unit characters
    }
}

RegisterVerdict Judge(ValueRange range, std::uint16_t value)
{
    return InRange(range, value) ? RegisterVerdict::Valid : RegisterVerdict::OutOfRange;
}

// Puts "0x" and the register in four upper-case hexadecimal digits in front
// of the text, so that the list ends up in reverse file order.
void Prepend(std::string& text, std::uint16_t reg)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", reg);
    text = text.empty() ? std::string(hex) : std::string(hex) + ", " + text;
}

}  // namespace

RegisterVerdict CheckRegister(std::uint16_t reg, std::uint16_t value, DeviceKind kind)
{
    if (reg == RegIdentification)
        return IsValidIdentificationByte(value) ? RegisterVerdict::Valid : RegisterVerdict::OutOfRange;
    for (const RangeRule& rule : FixedRules)
        if (reg >= rule.first && reg <= rule.last)
            return Judge(rule.range, value);
    if (reg >= ChannelBlocksStart && reg < AlarmBlocksStart)
        return Judge(ChannelOffsetRange(reg % ChannelBlockSize, kind), value);
    if (reg >= AlarmBlocksStart && reg < RegOutput1) {
        switch (reg % 8) {
        case 0:
        case 3:
            return Judge(AtMost(1), value);  // alarm modes
        case 6:
        case 7:
            return RegisterVerdict::Unknown;  // unused slots
        default:
            return Judge(Signed(-9999, 9999), value);  // thresholds and hystereses
        }
    }
    if (reg >= RtdBlocksStart && reg < RtdBlocksEnd) {
        // The connection register of kinds with RTD connections: 3-wire or 2-wire.
        const bool connection = reg % ChannelBlockSize == 0 && (kind == 19 || kind == 21);
        return connection ? Judge({false, 1, 2}, value) : RegisterVerdict::Valid;
    }
    return RegisterVerdict::Unknown;
}

RegisterListVerdict ValidateRegisterList(std::span<const RegisterEntry> list, DeviceKind kind,
                                         FirmwareVersion current)
{
    RegisterListVerdict verdict;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const RegisterEntry& e = list[i];
        switch (CheckRegister(e.reg, e.value, kind)) {
        case RegisterVerdict::OutOfRange:
            Prepend(verdict.outOfRange, e.reg);
            break;
        case RegisterVerdict::Unknown:
            if (i != 0)
                Prepend(verdict.unknown, e.reg);
            break;
        case RegisterVerdict::Valid:
            break;
        }
        if ((e.reg == RegFirmwareVersion && e.value > current.word) ||
            (e.reg == RegFirmwareBuild && e.value > current.build))
            verdict.newer = true;
    }
    if (verdict.newer)
        verdict.unknown.clear();
    return verdict;
}

}  // namespace pravik
