// Change detection: do the editor fields differ from a channel they stand
// for? Only the fields that the channel's kind and input actually use count.
#include "ui/editor/channel_editor.h"

#include <cstring>

namespace pravik {

namespace {

enum Compared : unsigned {
    Name = 1u << 0,
    Filter = 1u << 1,
    LowValue = 1u << 2,
    HighValue = 1u << 3,
    InputType = 1u << 4,
    ExtLowBias = 1u << 5,
    DecimalPoint = 1u << 6,
    ExtHigh = 1u << 7,
    Unit = 1u << 8,
    TemperatureUnit = 1u << 9,
    SensorBias = 1u << 10,
    Alarms = 1u << 11,
};

struct CompareContext {
    DeviceKind kind;
    int channel;            // 1 to 8
    InputCat snapshotType;  // category of the editor's input type
    bool outputs;           // the firmware has the output blocks
};

bool MillivoltKind(const CompareContext& c)
{
    return IsMillivoltTcKind(c.kind) || IsMillivoltRtdTcKind(c.kind);
}

struct CompareRow {
    unsigned fields;
    bool (*when)(const CompareContext&);
};

// A field is compared when any row naming it holds.
constexpr CompareRow CompareRows[] = {
    {Name | Filter | LowValue | HighValue, [](const CompareContext&) { return true; }},
    {InputType,
     [](const CompareContext& c) {
         return !((c.kind == 2 && c.channel >= 3 && c.channel <= 5) || (c.kind == 3 && c.channel == 5));
     }},
    {ExtLowBias, [](const CompareContext& c) { return !((c.kind == 2 || c.kind == 3) && c.channel == 5); }},
    {DecimalPoint | ExtHigh | ExtLowBias | Unit,
     [](const CompareContext& c) {
         return HasCurrentInputs(c.kind) || HasVoltageInputs(c.kind) ||
                (c.kind == 2 && (c.channel == 3 || c.channel == 4)) || (c.kind == 3 && c.channel <= 4);
     }},
    {DecimalPoint | ExtHigh | ExtLowBias | Unit,
     [](const CompareContext& c) { return MillivoltKind(c) && c.snapshotType == CatMillivolt; }},
    // An inactive channel shows neither, so neither counts as edited there.
    {TemperatureUnit | SensorBias,
     [](const CompareContext& c) {
         return MillivoltKind(c) && (c.snapshotType == CatThermocouple || c.snapshotType == CatRtdWithUnit);
     }},
    {Alarms, [](const CompareContext& c) { return c.kind != 2 && c.kind != 3 && c.outputs; }},
};

unsigned DifferentFields(const ChannelSettings& a, const ChannelSettings& b)
{
    unsigned d = 0;
    const auto differs = [&d](bool different, Compared field) {
        if (different)
            d |= field;
    };
    differs(std::memcmp(a.name, b.name, 9) != 0, Name);
    differs(a.filter != b.filter, Filter);
    differs(a.lowValue != b.lowValue, LowValue);
    differs(a.highValue != b.highValue, HighValue);
    differs(a.inputType != b.inputType, InputType);
    differs(a.extLowBias != b.extLowBias, ExtLowBias);
    differs(a.decimalPoint != b.decimalPoint, DecimalPoint);
    differs(a.extHigh != b.extHigh, ExtHigh);
    differs(std::memcmp(a.unit, b.unit, sizeof a.unit) != 0, Unit);
    differs(a.temperatureUnit != b.temperatureUnit, TemperatureUnit);
    differs(a.sensorBias != b.sensorBias, SensorBias);
    differs(a.alarm1Mode != b.alarm1Mode || a.threshold1 != b.threshold1 || a.hysteresis1 != b.hysteresis1 ||
                a.alarm2Mode != b.alarm2Mode || a.threshold2 != b.threshold2 ||
                a.hysteresis2 != b.hysteresis2,
            Alarms);
    return d;
}

}  // namespace

bool ChannelEditor::EditorChanged()
{
    CollectChannel(AllChannelsSlot, m_image.currentChannel() - 1);
    const ChannelSettings& snapshot = m_image.slot(AllChannelsSlot);
    const DeviceKind kind = m_image.kind();
    for (int n = 0; n < MaxChannels; ++n) {
        if (!m_fields.kan[static_cast<std::size_t>(n)].checked)
            continue;
        // The fields are set up for the type they show; a type the list
        // cannot show counts as inactive, as it is shown.
        const CompareContext context{kind, n + 1, InputCategory(kind, m_fields.typWejscia.index),
                                     m_image.has(FeatOutputs)};
        unsigned compared = 0;
        for (const CompareRow& row : CompareRows)
            if (row.when(context))
                compared |= row.fields;
        if ((DifferentFields(m_image.slot(n), snapshot) & compared) != 0)
            return true;
    }
    return false;
}

}  // namespace pravik
