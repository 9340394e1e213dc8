/*
 * Checks the device catalogue against expectations written out by hand: each kind's row and
 * input-list summary against a golden line, the input-type lists, the per-position lists of the
 * fixed-layout kinds, which kinds each predicate accepts, the input category of each kind and
 * type, and how device codes and identification bytes map to kinds. Two local helpers make results
 * easy to compare. Joined flattens a list of strings into one bar-terminated string, and
 * KindsWhere scans every byte value of DeviceKind for the ones a predicate accepts. The tests
 * share no state and can run in any order.
 */
#include "model/device_catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pravik;

namespace {

// Each entry is followed by "|", so {"a", "b"} gives "a|b|" and an empty list gives "". A whole
// list can then be checked with one string comparison.
std::string Joined(std::span<const std::string_view> entries)
{
    std::string s;
    for (std::string_view e : entries)
        s += std::string(e) + "|";
    return s;
}

// Tries all 256 values through the cast, not just 0 to KindCount-1, so the expected vectors also
// show that no value past the catalogue satisfies a predicate.
std::vector<int> KindsWhere(bool (*predicate)(DeviceKind))
{
    std::vector<int> kinds;
    for (int k = 0; k < 256; ++k)
        if (predicate(static_cast<DeviceKind>(k)))
            kinds.push_back(k);
    return kinds;
}

}  // namespace

// The catalogue written out by hand, one line per kind: role, list text,
// channels, summary text, outputs, device code.
TEST(DeviceCatalogue, EveryRowMatchesTheCatalogue)
{
    // Each line holds the role letter, inputs text with its markup, channel count, list summary,
    // output count and the device code as four hex digits. The array index is the kind number.
    const char* golden[KindCount] = {
        "L <B>I</B>  8 0-20/4-20 mA 0 017A",
        "L <B>RTD</B>  8 PT-100/500/1000 0 016B",
        "L <B>2·RTD + 2·U + Ubat</B> 5 2·PT-500/1000  +  2·0-10 V  +  0-30 V 0 0168",
        "L <B>4·I + Ubat</B>  5 4·0-20/4-20 mA  +  0-30 V 0 0164",
        "I <B>I</B>  8 0-20/4-20 mA 0 019C",
        "I <B>RTD</B>  8 PT-100/500/1000 0 0162",
        "L <B>I</B> + 2·ER 8 0-20/4-20 mA 2 027A",
        "L <B>RTD</B> + 2·ER 8 PT-100/500/1000 2 026B",
        "I <B>I</B> + 2·ER 8 0-20/4-20 mA 2 029C",
        "I <B>RTD</B> + 2·ER 8 PT-100/500/1000 2 0262",
        "L <B>I</B> + 2·REL 8 0-20/4-20 mA 2 0258",
        "L <B>RTD</B> + 2·REL 8 PT-100/500/1000 2 0257",
        "I <B>I</B> + 2·REL 8 0-20/4-20 mA 2 0256",
        "I <B>RTD</B> + 2·REL 8 PT-100/500/1000 2 0255",
        "L <B>U</B> + 2·REL 8 0-5/1-5/0-10/2-10 V 2 0259",
        "I <B>U</B> + 2·REL 8 0-5/1-5/0-10/2-10 V 2 025B",
        "L <B>mV,TC</B> + 2·REL 8 60/75/100/150 mV,   TC-K/S/J/T/N/R/B/E 2 025A",
        "I <B>mV,TC</B> + 2·REL 8 60/75/100/150 mV,   TC-K/S/J/T/N/R/B/E 2 025C",
        "L <B>I,U</B> + 2·ER 8 0-20/4-20 mA,   0-5/1-5/0-10/2-10 V 2 0250",
        "L <B>mV,RTD,TC</B> + 2·ER 8 60/75/100/150 mV,   PT-100/500/1000,   TC-K/S/J/T/N/R/B/E 2 0251",
        "I <B>I,U</B> + 2·ER 8 0-20/4-20 mA,   0-5/1-5/0-10/2-10 V 2 0252",
        "I <B>mV,RTD,TC</B> + 2·ER 8 60/75/100/150 mV,   PT-100/500/1000,   TC-K/S/J/T/N/R/B/E 2 0253",
    };
    for (int k = 0; k < KindCount; ++k) {
        const KindRow& row = KindInfo(static_cast<DeviceKind>(k));
        char code[8];
        // "%04X" pads to four upper-case hex digits, so 0x017A prints as "017A" and matches the
        // golden line's last field.
        std::snprintf(code, sizeof code, "%04X", row.code);
        // The fields are joined with single spaces, so the spacing inside inputsText and the
        // summary (such as the two spaces around "+") is compared exactly as stored.
        const std::string line = std::string(row.role == Role::Logger ? "L " : "I ") +
                                 std::string(row.inputsText) + " " + std::to_string(row.channels) + " " +
                                 std::string(InputListOf(static_cast<DeviceKind>(k)).summary) + " " +
                                 std::to_string(row.outputs) + " " + code;
        EXPECT_EQ(line, golden[k]) << "kind " << k;
        // Checks that DeviceCodeOf agrees with the code held in the row itself.
        EXPECT_EQ(DeviceCodeOf(static_cast<DeviceKind>(k)), row.code);
    }
}

TEST(DeviceCatalogue, InputTypeListsOfEachInputSet)
{
    // One kind is picked for each distinct input set: current, RTD, voltage, mV/TC, current plus
    // voltage, and mV/RTD/TC.
    const struct {
        DeviceKind kind;
        const char* entries;
    } cases[] = {
        {0, "inact.|0-20 mA|4-20 mA|"},
        {1, "inact.|PT 100|PT 500|PT 1000|"},
        {14, "inact.|0-5 V|1-5 V|0-10 V|2-10 V|"},
        {16, "inact.|80 mV|120 mV|tc - K|tc - S|tc - J|tc - T|tc - N|tc - R|tc - B|tc - E|"},
        {18, "inact.|0-20 mA|4-20 mA|0-5 V|1-5 V|0-10 V|2-10 V|"},
        {21,
         "inact.|60 mV|75 mV|100 mV|150 mV|PT 100|PT 500|PT 1000|tc - K|tc - S|tc - J|tc - T|tc - N|tc - R|"
         "tc - B|tc - E|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Joined(InputListOf(c.kind).entries), c.entries) << "kind " << int(c.kind);
}

TEST(DeviceCatalogue, FixedLayoutPositions)
{
    // position is the 1-based channel, entries are the types offered there, and fixedIndex is the
    // entry forced at that position, or -1 when the user may choose. For example, kind 2 position
    // 5 offers four entries and fixes index 3, "0-30 V". Kind 0 has no fixed layout, so it gets
    // its ordinary list and -1.
    const struct {
        DeviceKind kind;
        int position;
        const char* entries;
        int fixedIndex;
    } cases[] = {
        {2, 1, "PT 500|PT 1000|", -1},
        {2, 2, "PT 500|PT 1000|", -1},
        {2, 3, "PT 500|PT 1000|0-10 V|0-30 V|", 2},
        {2, 4, "PT 500|PT 1000|0-10 V|0-30 V|", 2},
        {2, 5, "PT 500|PT 1000|0-10 V|0-30 V|", 3},
        {3, 1, "inact.|0-20 mA|4-20 mA|", -1},
        {3, 4, "inact.|0-20 mA|4-20 mA|", -1},
        {3, 5, "inact.|0-20 mA|4-20 mA|0-30 V|", 3},
        {3, 7, "inact.|0-20 mA|4-20 mA|0-30 V|", 3},
        {0, 3, "inact.|0-20 mA|4-20 mA|", -1},
    };
    for (const auto& c : cases) {
        const FixedPosition p = FixedLayoutPosition(c.kind, c.position);
        EXPECT_EQ(Joined(p.entries), c.entries) << int(c.kind) << "/" << c.position;
        EXPECT_EQ(p.fixedIndex, c.fixedIndex) << int(c.kind) << "/" << c.position;
    }
}

TEST(DeviceCatalogue, PredicatesHoldForExactlyTheirKinds)
{
    using V = std::vector<int>;
    // Because KindsWhere scans 0..255, each list also pins that no kind above 21 is accepted.
    EXPECT_EQ(KindsWhere(HasCurrentInputs), (V{0, 4, 6, 8, 10, 12, 18, 20}));
    EXPECT_EQ(KindsWhere(HasVoltageInputs), (V{14, 15, 18, 20}));
    EXPECT_EQ(KindsWhere(IsRtdKind), (V{1, 5, 7, 9, 11, 13}));
    EXPECT_EQ(KindsWhere(IsMillivoltTcKind), (V{16, 17}));
    EXPECT_EQ(KindsWhere(IsMillivoltRtdTcKind), (V{19, 21}));
    EXPECT_EQ(KindsWhere(HasOutputs), (V{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}));
    EXPECT_EQ(KindsWhere(IsLogger), (V{0, 1, 2, 3, 6, 7, 10, 11, 14, 16, 18, 19}));
    EXPECT_EQ(KindsWhere(IsFixedLayoutKind), (V{2, 3}));
}

// Categories of types -1 to 16, one digit per type.
TEST(DeviceCatalogue, InputCategoryByKindAndType)
{
    // Character i of each string is the category of type i-1. For kinds 18 and 20, types -1 and 0
    // give 1, types 1 and 2 give 2, and types 3 onward give 4. The fixed-layout kinds 2 and 3 and
    // the out-of-catalogue kinds 22 and 255 give 0 throughout.
    const struct {
        std::vector<int> kinds;
        const char* categories;
    } rows[] = {
        {{2, 3, 22, 255}, "000000000000000000"},
        {{0, 4, 6, 8, 10, 12}, "112222222222222222"},
        {{1, 5, 7, 9, 11, 13}, "113333333333333333"},
        {{14, 15}, "114444444444444444"},
        {{16, 17}, "115566666666666666"},
        {{18, 20}, "112244444444444444"},
        {{19, 21}, "115555777666666666"},
    };
    for (const auto& row : rows)
        for (int k : row.kinds) {
            std::string got;
            for (int type = -1; type <= 16; ++type)
                got += char('0' + InputCategory(static_cast<DeviceKind>(k), type));
            EXPECT_EQ(got, row.categories) << "kind " << k;
        }
    // These tie the named constants to the digits above. In "115555777666666666", type 4 is
    // character 5 ('5', CatMillivolt), type 5 is character 6 ('7', CatRtdWithUnit) and type 8 is
    // character 9 ('6', CatThermocouple).
    EXPECT_EQ(InputCategory(19, 4), CatMillivolt);
    EXPECT_EQ(InputCategory(19, 5), CatRtdWithUnit);
    EXPECT_EQ(InputCategory(19, 8), CatThermocouple);
    EXPECT_EQ(InputCategory(18, 3), CatVoltage);
    EXPECT_EQ(InputCategory(16, 3), CatThermocouple);
}

TEST(DeviceCatalogue, DeviceCodesRoundTripAndSharedBytesDifferByBase)
{
    // KindFromDeviceCode must invert DeviceCodeOf for every catalogue kind.
    for (int k = 0; k < KindCount; ++k)
        EXPECT_EQ(KindFromDeviceCode(DeviceCodeOf(static_cast<DeviceKind>(k))), k);
    // Codes that share a low byte, such as 0x017A and 0x027A, map to different kinds by their high
    // byte. 0x0268 reuses kind 2's low byte but is not a catalogue code, so it falls to 0, as do
    // 0x0054 and 0xFFFF.
    const struct {
        DeviceCode code;
        int kind;
    } cases[] = {
        {0x017A, 0}, {0x027A, 6}, {0x016B, 1}, {0x026B, 7}, {0x019C, 4}, {0x029C, 8},
        {0x0162, 5}, {0x0262, 9}, {0x0168, 2}, {0x0268, 0}, {0x0054, 0}, {0xFFFF, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KindFromDeviceCode(c.code), c.kind) << std::hex << c.code;
}

TEST(DeviceCatalogue, ValidIdentificationBytesAreTheEighteenOfTheCatalogue)
{
    // The 18 expected bytes are the distinct low bytes of the 22 catalogue codes, since 7A, 6B, 9C
    // and 62 each appear under two codes.
    std::vector<unsigned> valid;
    for (unsigned b = 0; b < 256; ++b)
        if (IsValidIdentificationByte(b))
            valid.push_back(b);
    EXPECT_EQ(valid, (std::vector<unsigned>{0x50, 0x51, 0x52, 0x53, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B,
                                            0x5C, 0x62, 0x64, 0x68, 0x6B, 0x7A, 0x9C}));
    EXPECT_TRUE(IsValidIdentificationByte(0x125C));  // only the low byte counts
    // The low byte 0x54 is not in the set, so this is false even though the high byte 0x5C is.
    EXPECT_FALSE(IsValidIdentificationByte(0x5C54));
}
