#include "model/register_ranges.h"

#include "model/config_image.h"

#include <algorithm>
#include <span>

namespace pravik {

namespace {

constexpr ValueRange Any{false, 0, 0xFFFF};
constexpr ValueRange AtMost(int max)
{
    return {false, 0, max};
}
constexpr ValueRange Signed(int min, int max)
{
    return {true, min, max};
}
// Display ranges, thresholds and hystereses: four digits and a sign.
constexpr ValueRange FourDigits = Signed(-9999, 9999);

// A stretch of registers, or of offsets within a block, with one range.
struct RangeRule {
    std::uint16_t first;
    std::uint16_t last;
    ValueRange range;
};

std::optional<ValueRange> RuleFor(std::span<const RangeRule> rules, std::uint16_t at)
{
    const auto rule = std::find_if(rules.begin(), rules.end(),
                                   [at](const RangeRule& r) { return at >= r.first && at <= r.last; });
    return rule == rules.end() ? std::nullopt : std::optional<ValueRange>(rule->range);
}

constexpr RangeRule DeviceWideRules[] = {
    {RegBacklight, RegBacklight, AtMost(1)},
    {RegBrightness, RegContrast, AtMost(20)},
    {RegLanguage, RegLanguage, AtMost(4)},
    {RegFirmwareVersion, RegFirmwareBuild, Any},
    {RegChannelCount, RegChannelCount, AtMost(MaxChannels)},
    {RegActiveChannels, RegActiveChannels, AtMost(0xFF)},
    {RegTrigger, RegTrigger, AtMost(2)},
    {RegPeriod, RegPeriod, AtMost(14)},
    {RegRecordingMode, RegRecordingMode, AtMost(1)},
    {RegAveragedChannels, RegAveragedChannels, AtMost(0xFF)},
};

// Offsets within each output block.
constexpr RangeRule OutputRules[] = {
    {0, 0, AtMost(2)},                                                // mode
    {1, 1, AtMost(1)},                                                // logic function
    {OutputSourcesAt, OutputSourcesAt + MaxChannels - 1, AtMost(4)},  // alarm sources
    {OutputTimesAt, OutputBlockSize - 1, AtMost(9990)},               // delays and hold times
};

// Offsets within each alarm slot; the last two registers of a slot are unused.
constexpr RangeRule AlarmRules[] = {
    {0, 0, AtMost(1)},   // alarm 1 mode
    {1, 2, FourDigits},  // threshold 1, hysteresis 1
    {3, 3, AtMost(1)},   // alarm 2 mode
    {4, 5, FourDigits},  // threshold 2, hysteresis 2
};

// The lower extension or bias and the upper extension of a channel follow
// the kind's inputs; the first rule whose inputs the kind has applies.
struct InputsRule {
    bool (*has)(DeviceKind kind);
    ValueRange extLowBias;
    ValueRange extHigh;
};

bool HasLayoutA(DeviceKind kind)
{
    return KindInfo(kind).inputs == InputList::FixedLayoutA;
}
bool HasLayoutB(DeviceKind kind)
{
    return KindInfo(kind).inputs == InputList::FixedLayoutB;
}

constexpr ValueRange TemperatureBias = Signed(-99, 399);
constexpr InputsRule InputsRules[] = {
    {HasLayoutA, FourDigits, FourDigits},  // thermometers, voltages and the supply by position
    {IsMillivoltTcKind, TemperatureBias, TemperatureBias},
    {IsMillivoltRtdTcKind, TemperatureBias, TemperatureBias},
    {HasCurrentInputs, AtMost(399), AtMost(199)},
    {HasLayoutB, AtMost(399), AtMost(199)},  // four current inputs and the supply
    {HasVoltageInputs, AtMost(199), AtMost(199)},
    {IsRtdKind, Signed(-99, 99), AtMost(199)},
};

const InputsRule& InputsRuleOf(DeviceKind kind)
{
    const auto rule = std::find_if(std::begin(InputsRules), std::end(InputsRules),
                                   [kind](const InputsRule& r) { return r.has(kind); });
    return rule != std::end(InputsRules) ? *rule : InputsRules[0];  // every known kind has a rule
}

// The highest input type a channel of the kind may select: the last index of
// its input-type list, for the five-channel kinds of the longest list among
// their positions.
int LastInputType(DeviceKind kind)
{
    std::size_t longest = 0;
    for (int position = 1; position <= MaxChannels; ++position)
        longest = std::max(longest, FixedLayoutPosition(kind, position).entries.size());
    return static_cast<int>(longest) - 1;
}

ValueRange ChannelOffsetRange(unsigned offset, DeviceKind kind)
{
    switch (offset) {
    case 0:
        return AtMost(LastInputType(kind));
    case 1:
    case 2:
        return FourDigits;  // display range
    case 3:
        return AtMost(3);  // decimal point
    case 4:
        return AtMost(5);  // filter
    case 5:
        return InputsRuleOf(kind).extLowBias;
    case 6:
        return InputsRuleOf(kind).extHigh;
    case 14:
        return AtMost(1);  // temperature unit
    case 15:
        return Signed(-99, 99);  // sensor bias
    default:
        return Any;  // name and unit characters
    }
}

// A run of equally spaced blocks: whether a register falls in it, and its
// offset within its block.
struct BlockRun {
    Register first;
    std::uint16_t stride;
    int count;

    bool holds(Register reg) const { return reg >= first && reg < first + count * stride; }
    std::uint16_t offset(Register reg) const { return static_cast<std::uint16_t>((reg - first) % stride); }
};

constexpr BlockRun ChannelBlocks{ChannelBlockStart(1), ChannelBlockSize, MaxChannels};
constexpr BlockRun AlarmSlots{AlarmBlockStart(1), AlarmSlotSize, MaxChannels};
constexpr BlockRun RtdConnections{RtdConnectionRegister(1), RtdConnectionSpacing, MaxChannels};
constexpr BlockRun OutputBlockRun{RegOutput1, RegOutput2 - RegOutput1, 2};

}  // namespace

std::optional<ValueRange> RegisterRange(Register reg, DeviceKind kind)
{
    if (kind >= KindCount)
        kind = 0;  // as the catalogue treats an unknown kind
    if (ChannelBlocks.holds(reg))
        return ChannelOffsetRange(ChannelBlocks.offset(reg), kind);
    if (AlarmSlots.holds(reg))
        return RuleFor(AlarmRules, AlarmSlots.offset(reg));
    if (OutputBlockRun.holds(reg))
        return RuleFor(OutputRules, OutputBlockRun.offset(reg));
    if (RtdConnections.holds(reg)) {
        // The connection register of kinds with RTD connections: 3-wire or 2-wire.
        const bool connection = RtdConnections.offset(reg) == 0 && IsMillivoltRtdTcKind(kind);
        return connection ? ValueRange{false, 1, 2} : Any;
    }
    return RuleFor(DeviceWideRules, reg);
}

}  // namespace pravik
