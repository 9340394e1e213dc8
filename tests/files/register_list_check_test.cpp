// The register check against the table of registers and values a register
// file may hold, written out here on its own: every register number, every
// kind, and the values at and around every limit.
#include "files/register_list_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <vector>

namespace pravik {
namespace {

using V = RegisterVerdict;

// True when kind appears in the list.
bool OneOf(int kind, std::initializer_list<int> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The verdict the table gives, from the register number, the value and the
// selected kind alone.
V Expected(int reg, std::uint16_t value, int kind)
{
    // s reads the value as signed 16-bit, so 0xD8F1 is -9999 and 0xFFFF is -1. atMost compares the
    // unsigned value, so a negative value fails it, while between uses s.
    const int s = static_cast<std::int16_t>(value);
    auto atMost = [&](int max) { return value <= max ? V::Valid : V::OutOfRange; };
    auto between = [&](int lo, int hi) { return s >= lo && s <= hi ? V::Valid : V::OutOfRange; };
    auto in = [&](int lo, int hi) { return reg >= lo && reg <= hi; };

    // Device-wide registers.
    static const std::set<int> IdBytes = {0x50, 0x51, 0x52, 0x53, 0x55, 0x56, 0x57, 0x58, 0x59,
                                          0x5A, 0x5B, 0x5C, 0x62, 0x64, 0x68, 0x6B, 0x7A, 0x9C};
    // Fixed device-wide and output registers; any register not in this switch falls through to the
    // range tests below.
    switch (reg) {
    case 17:
        return atMost(1);
    case 18:
    case 19:
        return atMost(20);
    case 20:
        return atMost(4);
    case 33:
        // Only the low byte is looked up, so any high byte passes when the low byte is listed.
        return IdBytes.count(value & 0xFF) ? V::Valid : V::OutOfRange;
    case 40:
    case 41:
        return V::Valid;
    case 44:
        return atMost(8);
    case 48:
    case 52:
        return atMost(255);
    case 49:
        return atMost(2);
    case 50:
        return atMost(14);
    case 51:
        return atMost(1);
    case 256:
    case 272:
        return atMost(2);
    case 257:
    case 273:
        return atMost(1);
    default:
        break;
    }
    // The output fields in 256 to 269 repeat 16 registers later in 272 to 285.
    if (in(258, 265) || in(274, 281))
        return atMost(4);
    if (in(266, 269) || in(282, 285))
        return atMost(9990);

    // Channel blocks, 64 + 16c + offset.
    if (in(64, 191)) {
        switch (reg % 16) {
        case 0:
            // The first list holding the kind sets the limit, and any kind in none of them, such
            // as 1, gets 3.
            return atMost(OneOf(kind, {16, 17})               ? 10
                          : OneOf(kind, {19, 21})             ? 15
                          : OneOf(kind, {18, 20})             ? 6
                          : OneOf(kind, {14, 15})             ? 4
                          : OneOf(kind, {0, 4, 6, 8, 10, 12}) ? 2
                                                              : 3);
        case 1:
        case 2:
            return between(-9999, 9999);
        case 3:
            return atMost(3);
        case 4:
            return atMost(5);
        case 5:
            if (OneOf(kind, {0, 3, 4, 6, 8, 10, 12, 18, 20}))
                return atMost(399);
            if (OneOf(kind, {14, 15}))
                return atMost(199);
            if (OneOf(kind, {16, 17, 19, 21}))
                return between(-99, 399);
            // Kind 2 alone gets ±9999 here, and kinds not listed above, such as 1, get ±99.
            return kind == 2 ? between(-9999, 9999) : between(-99, 99);
        case 6:
            if (kind == 2)
                return between(-9999, 9999);
            return OneOf(kind, {16, 17, 19, 21}) ? between(-99, 399) : atMost(199);
        case 14:
            return atMost(1);
        case 15:
            return between(-99, 99);
        default:
            // Offsets 7 to 13 take any value.
            return V::Valid;
        }
    }
    // Alarm blocks, 192 + 8c + offset; offsets 6 and 7 unused.
    if (in(192, 255)) {
        // (reg - 192) % 8 is the alarm offset: 251 gives 59 % 8 = 3.
        switch ((reg - 192) % 8) {
        case 0:
        case 3:
            return atMost(1);
        case 6:
        case 7:
            return V::Unknown;
        default:
            return between(-9999, 9999);
        }
    }
    // RTD connections.
    if (in(320, 447)) {
        // Only offset 0 of each block is checked, and only for kinds 19 and 21, which accept 1 or
        // 2 and refuse 0.
        if (reg % 16 == 0 && OneOf(kind, {19, 21}))
            return value == 1 || value == 2 ? V::Valid : V::OutOfRange;
        return V::Valid;
    }
    // Everything else is unknown, including 0, 0xFFFF and the gaps between blocks.
    return V::Unknown;
}

TEST(RegisterListCheck, AcceptsExactlyWhatTheRegisterTableAllowsForEveryRegisterAndKind)
{
    // Every limit of the table, one past it, and the signed ends.
    std::vector<std::uint16_t> values;
    // Each limit adds its neighbours and their negatives as 16-bit wraps: 9999 adds 9998, 9999,
    // 10000, -10000 and -9999.
    for (int limit : {0, 1, 2, 3, 4, 5, 6, 8, 10, 14, 15, 20, 99, 199, 255, 399, 9990, 9999})
        for (int v : {limit - 1, limit, limit + 1, -limit - 1, -limit})
            values.push_back(static_cast<std::uint16_t>(v));
    for (int v : {0x7FFF, 0x8000, 0xFFFF, 0x017A, 0x0154, 0xFF51})
        values.push_back(static_cast<std::uint16_t>(v));
    std::sort(values.begin(), values.end());
    // Sorting and then unique drops the repeats, such as the 0 that several limits add.
    values.erase(std::unique(values.begin(), values.end()), values.end());

    long mismatches = 0;
    auto compare = [&](int reg, std::uint16_t value, int kind) {
        const V want = Expected(reg, value, kind);
        const V got = CheckRegister(static_cast<std::uint16_t>(reg), value, static_cast<DeviceKind>(kind));
        // Only the first 20 mismatches are printed, but the count goes on.
        if (got != want && ++mismatches <= 20)
            ADD_FAILURE() << "register " << reg << " value " << value << " kind " << kind << ": got "
                          << int(got) << ", table says " << int(want);
    };
    // Every kind is tried with every register number and each test value. Register 33 also gets
    // every 16-bit value, since its rule depends on the low byte alone.
    for (int kind = 0; kind < KindCount; ++kind) {
        for (int reg = 0; reg <= 0xFFFF; ++reg)
            for (std::uint16_t value : values)
                compare(reg, value, kind);
        // The identification byte: every value.
        for (int value = 0; value <= 0xFFFF; ++value)
            compare(33, static_cast<std::uint16_t>(value), kind);
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace pravik
