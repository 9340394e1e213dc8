/*
 * Tests the value-formatting helpers. These render integers as fixed-width field texts, read texts
 * back as 16-bit numbers, pick an input mask for a decimal-point index, round percentages down to
 * fives, and decide which bias a lower-extension field edits. Each test is a table of cases
 * checked in a loop, and each case's input is streamed into the failure message so the failing row
 * can be named.
 */
#include "model/value_scaling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace pravik;

TEST(ValueScaling, ValuesBecomeTheTextsOfTheirFields)
{
    // Signed formats carry a leading sign and zero-pad to their digit count, so -50 in Signed4
    // gives "-0050". Unsigned formats have no sign. A value beyond the digits clamps to the
    // largest magnitude the field holds: 32767 in Signed4 gives "+9999", and -1 in Unsigned3 gives
    // "000".
    const struct {
        int value;
        ValueFormat format;
        const char* text;
    } cases[] = {
        {1000, ValueFormat::Signed4, "+1000"},
        {-50, ValueFormat::Signed4, "-0050"},
        {-5, ValueFormat::Signed4, "-0005"},
        {0, ValueFormat::Signed4, "+0000"},
        {12, ValueFormat::Unsigned3, "012"},
        {5, ValueFormat::Signed2, "+05"},
        {-5, ValueFormat::Signed2, "-05"},
        {12, ValueFormat::Signed3, "+012"},
        {42, ValueFormat::Unsigned4, "0042"},
        // Beyond the field's digits: the nearest value the field holds.
        {32767, ValueFormat::Signed4, "+9999"},
        {-32768, ValueFormat::Signed4, "-9999"},
        {10000, ValueFormat::Signed4, "+9999"},
        {-1, ValueFormat::Unsigned3, "000"},
        {65535, ValueFormat::Unsigned3, "999"},
        {-32768, ValueFormat::Signed2, "-99"},
        {1000, ValueFormat::Signed3, "+999"},
        {65535, ValueFormat::Unsigned4, "9999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueText(c.value, c.format), c.text) << c.value;
}

TEST(ValueScaling, TextsReadAsWholeNumbersOrZero)
{
    // FieldNumber accepts only an optional sign followed by digits. An empty text, a bare sign, a
    // space, a letter, a second sign or a comma all give 0. Results saturate to the 16-bit range
    // instead of wrapping, so "40000" gives 32767 and "-40000" gives -32768.
    const struct {
        const char* text;
        int number;
    } cases[] = {
        {"+1234", 1234},  // +123,4 with one decimal
        {"-0005", -5},    // -000,5
        {"0050", 50},       {"012", 12},
        {"+9999", 9999},    {"", 0},
        {"+", 0},           {"-", 0},
        {"12a", 0},         {" 12", 0},
        {"+-1", 0},         {"1,5", 0},
        {"40000", 32767},  // kept within 16 bits, never wrapped to a negative value
        {"-40000", -32768}, {"99999999999999999999999", 32767},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldNumber(c.text), c.number) << '"' << c.text << '"';
    // ReadNumber has no value for a bare sign and is not limited to 16 bits, so "-99999" keeps its
    // full value where FieldNumber would clamp.
    EXPECT_FALSE(ReadNumber("+").has_value());
    EXPECT_EQ(ReadNumber("-99999").value_or(0), -99999);
}

TEST(ValueScaling, DecimalPointChoosesTheRangeMask)
{
    // Indices 1 to 3 put the comma that many digits from the right of "#0000", and the comma
    // raises the length from 5 to 6. Indices outside 0..3 give the plain mask. Only -1 keeps
    // length 5, while 4, 32 and 255 give 6, so a change to the length rule must keep that split.
    const struct {
        int index;
        const char* mask;
        int maxLength;
    } cases[] = {
        {0, "#0000;0;_", 5},  {1, "#000,0;0;_", 6}, {2, "#00,00;0;_", 6}, {3, "#0,000;0;_", 6},
        {-1, "#0000;0;_", 5}, {4, "#0000;0;_", 6},  {32, "#0000;0;_", 6}, {255, "#0000;0;_", 6},
    };
    for (const auto& c : cases) {
        const DecimalPointMask m = MaskForDecimalPoint(c.index);
        EXPECT_EQ(m.mask, c.mask) << c.index;
        EXPECT_EQ(m.maxLength, c.maxLength) << c.index;
    }
}

TEST(ValueScaling, BrightnessAndContrastRoundDownToFives)
{
    // Each pair is input then expected result. Values are clamped to 0..100 and then rounded down
    // to a multiple of five: 73 gives 70, 4 gives 0, -3 gives 0, and 150 gives 100.
    const int cases[][2] = {{73, 70}, {75, 75}, {100, 100}, {4, 0}, {0, 0}, {-3, 0}, {150, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundedPercent(c[0]), c[1]) << c[0];
}

TEST(ValueScaling, LowerExtensionFieldEditsTheSensorBiasOfTemperatureInputs)
{
    // For kinds 16 and 19, a temperature type edits SensorBias and a voltage type edits
    // ExtLowBias. Type 0, inactive, counts as temperature. The kinds 0, 1, 2 and 14 give
    // ExtLowBias in every row here. The category comes from InputCategory first, so both functions
    // are checked together.
    const struct {
        DeviceKind kind;
        int type;
        BiasTarget target;
    } cases[] = {
        {16, 1, BiasTarget::ExtLowBias},  // 80 mV
        {16, 3, BiasTarget::SensorBias},  // tc - K
        {16, 0, BiasTarget::SensorBias},  // inactive counts as a temperature input
        {19, 4, BiasTarget::ExtLowBias},  // 150 mV
        {19, 5, BiasTarget::SensorBias},  // PT 100
        {0, 1, BiasTarget::ExtLowBias},  {1, 1, BiasTarget::ExtLowBias},
        {2, 0, BiasTarget::ExtLowBias},  {14, 0, BiasTarget::ExtLowBias},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtLowBiasTarget(c.kind, InputCategory(c.kind, c.type)), c.target)
            << int{c.kind} << " type " << c.type;
}
