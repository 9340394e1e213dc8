/*
 * Tests how SetupInputCategory turns a device kind, an input category and a channel position into
 * the InputSetup the input editor shows. That setup covers the enabled controls, the unit, the
 * decimal point, and the mask, start text and label of each extension field. A local Fits checks
 * that a start text fills its mask exactly. One test runs it over every kind, type and position.
 * KindDependentLabels is checked on its own, by kind, channel and type.
 */
#include "model/input_setup.h"

#include <gtest/gtest.h>

#include <string>

using namespace pravik;

namespace {

// True when a text fills exactly the non-literal positions of a mask such as
// "#000,0;0;_": a digit where '0' stands, a digit or sign where '#' stands.
bool Fits(std::string_view mask, std::string_view text)
{
    // Only the part before the first ';' is the edit pattern: "#000,0;0;_" gives "#000,0". With no
    // ';' the whole mask is used.
    const std::string_view body = mask.substr(0, mask.find(';'));
    std::size_t next = 0;
    for (const char m : body) {
        // Literal characters such as ',' take no text character, so "#000,0" needs exactly five,
        // as "+0000" has.
        if (m != '0' && m != '#')
            continue;
        // Text that runs out before the mask's placeholders do fails, so "+00" does not fit
        // "#000,0".
        if (next >= text.size())
            return false;
        const char c = text[next++];
        const bool digit = c >= '0' && c <= '9';
        if (!digit && !(m == '#' && (c == '+' || c == '-')))
            return false;
    }
    // Text left over also fails: "+00000" against "#000,0" stops with one character unused.
    return next == text.size();
}

}  // namespace

TEST(InputSetup, CategoriesAdjustTheCommonState)
{
    // Kind 0 with a current category on channel 1.
    const InputSetup current = SetupInputCategory(0, CatCurrent, 1);
    EXPECT_TRUE(current.optionsEnabled);
    EXPECT_EQ(current.decimalPoint, 1);
    EXPECT_TRUE(current.decimalPointEnabled);
    EXPECT_TRUE(current.unitVisible && current.unitEnabled);
    EXPECT_EQ(current.unitText, "");
    EXPECT_FALSE(current.temperatureUnitVisible || current.rtdConnectionVisible);
    EXPECT_EQ(current.extHigh.mask, "0,00;0;_");
    EXPECT_EQ(current.extHigh.text, "000");
    EXPECT_EQ(current.extHigh.label, "Upper extension:");
    EXPECT_EQ(current.extLowBias.label, "Lower extension:");
    EXPECT_EQ(current.trigger, -1);  // the trigger keeps its selection
    EXPECT_TRUE(current.triggerEnabled && current.modeEnabled);
    // Kind 0 gives eight channels here, against five for the fixed layouts below.
    EXPECT_EQ(current.channelCount, 8);
    EXPECT_EQ(current.highLabel, "Hi value:");

    EXPECT_FALSE(SetupInputCategory(0, CatInactive, 1).optionsEnabled);
    // An RTD kind's lower field is its signed bias, for an inactive channel too.
    const InputSetup rtdInactive = SetupInputCategory(5, CatInactive, 1);
    EXPECT_FALSE(rtdInactive.optionsEnabled);
    EXPECT_EQ(rtdInactive.extLowBias.mask, "#0,0;0;_");
    EXPECT_EQ(rtdInactive.extLowBias.label, "Bias:");

    // PT 100 on kind 1 fixes degrees C and one decimal and hides the upper
    // extension.
    const InputSetup rtd = SetupInputCategory(1, InputCategory(1, 1), 1);
    EXPECT_EQ(rtd.unitText, DegreesCelsius);
    EXPECT_FALSE(rtd.unitEnabled);
    EXPECT_EQ(rtd.decimalPoint, 1);
    EXPECT_FALSE(rtd.decimalPointEnabled);
    EXPECT_FALSE(rtd.extHigh.visible);
    EXPECT_EQ(rtd.extLowBias.mask, "#0,0;0;_");
    EXPECT_EQ(rtd.extLowBias.text, "+00");
    EXPECT_EQ(rtd.extLowBias.label, "Bias:");

    // Millivolt inputs use the same three-digit, one-decimal mask for both extensions, and their
    // bias goes to the lower extension field.
    const InputSetup millivolt = SetupInputCategory(16, CatMillivolt, 1);
    EXPECT_EQ(millivolt.extHigh.mask, "00,0;0;_");
    EXPECT_EQ(millivolt.extLowBias.mask, "00,0;0;_");
    EXPECT_EQ(millivolt.biasTarget, BiasTarget::ExtLowBias);

    // Thermocouple inputs work in whole degrees: a signed three-digit bias that lands in the
    // sensor's own bias, with no upper extension.
    const InputSetup thermocouple = SetupInputCategory(16, CatThermocouple, 1);
    EXPECT_EQ(thermocouple.decimalPoint, 0);
    EXPECT_FALSE(thermocouple.decimalPointEnabled || thermocouple.unitVisible ||
                 thermocouple.extHigh.visible);
    EXPECT_TRUE(thermocouple.temperatureUnitVisible);
    EXPECT_FALSE(thermocouple.rtdConnectionVisible);
    EXPECT_EQ(thermocouple.extLowBias.mask, "#000;0;_");
    EXPECT_EQ(thermocouple.extLowBias.text, "+000");
    EXPECT_EQ(thermocouple.biasTarget, BiasTarget::SensorBias);

    // Kind 19's RTD with unit keeps one decimal: a signed two-digit bias with one decimal, sent to
    // the sensor bias, with both the temperature unit and the RTD connection shown.
    const InputSetup rtdWithUnit = SetupInputCategory(19, CatRtdWithUnit, 1);
    EXPECT_EQ(rtdWithUnit.decimalPoint, 1);
    EXPECT_TRUE(rtdWithUnit.temperatureUnitVisible && rtdWithUnit.rtdConnectionVisible);
    EXPECT_EQ(rtdWithUnit.extLowBias.mask, "#00,0;0;_");
    EXPECT_EQ(rtdWithUnit.biasTarget, BiasTarget::SensorBias);
}

TEST(InputSetup, FixedLayoutsSetTheEditorUpByPosition)
{
    const struct {
        DeviceKind kind;
        int position;
        std::size_t listSize;
        int typeIndex;
        bool typeEnabled;
        std::string_view unit;
        int decimalPoint;
        bool decimalPointEnabled;
        bool extHighVisible;
        std::string_view extHighText, extHighLabel;
        bool extLowVisible;
        std::string_view extLowMask, extLowText, extLowLabel;
    } cases[] = {
        {2, 1, 2, 0, true, DegreesCelsius, 1, false, false, "000", "Upper extension:", true, "#0,0;0;_",
         "+00", "Bias:"},
        {2, 2, 2, 0, true, DegreesCelsius, 1, false, false, "000", "Upper extension:", true, "#0,0;0;_",
         "+00", "Bias:"},
        {2, 3, 4, 2, false, "", 1, true, true, "+1000", "Hi value:", true, "#000,0;0;_", "+0000",
         "Lo value:"},
        {2, 4, 4, 2, false, "", 1, true, true, "+1000", "Hi value:", true, "#000,0;0;_", "+0000",
         "Lo value:"},
        {2, 5, 4, 3, false, "V", 2, false, false, "000", "Upper extension:", false, "0,00;0;_", "000",
         "Lower extension:"},
        {3, 1, 3, 0, true, "", 1, true, true, "000", "Upper extension:", true, "0,00;0;_", "000",
         "Lower extension:"},
        {3, 4, 3, 0, true, "", 1, true, true, "000", "Upper extension:", true, "0,00;0;_", "000",
         "Lower extension:"},
        {3, 5, 4, 3, false, "V", 2, false, false, "000", "Upper extension:", false, "0,00;0;_", "000",
         "Lower extension:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int{c.kind} << " position " << c.position);
        // For the fixed layout, the position stands in for the channel. Kinds 2 and 3 differ per
        // position in type list, unit and extension fields.
        const InputSetup s = SetupInputCategory(c.kind, CatFixedLayout, c.position);
        EXPECT_EQ(s.typeList.size(), c.listSize);
        EXPECT_EQ(s.typeIndex, c.typeIndex);
        EXPECT_EQ(s.typeEnabled, c.typeEnabled);
        EXPECT_EQ(s.unitText, c.unit);
        EXPECT_EQ(s.decimalPoint, c.decimalPoint);
        EXPECT_EQ(s.decimalPointEnabled, c.decimalPointEnabled);
        EXPECT_EQ(s.extHigh.visible, c.extHighVisible);
        EXPECT_EQ(s.extHigh.text, c.extHighText);
        EXPECT_EQ(s.extHigh.label, c.extHighLabel);
        EXPECT_EQ(s.extLowBias.visible, c.extLowVisible);
        EXPECT_EQ(s.extLowBias.mask, c.extLowMask);
        EXPECT_EQ(s.extLowBias.text, c.extLowText);
        EXPECT_EQ(s.extLowBias.label, c.extLowLabel);
        // The lower field follows the decimal point only on kind 2 positions 3 and 4, where it is
        // the signed "Lo value:" with four digits and one decimal.
        EXPECT_EQ(s.extLowBias.followsDecimalPoint, c.kind == 2 && (c.position == 3 || c.position == 4));
        // Shared by every position of the layout.
        EXPECT_EQ(s.trigger, c.kind == 2 ? 0 : 1);
        EXPECT_FALSE(s.triggerEnabled || s.modeEnabled);
        EXPECT_EQ(s.channelCount, 5);
        EXPECT_EQ(s.highLabel, "Hi graph:");
        EXPECT_EQ(s.lowLabel, "Lo graph:");
    }
    // Positions beyond the layout count as the nearest one.
    EXPECT_EQ(SetupFixedChannel(2, 9).typeIndex, 3);
    EXPECT_EQ(SetupFixedChannel(2, -4).typeIndex, 0);
}

TEST(InputSetup, EveryStartTextFitsItsMask)
{
    // Kinds run two past KindCount and types start at -1, so values beyond the counted ones are
    // checked as well.
    for (int k = 0; k < KindCount + 2; ++k) {
        const auto kind = static_cast<DeviceKind>(k);
        for (int type = -1; type < 17; ++type) {
            for (int position = 1; position <= 5; ++position) {
                // The category comes from InputCategory, so the table covers whatever kind and
                // type combinations it yields.
                const InputSetup s = SetupInputCategory(kind, InputCategory(kind, type), position);
                EXPECT_TRUE(Fits(s.extHigh.mask, s.extHigh.text)) << k << ' ' << type << ' ' << position;
                EXPECT_TRUE(Fits(s.extLowBias.mask, s.extLowBias.text))
                    << k << ' ' << type << ' ' << position;
            }
        }
    }
}

TEST(InputSetup, LabelsFollowKindChannelAndType)
{
    const struct {
        DeviceKind kind;
        int channel;
        int type;
        std::string_view high, low, extLow, extHigh;
    } cases[] = {
        {0, 1, 1, "Hi value:", "Lo value:", "Lower extension:", "Upper extension:"},
        {14, 4, 1, "Hi value:", "Lo value:", "Lower extension:", "Upper extension:"},
        {1, 1, 1, "Hi value:", "Lo value:", "Bias:", ""},
        {2, 1, 0, "Hi graph:", "Lo graph:", "Bias:", ""},
        {2, 3, 2, "Hi graph:", "Lo graph:", "Lo value:", "Hi value:"},
        {2, 5, 3, "Hi graph:", "Lo graph:", "Bias:", ""},
        {3, 2, 1, "Hi value:", "Lo value:", "Lower extension:", "Upper extension:"},
        {3, 5, 3, "Hi graph:", "Lo graph:", "Bias:", ""},
        {16, 1, 2, "Hi value:", "Lo value:", "Lower extension:", "Upper extension:"},
        {16, 1, 3, "Hi value:", "Lo value:", "Bias:", "Upper extension:"},
        {19, 1, 4, "Hi value:", "Lo value:", "Lower extension:", "Upper extension:"},
        {19, 1, 5, "Hi value:", "Lo value:", "Bias:", "Upper extension:"},
    };
    for (const auto& c : cases) {
        // An empty upper label marks a kind and type with no upper extension, such as kind 1 type
        // 1. Kind 2 channel 3 swaps the extension labels for "Lo value:" and "Hi value:".
        const FieldLabels l = KindDependentLabels(c.kind, c.channel, c.type);
        EXPECT_EQ(l.high, c.high) << int{c.kind} << ' ' << c.channel;
        EXPECT_EQ(l.low, c.low) << int{c.kind} << ' ' << c.channel;
        EXPECT_EQ(l.extLowBias, c.extLow) << int{c.kind} << ' ' << c.channel << ' ' << c.type;
        EXPECT_EQ(l.extHigh, c.extHigh) << int{c.kind} << ' ' << c.channel;
    }
}
