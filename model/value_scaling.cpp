/*
 * Converts between the signed 16-bit numbers channel fields store and the texts the editor's
 * masked fields show and read. ValueText writes a value through a per-format row of sign, width
 * and limit. FieldNumber narrows what ReadNumber parses to 16 bits.
 */
#include "model/value_scaling.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace pravik {

namespace {

struct FormatRow {
    bool sign;
    int digits;
    int largest;  // the largest magnitude the digits hold
};

// Indexed by ValueFormat.
constexpr std::array<FormatRow, 5> Formats{{
    {true, 2, 99},
    {true, 3, 999},
    {true, 4, 9999},
    {false, 3, 999},
    {false, 4, 9999},
}};

// Beyond every field's range, far from overflowing.
constexpr long long Saturation = 1'000'000'000'000LL;

// Indexed by decimal point index: entry 2 is "#00,00;0;_".
constexpr std::array<std::string_view, 4> DecimalMasks{
    "#0000;0;_",
    "#000,0;0;_",
    "#00,00;0;_",
    "#0,000;0;_",
};

}  // namespace

std::string ValueText(int value, ValueFormat format)
{
    const FormatRow& row = Formats[static_cast<std::size_t>(format)];
    const int low = row.sign ? -row.largest : 0;
    // Clamping before formatting keeps the text within the field's width: 12345 as Signed3 becomes
    // +999.
    const int shown = std::clamp(value, low, row.largest);
    char text[16];
    if (row.sign)
        std::snprintf(text, sizeof text, "%c%0*d", shown < 0 ? '-' : '+', row.digits, std::abs(shown));
    else
        std::snprintf(text, sizeof text, "%0*d", row.digits, shown);
    return text;
}

// A bare sign is rejected, since the text is empty once the sign is removed.
std::optional<long long> ReadNumber(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // The cap leaves room for the next multiply by ten, so the loop cannot overflow.
        value = std::min(value * 10 + (c - '0'), Saturation);
    }
    return negative ? -value : value;
}

std::int16_t FieldNumber(std::string_view text)
{
    const long long value = ReadNumber(text).value_or(0);
    // "70000" gives 32767, and "abc" gives 0.
    return static_cast<std::int16_t>(std::clamp<long long>(value, std::numeric_limits<std::int16_t>::min(),
                                                           std::numeric_limits<std::int16_t>::max()));
}

DecimalPointMask MaskForDecimalPoint(int index)
{
    const bool known = index >= 1 && index <= 3;
    // Index 7 falls back to mask 0 but still gets length 6.
    return {DecimalMasks[known ? static_cast<std::size_t>(index) : 0], index < 1 ? 5 : 6};
}

int RoundedPercent(int value)
{
    // Clamping comes before the integer division, so 103 gives 100 and -4 gives 0.
    return std::clamp(value, 0, 100) / 5 * 5;
}

BiasTarget ExtLowBiasTarget(DeviceKind kind, InputCat category)
{
    const bool millivoltKind = IsMillivoltTcKind(kind) || IsMillivoltRtdTcKind(kind);
    return millivoltKind && category != CatMillivolt ? BiasTarget::SensorBias : BiasTarget::ExtLowBias;
}

}  // namespace pravik
