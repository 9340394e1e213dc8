#include "model/input_limits.h"

#include <gtest/gtest.h>

#include <string>

using namespace pravik;

namespace {

// The replacement text, or "" when the text stays.
std::string Limited(LimitedField field, DeviceKind kind, int type, int channel, const char* text)
{
    const LimitContext context{kind, InputCategory(kind, type), channel};
    return std::string(LimitReplacement(field, context, text).value_or(""));
}

}  // namespace

TEST(InputLimits, RangeFieldsStopAtFourDigits)
{
    const struct {
        const char* text;
        const char* replaced;
    } cases[] = {
        {"+9999", ""}, {"-9999", ""}, {"+0000", ""}, {"", "+9999"}, {"+", "+9999"}, {"+1_3", "+9999"},
    };
    for (DeviceKind kind : {DeviceKind{0}, DeviceKind{2}, DeviceKind{16}})
        for (const auto& c : cases)
            EXPECT_EQ(Limited(LimitedField::Range, kind, 1, 1, c.text), c.replaced) << '"' << c.text << '"';
}

TEST(InputLimits, FirstMatchingRowDecidesTheExtensionLimits)
{
    using F = LimitedField;
    const struct {
        F field;
        DeviceKind kind;
        int type;
        int channel;
        const char* text;
        const char* replaced;
    } cases[] = {
        // Current kinds: lower extension up to 3,99, upper up to 1,99.
        {F::ExtLowBias, 0, 1, 1, "399", ""},
        {F::ExtLowBias, 0, 1, 1, "400", "399"},
        {F::ExtLowBias, 0, 1, 1, "", "399"},
        {F::ExtHigh, 0, 1, 1, "199", ""},
        {F::ExtHigh, 0, 1, 1, "200", "199"},
        // Kind 18 has current inputs: 3,99 for every input type, voltage included.
        {F::ExtLowBias, 18, 1, 1, "400", "399"},
        {F::ExtLowBias, 18, 3, 1, "400", "399"},
        {F::ExtLowBias, 18, 6, 1, "399", ""},
        // Voltage kinds: 1,99.
        {F::ExtLowBias, 14, 1, 1, "200", "199"},
        {F::ExtHigh, 14, 1, 1, "200", "199"},
        // Kind 3 counts as a current kind.
        {F::ExtLowBias, 3, 1, 2, "400", "399"},
        // Millivolt inputs: 9,9 lower, 19,9 upper.
        {F::ExtLowBias, 16, 1, 1, "100", "99"},
        {F::ExtLowBias, 16, 1, 1, "099", ""},
        {F::ExtHigh, 16, 2, 1, "200", "199"},
        {F::ExtLowBias, 19, 4, 1, "100", "99"},
        // Thermocouple bias: both ways at 299; the upper extension has no limit.
        {F::ExtLowBias, 16, 3, 1, "+450", "+299"},
        {F::ExtLowBias, 16, 3, 1, "-500", "-299"},
        {F::ExtLowBias, 16, 3, 1, "-299", ""},
        {F::ExtLowBias, 16, 3, 1, "", "+299"},
        {F::ExtHigh, 16, 3, 1, "999", ""},
        {F::ExtLowBias, 19, 5, 1, "+300", "+299"},  // RTD of kind 19: 29,9
        {F::ExtLowBias, 17, 0, 1, "-300", "-299"},  // inactive counts as thermocouple
        // Kind 2: the voltage channels follow the range; the rest +-9,9.
        {F::ExtLowBias, 2, 2, 3, "+9999", ""},
        {F::ExtLowBias, 2, 2, 4, "", "+9999"},
        {F::ExtHigh, 2, 2, 3, "+9999", ""},
        {F::ExtHigh, 2, 2, 3, "+", "+9999"},
        {F::ExtLowBias, 2, 0, 1, "+100", "+99"},
        {F::ExtLowBias, 2, 0, 1, "-100", "-99"},
        {F::ExtLowBias, 2, 0, 1, "+99", ""},
        {F::ExtHigh, 2, 0, 1, "200", "199"},
        // RTD kinds: +-9,9.
        {F::ExtLowBias, 1, 1, 1, "-100", "-99"},
        {F::ExtLowBias, 9, 3, 1, "+100", "+99"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Limited(c.field, c.kind, c.type, c.channel, c.text), c.replaced)
            << "kind " << int{c.kind} << " type " << c.type << " channel " << c.channel << " \"" << c.text
            << '"';
}
