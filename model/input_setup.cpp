/*
 * Builds the channel editor's setup for an input. SetupInputCategory starts from the member
 * defaults of InputSetup and copies in the row of the selected category. On an RTD kind it then
 * puts back the signed bias field, and it always sets the bias target. The fixed-layout category
 * goes to SetupFixedChannel instead. That function takes the row of the kind's position and then
 * overwrites what every position of that kind shares. KindDependentLabels works apart from both,
 * from the kind, channel and type index alone.
 */
#include "model/input_setup.h"

#include <algorithm>

namespace pravik {

namespace {

constexpr ExtensionSetup HiddenUpper{.visible = false, .label = LabelUpperExtension};
constexpr ExtensionSetup HiddenLower{.visible = false, .label = LabelLowerExtension};
// Visible with the default visibility; its start text "+00" carries the sign, so the bias can be
// typed negative.
constexpr ExtensionSetup RtdBias{.mask = MaskBiasTenths2, .text = "+00", .label = LabelBias};

struct CategoryRow {
    InputCat category;
    InputSetup setup;  // the common state with the category's adjustments
};

// The categories of kinds without a fixed layout.
constexpr CategoryRow Categories[] = {
    {CatInactive, {.optionsEnabled = false}},
    {CatCurrent, {}},
    {CatVoltage, {}},
    {CatRtd,
     {.decimalPointEnabled = false,
      .unitEnabled = false,
      .unitText = DegreesCelsius,
      .extHigh = HiddenUpper,
      .extLowBias = RtdBias}},
    {CatMillivolt,
     {.extHigh = {.mask = MaskTenths, .label = LabelUpperExtension},
      .extLowBias = {.mask = MaskTenths, .label = LabelLowerExtension}}},
    {CatThermocouple,
     {.decimalPoint = 0,
      .decimalPointEnabled = false,
      .unitVisible = false,
      .temperatureUnitVisible = true,
      .extHigh = HiddenUpper,
      .extLowBias = {.mask = MaskBiasWhole, .text = "+000", .label = LabelBias}}},
    {CatRtdWithUnit,
     {.decimalPointEnabled = false,
      .unitVisible = false,
      .temperatureUnitVisible = true,
      .rtdConnectionVisible = true,
      .extHigh = HiddenUpper,
      .extLowBias = {.mask = MaskBiasTenths3, .text = "+000", .label = LabelBias}}},
};

// The supply voltage channel of both fixed layouts.
constexpr InputSetup SupplyChannel{.typeEnabled = false,
                                   .typeIndex = 3,
                                   .decimalPoint = 2,
                                   .decimalPointEnabled = false,
                                   .unitEnabled = false,
                                   .unitText = Volts,
                                   .extHigh = HiddenUpper,
                                   .extLowBias = HiddenLower};

struct FixedRow {
    DeviceKind kind;
    int firstPosition;
    int lastPosition;
    InputSetup setup;  // before the settings every position of the kind shares
};

// The positions run inclusively and cover 1 to 5 for each of kinds 2 and 3, so after clamping
// every position matches exactly one row.
constexpr FixedRow FixedPositions[] = {
    // Kind 2: two thermometers with a bias, two voltage inputs whose range is
    // set in the extension fields, the supply voltage.
    {2,
     1,
     2,
     {.typeIndex = 0,
      .decimalPointEnabled = false,
      .unitEnabled = false,
      .unitText = DegreesCelsius,
      .extHigh = HiddenUpper,
      .extLowBias = RtdBias}},
    {2,
     3,
     4,
     {.typeEnabled = false,
      .typeIndex = 2,
      .extHigh = {.mask = "#000,0;0;_", .text = "+1000", .label = LabelHiValue, .followsDecimalPoint = true},
      .extLowBias =
          {.mask = "#000,0;0;_", .text = "+0000", .label = LabelLoValue, .followsDecimalPoint = true}}},
    {2, 5, 5, SupplyChannel},
    // Kind 3: four current inputs, the supply voltage.
    {3, 1, 4, {.typeIndex = 0}},
    {3, 5, 5, SupplyChannel},
};

}  // namespace

InputSetup SetupFixedChannel(DeviceKind kind, int position)
{
    // Any other kind gets the untouched common state, without the shared overrides below.
    if (!IsFixedLayoutKind(kind))
        return {};
    // Out-of-range positions take the nearest end: 0 becomes 1 and 7 becomes 5.
    const int p = std::clamp(position, 1, 5);
    InputSetup setup;
    for (const FixedRow& row : FixedPositions)
        if (row.kind == kind && p >= row.firstPosition && p <= row.lastPosition)
            setup = row.setup;
    // Set after the row copy, so the row's own typeList never survives; the list always comes from
    // the kind's fixed layout.
    setup.typeList = FixedLayoutPosition(kind, p).entries;
    setup.trigger = kind == 2 ? 0 : 1;  // "always" on kind 2, "high level" on kind 3
    setup.triggerEnabled = false;
    setup.modeEnabled = false;
    // Replaces the default of 8 with the kind's own channel count.
    setup.channelCount = KindInfo(kind).channels;
    setup.highLabel = LabelHiGraph;
    setup.lowLabel = LabelLoGraph;
    return setup;
}

InputSetup SetupInputCategory(DeviceKind kind, InputCat category, int position)
{
    if (category == CatFixedLayout)
        return SetupFixedChannel(kind, position);
    InputSetup setup;
    // The loop has no break, but each category appears once, so at most one row is copied.
    for (const CategoryRow& row : Categories)
        if (row.category == category)
            setup = row.setup;
    // The lower field of an RTD kind always shows the channel's bias, signed,
    // an inactive channel's too.
    if (IsRtdKind(kind))
        setup.extLowBias = RtdBias;
    // Set after the row copy and the RTD override, so the category table cannot decide the bias
    // target.
    setup.biasTarget = ExtLowBiasTarget(kind, category);
    return setup;
}

FieldLabels KindDependentLabels(DeviceKind kind, int channel, int typeIndex)
{
    // Kind 2 shows graph labels on every channel, kind 3 only on channel 5. For example, kind 3
    // channel 2 gets "Hi value:" and "Lo value:".
    const bool graph = kind == 2 || (kind == 3 && channel == 5);
    const bool kind2Voltage = kind == 2 && (channel == 3 || channel == 4);
    const bool kind3Current = kind == 3 && channel < 5;
    const bool analogue = HasCurrentInputs(kind) || HasVoltageInputs(kind);

    FieldLabels labels{
        graph ? LabelHiGraph : LabelHiValue, graph ? LabelLoGraph : LabelLoValue, LabelBias, {}};
    // Kind 2 channels 3 and 4 are tested first, so they take "Lo value:" even where a later test
    // would also hold; a channel no test matches keeps "Bias:".
    if (kind2Voltage)
        labels.extLowBias = LabelLoValue;
    else if (analogue || kind3Current || (IsMillivoltTcKind(kind) && typeIndex < 3) ||
             (IsMillivoltRtdTcKind(kind) && typeIndex <= 4))
        labels.extLowBias = LabelLowerExtension;

    // Where neither branch holds, extHigh stays empty, and the editor keeps that field's current
    // text.
    if (analogue || IsMillivoltTcKind(kind) || IsMillivoltRtdTcKind(kind) || kind3Current)
        labels.extHigh = LabelUpperExtension;
    else if (kind2Voltage)
        labels.extHigh = LabelHiValue;
    return labels;
}

}  // namespace pravik
