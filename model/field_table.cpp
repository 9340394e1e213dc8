/*
 * Maps each configuration field onto the bytes of a ConfigImage and onto device registers. A field
 * is a table row (device, output or channel scope) plus an output 1 or 2 and a channel 1 to 8
 * where the row takes them. WellFormed() checks those numbers; FieldExists() asks whether the
 * image's kind, channel count, channel shape and firmware features offer the field.
 * ParseFieldText() turns text into a FieldValue, and SetField() checks that value against
 * RangeOf() or ChoicesOf() before StoreValue() writes it. StoreField() checks only the stored
 * width, and ReadField(), FieldValueText() and FieldRegisters() read the other way.
 */
#include "model/field_table.h"

#include "model/input_limits.h"
#include "model/input_setup.h"
#include "model/register_map.h"
#include "model/register_ranges.h"
#include "model/value_scaling.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pravik {

namespace {

using Id = FieldId;
using Sc = FieldScope;
using Ty = FieldType;

// This order is the order of FieldRows(), of FieldsOf() within each scope, and of the
// documentation page. RowOf() and FieldOfKey() search it linearly.
constexpr FieldRow Rows[] = {
    {Id::RecordedChannels,
     "logger.recorded_channels",
     Sc::Device,
     Ty::ChannelSet,
     "recorded channels",
     {},
     {}},
    {Id::AveragedChannels,
     "logger.averaged_channels",
     Sc::Device,
     Ty::ChannelSet,
     "averaged channels",
     {},
     "firmware with averaged channels"},
    {Id::RecordingMode, "logger.recording_mode", Sc::Device, Ty::Choice, "recording mode", {}, {}},
    {Id::Trigger, "logger.trigger", Sc::Device, Ty::Choice, "trigger", {}, "kinds without a fixed layout"},
    {Id::RecordingPeriod, "logger.recording_period", Sc::Device, Ty::Choice, "recording period", {}, {}},
    {Id::Backlight, "logger.backlight", Sc::Device, Ty::Choice, "backlight", {}, {}},
    {Id::Brightness, "logger.brightness", Sc::Device, Ty::Number, "brightness", "%", "5 % steps"},
    {Id::Contrast, "logger.contrast", Sc::Device, Ty::Number, "contrast", "%", "5 % steps"},
    {Id::DeviceLanguage,
     "logger.device_language",
     Sc::Device,
     Ty::Choice,
     "device language",
     {},
     "firmware that reads or selects the device language; read from 0xFFF7 on a device"},
    {Id::OutputMode, "output.{o}.mode", Sc::Output, Ty::Choice, "mode", {}, "outputs"},
    {Id::LogicFunction, "output.{o}.logic_function", Sc::Output, Ty::Choice, "logic function", {}, "outputs"},
    {Id::CloseDelay, "output.{o}.close_delay", Sc::Output, Ty::Number, "close delay", "s",
     "outputs; 0-999 before four-digit times"},
    {Id::OpenDelay, "output.{o}.open_delay", Sc::Output, Ty::Number, "open delay", "s",
     "outputs; 0-999 before four-digit times"},
    {Id::ClosedHoldTime, "output.{o}.closed_hold_time", Sc::Output, Ty::Number, "closed hold time", "s",
     "outputs; 0-999 before four-digit times"},
    {Id::OpenHoldTime, "output.{o}.open_hold_time", Sc::Output, Ty::Number, "open hold time", "s",
     "outputs; 0-999 before four-digit times"},
    {Id::AlarmSource,
     "output.{o}.alarm_source.{n}",
     Sc::Output,
     Ty::Choice,
     "alarm sources",
     {},
     "outputs; one per channel"},
    {Id::InputType,
     "channel.{n}.input_type",
     Sc::Channel,
     Ty::Choice,
     "input type",
     {},
     "read only where the position fixes the input"},
    {Id::Name, "channel.{n}.name", Sc::Channel, Ty::Text, "name", {}, {}},
    {Id::Unit, "channel.{n}.unit", Sc::Channel, Ty::Text, "unit", {}, "read only where the input fixes it"},
    {Id::DisplayLow, "channel.{n}.display_low", Sc::Channel, Ty::Number, "display range", "channel", {}},
    {Id::DisplayHigh, "channel.{n}.display_high", Sc::Channel, Ty::Number, "display range", "channel", {}},
    {Id::Decimals, "channel.{n}.decimals", Sc::Channel, Ty::Number, "decimals", {}, "full channel blocks"},
    {Id::Filter, "channel.{n}.filter", Sc::Channel, Ty::Number, "filter", {}, {}},
    {Id::LowerExtension, "channel.{n}.lower_extension", Sc::Channel, Ty::Number, "lower extension/bias",
     "channel", "the bias of a thermometer; range by kind and input type"},
    {Id::UpperExtension, "channel.{n}.upper_extension", Sc::Channel, Ty::Number, "upper extension", "channel",
     "full channel blocks; range by kind and input type"},
    {Id::TemperatureUnit,
     "channel.{n}.temperature_unit",
     Sc::Channel,
     Ty::Choice,
     "temperature unit",
     {},
     "millivolt kinds"},
    {Id::SensorBias,
     "channel.{n}.sensor_bias",
     Sc::Channel,
     Ty::Number,
     "sensor bias",
     {},
     "millivolt kinds"},
    {Id::RtdConnection,
     "channel.{n}.rtd_connection",
     Sc::Channel,
     Ty::Choice,
     "RTD connection",
     {},
     "millivolt, RTD and thermocouple kinds"},
    {Id::Alarm1Mode, "channel.{n}.alarm1.mode", Sc::Channel, Ty::Choice, "alarm 1", {}, "outputs"},
    {Id::Alarm1Threshold, "channel.{n}.alarm1.threshold", Sc::Channel, Ty::Number, "alarm 1", "channel",
     "outputs"},
    {Id::Alarm1Hysteresis, "channel.{n}.alarm1.hysteresis", Sc::Channel, Ty::Number, "alarm 1", "channel",
     "outputs"},
    {Id::Alarm2Mode, "channel.{n}.alarm2.mode", Sc::Channel, Ty::Choice, "alarm 2", {}, "outputs"},
    {Id::Alarm2Threshold, "channel.{n}.alarm2.threshold", Sc::Channel, Ty::Number, "alarm 2", "channel",
     "outputs"},
    {Id::Alarm2Hysteresis, "channel.{n}.alarm2.hysteresis", Sc::Channel, Ty::Number, "alarm 2", "channel",
     "outputs"},
};

constexpr ChoiceEntry RecordingModes[] = {{0, "until full"}, {1, "cyclic"}};
constexpr ChoiceEntry Triggers[] = {{0, "always"}, {1, "high level"}, {2, "low level"}};
constexpr ChoiceEntry Backlights[] = {{0, "permanent"}, {1, "temporary"}};
constexpr ChoiceEntry Languages[] = {{0, "Polski"},
                                     {1, "English"},
                                     {2, "Fran\xc3\xa7"
                                         "aise"},
                                     {3, "Espanol"},
                                     {4, "Deutsch"}};
// The codes of the output block's mode byte.
constexpr ChoiceEntry OutputModes[] = {{0, "inact."}, {1, "N.O."}, {2, "N.C."}};
constexpr ChoiceEntry OutputFunctions[] = {{0, "OR"}, {1, "AND"}};
constexpr ChoiceEntry AlarmSources[] = {
    {0, "inact."}, {1, "AL1"}, {2, "AL2"}, {3, "AL1 or AL2"}, {4, "AL1 and AL2"}};
constexpr ChoiceEntry AlarmModes[] = {{0, "under threshold"}, {1, "over threshold"}};
constexpr ChoiceEntry TemperatureUnits[] = {{0, "\xc2\xb0"
                                                "C"},
                                            {1, "\xc2\xb0"
                                                "F"}};
// There is no entry for 0. ChoiceName() shows a stored 0 as 3-wire, while SetField() accepts only
// 1 and 2.
constexpr ChoiceEntry Connections[] = {{1, "3-wire"}, {2, "2-wire"}};
// Period codes: an index into 1, 2, 5, 10, 15, 20, 30, 60, plus 7 for minutes.
constexpr ChoiceEntry Periods[] = {
    {0, "1 sec."},   {1, "2 sec."},   {2, "5 sec."},   {3, "10 sec."},  {4, "15 sec."},
    {5, "20 sec."},  {6, "30 sec."},  {7, "1 min."},   {8, "2 min."},   {9, "5 min."},
    {10, "10 min."}, {11, "15 min."}, {12, "20 min."}, {13, "30 min."}, {14, "60 min."},
};

// The largest four-digit value: the default bound for display values and the bound of output times
// with FeatFourDigitTimes.
constexpr int FourDigitLimit = 9999;
// The bound of output times on firmware without FeatFourDigitTimes.
constexpr int ThreeDigitLimit = 999;
constexpr int PercentStep = 5;
// The name's 10th byte always goes out as a space, so 9 characters can be edited; the unit has all
// 4.
constexpr int NameLength = 9;
constexpr int UnitLength = 4;

// Clamped so that shifts such as 1 << count stay within a byte and slot indexes stay below
// MaxChannels.
int ChannelsOf(const ConfigImage& image)
{
    return std::clamp(image.channelCount(), 0, MaxChannels);
}

bool OutputsShown(const ConfigImage& image)
{
    // Fixed-layout kinds hide outputs and alarms even when the firmware has outputs.
    return image.has(FeatOutputs) && !IsFixedLayoutKind(image.kind());
}

bool FullShape(ChannelShape shape)
{
    // The shapes whose blocks carry the decimals and the upper extension.
    return shape == ChannelShape::Full14 || shape == ChannelShape::Full16 || shape == ChannelShape::Scaled13;
}

// Whether a shape moves word +offset of the channel block.
bool ShapeMoves(ChannelShape shape, int offset)
{
    // A span at offset 7 with count 5 covers words 7 to 11, so any offset in that range counts as
    // moved.
    for (const BlockSpan& span : ShapeRequests(shape))
        if (offset >= span.offset && offset < span.offset + span.count)
            return true;
    return false;
}

ChannelShape ShapeOfField(const Field& field, const ConfigImage& image)
{
    // The shape depends on the kind and the channel position, not on the input type.
    return ShapeOf(image.kind(), field.channel);
}

// The word of a channel block behind a channel field, -1 for the fields
// outside the block.
int ChannelWordOf(FieldId id)
{
    // The name occupies words 7 to 11 and the unit words 12 and 13 (see FieldRegisters()). The RTD
    // connection has its own register and gets -1.
    switch (id) {
    case Id::InputType:
        return 0;
    case Id::DisplayLow:
        return 1;
    case Id::DisplayHigh:
        return 2;
    case Id::Decimals:
        return 3;
    case Id::Filter:
        return 4;
    case Id::LowerExtension:
        return 5;
    case Id::UpperExtension:
        return 6;
    case Id::Name:
        return 7;
    case Id::Unit:
        return 12;
    case Id::TemperatureUnit:
        return 14;
    case Id::SensorBias:
        return 15;
    default:
        return -1;
    }
}

// The word of an alarm slot, -1 for the other fields.
int AlarmWordOf(FieldId id)
{
    // Six words per alarm slot, alarm 1's three before alarm 2's.
    switch (id) {
    case Id::Alarm1Mode:
        return 0;
    case Id::Alarm1Threshold:
        return 1;
    case Id::Alarm1Hysteresis:
        return 2;
    case Id::Alarm2Mode:
        return 3;
    case Id::Alarm2Threshold:
        return 4;
    case Id::Alarm2Hysteresis:
        return 5;
    default:
        return -1;
    }
}

// The word of an output block, -1 for the other fields.
int OutputWordOf(const Field& field)
{
    switch (field.id) {
    case Id::OutputMode:
        return OutputModeAt;
    case Id::LogicFunction:
        return OutputFunctionAt;
    case Id::CloseDelay:
    case Id::OpenDelay:
    case Id::ClosedHoldTime:
    case Id::OpenHoldTime:
        // Relies on the four time ids following CloseDelay in FieldId in this order, so the open
        // hold time is OutputTimesAt + 3.
        return OutputTimesAt + (int(field.id) - int(Id::CloseDelay));
    case Id::AlarmSource:
        // One source word per channel: channel 3 is OutputSourcesAt + 2.
        return OutputSourcesAt + field.channel - 1;
    default:
        return -1;
    }
}

// The byte offset of a 16-bit channel field; the records are packed, so the
// field is read and written byte-wise, never through an int16_t pointer.
std::optional<std::size_t> ChannelNumberOffset(FieldId id)
{
    switch (id) {
    case Id::DisplayLow:
        return offsetof(ChannelSettings, lowValue);
    case Id::DisplayHigh:
        return offsetof(ChannelSettings, highValue);
    case Id::LowerExtension:
        return offsetof(ChannelSettings, extLowBias);
    case Id::UpperExtension:
        return offsetof(ChannelSettings, extHigh);
    case Id::SensorBias:
        return offsetof(ChannelSettings, sensorBias);
    case Id::Alarm1Threshold:
        return offsetof(ChannelSettings, threshold1);
    case Id::Alarm1Hysteresis:
        return offsetof(ChannelSettings, hysteresis1);
    case Id::Alarm2Threshold:
        return offsetof(ChannelSettings, threshold2);
    case Id::Alarm2Hysteresis:
        return offsetof(ChannelSettings, hysteresis2);
    default:
        return std::nullopt;
    }
}

// The single-byte channel fields. Texts and 16-bit numbers give nullptr; the callers handle those
// first.
std::uint8_t* ChannelByte(ChannelSettings& c, FieldId id)
{
    switch (id) {
    case Id::InputType:
        return &c.inputType;
    case Id::Decimals:
        return &c.decimalPoint;
    case Id::Filter:
        return &c.filter;
    case Id::TemperatureUnit:
        return &c.temperatureUnit;
    case Id::RtdConnection:
        return &c.rtdConnection;
    case Id::Alarm1Mode:
        return &c.alarm1Mode;
    case Id::Alarm2Mode:
        return &c.alarm2Mode;
    default:
        return nullptr;
    }
}

// The bytes of an output block word in the image: its record and offset.
std::uint8_t* OutputBytes(const Field& field, ConfigImage& image)
{
    // Output 1 or 2 picks the layout. at() throws on any other number, which WellFormed() keeps
    // out.
    const OutputBlockLayout& layout = OutputBlocks.at(std::size_t(field.output - 1));
    auto* logger = reinterpret_cast<std::uint8_t*>(&image.logger());
    switch (field.id) {
    case Id::OutputMode:
        return logger + layout.modeOffset;
    case Id::LogicFunction:
        return logger + layout.functionOffset;
    case Id::AlarmSource:
        // An alarm source lives in the channel's own record, at the offset of the given output,
        // not in the logger record.
        return reinterpret_cast<std::uint8_t*>(&image.slot(field.channel - 1)) + layout.sourceOffset;
    default:
        // The four times, indexed like OutputWordOf(); only time fields reach this branch.
        return logger + layout.timeOffsets.at(std::size_t(int(field.id) - int(Id::CloseDelay)));
    }
}

bool IsOutputTime(FieldId id)
{
    return id == Id::CloseDelay || id == Id::OpenDelay || id == Id::ClosedHoldTime || id == Id::OpenHoldTime;
}

std::span<const ChoiceEntry> FixedChoices(FieldId id)
{
    switch (id) {
    case Id::RecordingMode:
        return RecordingModes;
    case Id::Trigger:
        return Triggers;
    case Id::RecordingPeriod:
        return Periods;
    case Id::Backlight:
        return Backlights;
    case Id::DeviceLanguage:
        return Languages;
    case Id::OutputMode:
        return OutputModes;
    case Id::LogicFunction:
        return OutputFunctions;
    case Id::AlarmSource:
        return AlarmSources;
    case Id::TemperatureUnit:
        return TemperatureUnits;
    case Id::RtdConnection:
        return Connections;
    case Id::Alarm1Mode:
    case Id::Alarm2Mode:
        return AlarmModes;
    default:
        return {};
    }
}

// The file check's range of a channel block word for the kind.
ValueRange FileRange(const Field& field, const ConfigImage& image)
{
    // Where the file check has no rule for that register, the full 16-bit signed range stands.
    return RegisterRange(static_cast<Register>(ChannelBlockStart(field.channel) + ChannelWordOf(field.id)),
                         image.kind())
        .value_or(ValueRange{true, -32768, 32767});
}

// A lower extension, upper extension or sensor bias: the file check's range,
// narrowed by the editor's limit where the editor edits that word for the
// channel's input (and to 0 and above where its field takes no sign).
FieldRange ExtensionRange(const Field& field, const ConfigImage& image)
{
    const ValueRange file = FileRange(field, image);
    FieldRange range{file.min, file.max, 1};
    const DeviceKind kind = image.kind();
    const InputCat category = InputCategory(kind, image.slot(field.channel - 1).inputType);
    const InputSetup setup = SetupInputCategory(kind, category, field.channel);
    const ExtensionSetup& editor = field.id == Id::UpperExtension ? setup.extHigh : setup.extLowBias;
    // The upper extension always counts. The lower word is either the lower extension or the
    // sensor bias, depending on the setup's bias target. With BiasTarget::SensorBias, SensorBias
    // gives true == true and LowerExtension gives false == true, so only the bias is edited.
    const bool edited = field.id == Id::UpperExtension ||
                        (field.id == Id::SensorBias) == (setup.biasTarget == BiasTarget::SensorBias);
    // An inactive input's options are disabled: the editor edits none of them.
    if (!setup.optionsEnabled || !editor.visible || !edited)
        return range;
    const LimitedField limited =
        field.id == Id::UpperExtension ? LimitedField::ExtHigh : LimitedField::ExtLowBias;
    // The editor's upper limit caps the max. A lower limit, when present, raises the min;
    // otherwise the file check's min stays.
    if (const std::optional<EditorLimit> limit = EditorLimitOf(limited, {kind, category, field.channel})) {
        range.max = int(std::min<long long>(range.max, limit->upper));
        if (limit->lower)
            range.min = int(std::max<long long>(range.min, *limit->lower));
    }
    // A mask starting with '#' takes a sign; an empty mask or any other start means no negative
    // values.
    if (editor.mask.empty() || editor.mask.front() != '#')
        range.min = std::max(range.min, 0);
    return range;
}

// Case-insensitive ASCII comparison, a final dot on either side optional.
bool SameName(std::string_view a, std::string_view b)
{
    // "inact" matches "inact." and "CYCLIC" matches "cyclic". Only A to Z are folded, so other
    // bytes must match exactly.
    const auto chop = [](std::string_view s) {
        return !s.empty() && s.back() == '.' ? s.substr(0, s.size() - 1) : s;
    };
    a = chop(a);
    b = chop(b);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string_view Trimmed(std::string_view text)
{
    // Only spaces and tabs are stripped; a text made only of them gives an empty view.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A decimal number with up to `decimals` digits after a point or comma, as
// a scaled integer; saturates far beyond any range.
std::optional<long long> ReadScaled(std::string_view text, int decimals)
{
    // With 2 decimals, "12,5" drops the comma, reads 125, and one more multiply by 10 gives 1250.
    // "12." (nothing after the point) and "1.234" (3 digits after it) fail.
    text = Trimmed(text);
    std::string digits(text);
    const std::size_t point = digits.find_first_of(".,");
    int after = 0;
    if (point != std::string::npos) {
        after = int(digits.size() - point - 1);
        if (after == 0 || after > decimals)
            return std::nullopt;
        digits.erase(point, 1);
    }
    const std::optional<long long> number = ReadNumber(digits);
    // Rejects a bare sign, whatever ReadNumber() makes of it.
    if (!number || (digits.size() == 1 && (digits[0] == '+' || digits[0] == '-')))
        return std::nullopt;
    long long value = *number;
    // Pads the missing decimals. The clamp at 10^12 either way keeps repeated multiplying from
    // overflowing long long.
    for (int i = after; i < decimals; ++i)
        value = std::clamp(value * 10, -1'000'000'000'000LL, 1'000'000'000'000LL);
    return value;
}

// A character a name or unit may hold: printable Latin-1, and in a unit not
// the stored form of the degree sign.
bool Storable(char ch, FieldId id)
{
    const auto c = static_cast<unsigned char>(ch);
    // Rejects C0 controls and the bytes from DEL to 0x9F; every other Latin-1 byte passes.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return false;
    // unitText() shows '`' as the degree sign, so a typed '`' would read back as a degree sign.
    return !(id == Id::Unit && ch == StoredDegreeSign);
}

// The unit the editor fixes for the short (thermometer) and supply shapes,
// Latin-1; their unit words are not moved.
std::optional<std::string> FixedUnit(const Field& field, const ConfigImage& image)
{
    const ChannelShape shape = ShapeOfField(field, image);
    // Short shapes are always in degrees Celsius and Supply shapes in volts. ReadField() and
    // FieldUnit() show this text instead of the record's bytes.
    if (shape == ChannelShape::Short)
        return std::string(DegreesCelsius);
    if (shape == ChannelShape::Supply)
        return std::string(Volts);
    return std::nullopt;
}

}  // namespace

std::span<const FieldRow> FieldRows()
{
    return Rows;
}

const FieldRow& RowOf(FieldId id)
{
    // An id with no row falls back to the first row; WellFormed() detects this by comparing ids.
    for (const FieldRow& row : Rows)
        if (row.id == id)
            return row;
    return Rows[0];
}

namespace {

// A field whose numbers its row takes: an output 1 or 2 where the row has
// one, a channel 1 to 8 where it has one, 0 elsewhere. The functions below
// give a neutral answer for any other, never touching the image.
bool WellFormed(const Field& field)
{
    const FieldRow& row = RowOf(field.id);
    // RowOf() gave its fallback row, so the id has no row of its own.
    if (row.id != field.id)
        return false;
    const bool output = row.scope == Sc::Output;
    // The alarm source is an output row that also takes a channel.
    const bool channel = row.scope == Sc::Channel || field.id == Id::AlarmSource;
    return (output ? field.output >= 1 && field.output <= 2 : field.output == 0) &&
           (channel ? field.channel >= 1 && field.channel <= MaxChannels : field.channel == 0);
}

}  // namespace

std::string FieldKey(const Field& field)
{
    std::string key(RowOf(field.id).key);
    // Replaces the first occurrence of the mark; a key without it stays unchanged. Alarm source,
    // output 2, channel 5 gives "output.2.alarm_source.5".
    const auto put = [&key](std::string_view mark, int number) {
        const std::size_t at = key.find(mark);
        if (at != std::string::npos)
            key.replace(at, mark.size(), std::to_string(number));
    };
    put("{o}", field.output);
    put("{n}", field.channel);
    return key;
}

std::optional<Field> FieldOfKey(std::string_view key)
{
    for (const FieldRow& row : Rows) {
        // Try every number the row's marks may take.
        const bool output = row.key.find("{o}") != std::string_view::npos;
        const bool channel = row.key.find("{n}") != std::string_view::npos;
        // Tries at most 2 × 8 numbers per row and compares whole keys, so "channel.09.name" or
        // "channel.9.name" match nothing.
        for (int o = output ? 1 : 0; o <= (output ? 2 : 0); ++o)
            for (int n = channel ? 1 : 0; n <= (channel ? MaxChannels : 0); ++n) {
                const Field field{row.id, o, n};
                if (FieldKey(field) == key)
                    return field;
            }
    }
    return std::nullopt;
}

bool FieldExists(const Field& field, const ConfigImage& image)
{
    if (!WellFormed(field))
        return false;
    // Output rows, alarm sources included, disappear where outputs are not shown.
    if (RowOf(field.id).scope == Sc::Output && !OutputsShown(image))
        return false;
    // Device and output rows carry channel 0 and always pass this test.
    if (field.channel > ChannelsOf(image))
        return false;
    switch (field.id) {
    case Id::AveragedChannels:
        return image.has(FeatUserChannels);
    case Id::Trigger:
        return !IsFixedLayoutKind(image.kind());
    case Id::DeviceLanguage:
        // Either feature makes the field exist; only FeatLanguageSelect makes it settable.
        return image.has(FeatLanguageRead) || image.has(FeatLanguageSelect);
    case Id::Decimals:
    case Id::UpperExtension:
        return FullShape(ShapeOfField(field, image));
    case Id::TemperatureUnit:
    case Id::SensorBias:
        return ShapeOfField(field, image) == ChannelShape::Full16;
    case Id::RtdConnection:
        // Only full 16-word blocks of the mV, RTD and TC kinds carry the connection.
        return ShapeOfField(field, image) == ChannelShape::Full16 && IsMillivoltRtdTcKind(image.kind());
    case Id::Alarm1Mode:
    case Id::Alarm1Threshold:
    case Id::Alarm1Hysteresis:
    case Id::Alarm2Mode:
    case Id::Alarm2Threshold:
    case Id::Alarm2Hysteresis:
        return OutputsShown(image);
    default:
        return true;
    }
}

std::vector<Field> FieldsOf(const ConfigImage& image)
{
    std::vector<Field> fields;
    const auto add = [&](const Field& f) {
        if (FieldExists(f, image))
            fields.push_back(f);
    };
    // Order: device fields first, then output 1 and output 2 (alarm sources channel by channel),
    // then channels 1 to 8, each with every channel row. FieldExists() drops what the image lacks.
    for (const FieldRow& row : Rows)
        if (row.scope == Sc::Device)
            add({row.id});
    for (int o = 1; o <= 2; ++o)
        for (const FieldRow& row : Rows) {
            if (row.scope != Sc::Output)
                continue;
            if (row.id != Id::AlarmSource)
                add({row.id, o});
            else
                for (int n = 1; n <= MaxChannels; ++n)
                    add({row.id, o, n});
        }
    for (int n = 1; n <= MaxChannels; ++n)
        for (const FieldRow& row : Rows)
            if (row.scope == Sc::Channel)
                add({row.id, 0, n});
    return fields;
}

bool FieldSettable(const Field& field, const ConfigImage& image)
{
    if (!FieldExists(field, image))
        return false;
    // Rows outside the channel scope get Full14 only so that ShapeOf() is never asked about
    // channel 0; the switch below uses the shape only for channel fields.
    const ChannelShape shape =
        RowOf(field.id).scope == Sc::Channel ? ShapeOfField(field, image) : ChannelShape::Full14;
    switch (field.id) {
    case Id::InputType:
        // Settable only where the layout leaves the position free and the shape moves word 0, the
        // input type.
        return FixedLayoutPosition(image.kind(), field.channel).fixedIndex < 0 && ShapeMoves(shape, 0);
    case Id::Unit:
        // These shapes have a fixed unit (see FixedUnit()).
        return shape != ChannelShape::Short && shape != ChannelShape::Supply;
    case Id::DeviceLanguage:
        return image.has(FeatLanguageSelect);  // older firmware only tells it
    default:
        return true;
    }
}

FieldValue ReadField(const Field& field, const ConfigImage& image)
{
    // A malformed field reads as a default FieldValue and never touches the image.
    if (!WellFormed(field))
        return {};
    const LoggerSettings& d = image.logger();
    FieldValue value;
    switch (field.id) {
    case Id::RecordedChannels:
        value.number = d.activeMask;
        return value;
    case Id::AveragedChannels:
        value.number = d.averagingMask;
        return value;
    case Id::RecordingMode:
        value.number = d.recordingMode;
        return value;
    case Id::Trigger:
        value.number = d.trigger;
        return value;
    case Id::RecordingPeriod:
        value.number = d.periodCode;
        return value;
    case Id::Backlight:
        value.number = d.backlight();
        return value;
    case Id::Brightness:
        value.number = d.brightnessPercent();
        return value;
    case Id::Contrast:
        value.number = d.contrastPercent();
        return value;
    case Id::DeviceLanguage:
        value.number = d.deviceLanguage();
        return value;
    default:
        break;
    }
    if (RowOf(field.id).scope == Sc::Output) {
        // Read through the same output block word that FieldRegisters() names.
        value.number = OutputBlockWord(image, field.output - 1, OutputWordOf(field));
        return value;
    }
    // A copy, because ChannelByte() takes a non-const record and the image is const here.
    ChannelSettings c = image.slot(field.channel - 1);
    if (field.id == Id::Name) {
        value.text = c.nameText();
    } else if (field.id == Id::Unit) {
        // A fixed unit wins over the stored bytes.
        value.text = FixedUnit(field, image).value_or(c.unitText());
    } else if (const std::optional<std::size_t> at = ChannelNumberOffset(field.id)) {
        std::int16_t number = 0;
        // Copied bytewise out of the packed record; little-endian order holds because of the
        // static_assert on native endianness.
        std::memcpy(&number, reinterpret_cast<const std::uint8_t*>(&c) + *at, sizeof number);
        value.number = number;
    } else if (const std::uint8_t* byte = ChannelByte(c, field.id)) {
        value.number = *byte;
    }
    return value;
}

int FieldDecimals(const Field& field, const ConfigImage& image)
{
    if (!WellFormed(field))
        return 0;
    // Only fields measured in the channel's unit take its decimals; every other number is an
    // integer.
    if (RowOf(field.id).unit != "channel")
        return 0;
    const ChannelShape shape = ShapeOfField(field, image);
    // Short shapes always have 1 decimal and Supply shapes 2, whatever the decimalPoint byte
    // holds.
    if (shape == ChannelShape::Short)
        return 1;
    if (shape == ChannelShape::Supply)
        return 2;
    return image.slot(field.channel - 1).decimalPoint;
}

std::string FieldUnit(const Field& field, const ConfigImage& image)
{
    if (!WellFormed(field))
        return {};
    const std::string_view unit = RowOf(field.id).unit;
    if (unit != "channel")
        return std::string(unit);
    // The Latin-1 unit is converted to UTF-8 for printing and for the suffix that ParseFieldText()
    // strips.
    return Utf8OfLatin1(FixedUnit(field, image).value_or(image.slot(field.channel - 1).unitText()));
}

FieldRange RangeOf(const Field& field, const ConfigImage& image)
{
    if (!WellFormed(field))
        return {};
    switch (RowOf(field.id).type) {
    case Ty::ChannelSet:
        // A mask of channels 1 to the channel count.
        return {1, ChannelsOf(image), 1};
    case Ty::Text:
        return {0, field.id == Id::Name ? NameLength : UnitLength, 1};
    case Ty::Choice: {
        const std::vector<ChoiceEntry> entries = ChoicesOf(field, image);
        if (entries.empty())
            return {};
        // The first and last entries' values; each list ascends, so the RTD connection gives 1 to
        // 2.
        return {entries.front().value, entries.back().value, 1};
    }
    case Ty::Number:
        break;
    }
    switch (field.id) {
    case Id::Brightness:
    case Id::Contrast:
        return {0, 100, PercentStep};
    case Id::Decimals:
        return {0, 3, 1};
    case Id::Filter:
        return {0, 5, 1};
    case Id::LowerExtension:
    case Id::UpperExtension:
    case Id::SensorBias:
        return ExtensionRange(field, image);
    default:
        break;
    }
    if (IsOutputTime(field.id)) {
        // The file check's limit within what the device's digits hold.
        const ValueRange file =
            RegisterRange(static_cast<Register>(OutputBlocks.at(std::size_t(field.output - 1)).start +
                                                OutputWordOf(field)),
                          image.kind())
                .value_or(ValueRange{false, 0, FourDigitLimit});
        // Without four-digit times, a file range of 0 to 9999 becomes 0 to 999.
        const int digits = image.has(FeatFourDigitTimes) ? FourDigitLimit : ThreeDigitLimit;
        return {file.min, std::min(file.max, digits), 1};
    }
    // Display range, thresholds and hystereses: the file check's range, which
    // the editor's limit of four digits and a sign shares.
    const Register reg =
        AlarmWordOf(field.id) >= 0
            ? static_cast<Register>(AlarmBlockStart(field.channel) + AlarmWordOf(field.id))
            : static_cast<Register>(ChannelBlockStart(field.channel) + ChannelWordOf(field.id));
    const ValueRange file =
        RegisterRange(reg, image.kind()).value_or(ValueRange{true, -FourDigitLimit, FourDigitLimit});
    // The editor's Range limit is looked up with CatInactive, not by input type, and narrows only
    // the max.
    const int upper = int(EditorLimitOf(LimitedField::Range, {image.kind(), CatInactive, field.channel})
                              .value_or(EditorLimit{FourDigitLimit, std::nullopt})
                              .upper);
    return {file.min, std::min(file.max, upper), 1};
}

std::vector<ChoiceEntry> ChoicesOf(const Field& field, const ConfigImage& image)
{
    if (!WellFormed(field))
        return {};
    // Input types are numbered by their index in the position's list; every other choice comes
    // from the fixed tables.
    if (field.id == Id::InputType) {
        std::vector<ChoiceEntry> entries;
        const FixedPosition position = FixedLayoutPosition(image.kind(), field.channel);
        // Kind 2, position 3 gives 0 "PT 500" through 3 "0-30 V" even though index 2 is fixed
        // there; FieldSettable() keeps that position read only.
        for (std::size_t i = 0; i < position.entries.size(); ++i)
            entries.push_back({int(i), position.entries[i]});
        return entries;
    }
    const std::span<const ChoiceEntry> fixed = FixedChoices(field.id);
    return {fixed.begin(), fixed.end()};
}

std::optional<std::string_view> ChoiceName(const Field& field, const ConfigImage& image, int value)
{
    // A stored 0 counts as 3-wire, the record's rule for the RTD connection.
    if (field.id == Id::RtdConnection && value == 0)
        value = 1;
    for (const ChoiceEntry& e : ChoicesOf(field, image))
        if (e.value == value)
            return e.name;
    return std::nullopt;
}

std::vector<Register> FieldRegisters(const Field& field, const ConfigImage& image)
{
    if (!WellFormed(field))
        return {};
    const auto reg = [](int r) { return static_cast<Register>(r); };
    switch (field.id) {
    case Id::RecordedChannels:
        return {RegActiveChannels};
    case Id::AveragedChannels:
        return {RegAveragedChannels};
    case Id::RecordingMode:
        return {RegRecordingMode};
    case Id::Trigger:
        return {RegTrigger};
    case Id::RecordingPeriod:
        return {RegPeriod};
    case Id::Backlight:
        return {RegBacklight};
    case Id::Brightness:
        return {RegBrightness};
    case Id::Contrast:
        return {RegContrast};
    case Id::DeviceLanguage: {
        // Both, one or neither register, depending on the firmware features.
        std::vector<Register> registers;
        if (image.has(FeatLanguageSelect))
            registers.push_back(RegLanguage);
        if (image.has(FeatLanguageRead))
            registers.push_back(RegLanguageRead);
        return registers;
    }
    case Id::RtdConnection:
        return {RtdConnectionRegister(field.channel)};
    default:
        break;
    }
    if (RowOf(field.id).scope == Sc::Output)
        return {reg(OutputBlocks.at(std::size_t(field.output - 1)).start + OutputWordOf(field))};
    if (AlarmWordOf(field.id) >= 0)
        return {reg(AlarmBlockStart(field.channel) + AlarmWordOf(field.id))};
    const int first = ChannelWordOf(field.id);
    // The name covers 5 words and the unit 2, each word holding two bytes of text.
    const int count = field.id == Id::Name ? 5 : field.id == Id::Unit ? 2 : 1;
    std::vector<Register> registers;
    const ChannelShape shape = ShapeOfField(field, image);
    // Only words that the channel's shape moves are listed, so a shape moving none of them gives
    // an empty list.
    for (int w = first; w < first + count; ++w)
        if (ShapeMoves(shape, w))
            registers.push_back(reg(ChannelBlockStart(field.channel) + w));
    return registers;
}

namespace {

// What the image can hold for a number, choice or channel set, whatever its
// range: the byte, nibble, 16-bit word or 5 % step it is stored in.
struct StoredWidth {
    int min;
    int max;
    int step;
};

// Backlight and language are nibbles. Brightness and contrast are a byte of 5 % steps. Output
// times are 16-bit unsigned and channel numbers 16-bit signed. Everything else, channel sets
// included, is one byte.
StoredWidth StoredWidthOf(const Field& field)
{
    switch (field.id) {
    case Id::Backlight:
    case Id::DeviceLanguage:
        return {0, 0x0F, 1};
    case Id::Brightness:
    case Id::Contrast:
        // The step byte holds up to 255 steps, that is 1275 %.
        return {0, 0xFF * PercentStep, PercentStep};
    default:
        break;
    }
    if (IsOutputTime(field.id))
        return {0, 0xFFFF, 1};
    if (ChannelNumberOffset(field.id))
        return {-32768, 32767, 1};
    return {0, 0xFF, 1};
}

// Puts a checked (or deliberately kept) value into the image's bytes.
void StoreValue(const Field& field, ConfigImage& image, const FieldValue& value)
{
    const FieldRow& row = RowOf(field.id);
    LoggerSettings& d = image.logger();
    // Byte fields keep only the low byte; the range checks made before the call keep values within
    // it.
    const auto byte = static_cast<std::uint8_t>(value.number);
    // The bits of the channels that exist; the others keep what they hold.
    const auto existing = static_cast<std::uint8_t>((1u << ChannelsOf(image)) - 1);
    switch (field.id) {
    case Id::RecordedChannels:
        // The existing channels' bits are cleared, then the value's bits are ORed in.
        d.activeMask = static_cast<std::uint8_t>((d.activeMask & ~existing) | byte);
        return;
    case Id::AveragedChannels:
        d.averagingMask = static_cast<std::uint8_t>((d.averagingMask & ~existing) | byte);
        return;
    case Id::RecordingMode:
        d.recordingMode = byte;
        return;
    case Id::Trigger:
        d.trigger = byte;
        return;
    case Id::RecordingPeriod:
        d.periodCode = byte;
        return;
    case Id::Backlight:
        // Backlight and language share one byte, so both go through the record's setters.
        d.setBacklight(value.number);
        return;
    case Id::Brightness:
        // Stored as 5 % steps; the setter drops any remainder.
        d.setBrightnessPercent(value.number);
        return;
    case Id::Contrast:
        d.setContrastPercent(value.number);
        return;
    case Id::DeviceLanguage:
        d.setDeviceLanguage(value.number);
        return;
    default:
        break;
    }
    if (row.scope == Sc::Output) {
        std::uint8_t* bytes = OutputBytes(field, image);
        // The low byte comes first. Times add the high byte at the next offset, little-endian like
        // the record.
        bytes[0] = byte;
        if (IsOutputTime(field.id))
            bytes[1] = static_cast<std::uint8_t>(value.number >> 8);
        return;
    }
    ChannelSettings& c = image.slot(field.channel - 1);
    if (field.id == Id::Name) {
        c.setName(value.text);
    } else if (field.id == Id::Unit) {
        c.setUnit(value.text);
    } else if (const std::optional<std::size_t> at = ChannelNumberOffset(field.id)) {
        // Narrowed to 16 bits and copied bytewise into the packed record.
        const auto number = static_cast<std::int16_t>(value.number);
        std::memcpy(reinterpret_cast<std::uint8_t*>(&c) + *at, &number, sizeof number);
    } else if (std::uint8_t* b = ChannelByte(c, field.id)) {
        *b = byte;
    }
}

}  // namespace

FieldError SetField(const Field& field, ConfigImage& image, const FieldValue& value)
{
    if (!FieldExists(field, image))
        return FieldError::NoSuchField;
    if (!FieldSettable(field, image))
        return FieldError::ReadOnly;
    const FieldRow& row = RowOf(field.id);
    const FieldRange range = RangeOf(field, image);
    switch (row.type) {
    case Ty::Number:
        // With a range of 0 to 100 in steps of 5, 47 leaves 2 over a step and fails, while 45
        // passes.
        if (value.number < range.min || value.number > range.max ||
            (value.number - range.min) % range.step != 0)
            return FieldError::OutOfRange;
        break;
    case Ty::Choice: {
        const std::vector<ChoiceEntry> entries = ChoicesOf(field, image);
        // The value must equal an entry's value; lying between the first and last entries is not
        // enough.
        if (std::none_of(entries.begin(), entries.end(),
                         [&value](const ChoiceEntry& e) { return e.value == value.number; }))
            return FieldError::UnknownChoice;
        break;
    }
    case Ty::Text:
        // Lengths count Latin-1 bytes, as ParseFieldText() produces them.
        if (int(value.text.size()) > range.max)
            return FieldError::TooLong;
        if (!std::all_of(value.text.begin(), value.text.end(),
                         [&field](char c) { return Storable(c, field.id); }))
            return FieldError::BadCharacter;
        break;
    case Ty::ChannelSet:
        // The bound is 1 << count: with 5 channels, every mask from 0 to 31 passes.
        if (value.number < 0 || value.number >= (1 << ChannelsOf(image)))
            return FieldError::UnknownChannel;
        break;
    }

    StoreValue(field, image, value);
    return FieldError::None;
}

FieldError StoreField(const Field& field, ConfigImage& image, const FieldValue& value)
{
    if (!FieldExists(field, image))
        return FieldError::NoSuchField;
    if (!FieldSettable(field, image))
        return FieldError::ReadOnly;
    if (RowOf(field.id).type == Ty::Text) {
        if (int(value.text.size()) > RangeOf(field, image).max)
            return FieldError::TooLong;
    } else {
        // Checks only what the byte, nibble, word or step can hold, not the editor's range or the
        // choices. A contrast of 1275 passes here but fails in SetField().
        const StoredWidth width = StoredWidthOf(field);
        if (value.number < width.min || value.number > width.max || value.number % width.step != 0)
            return FieldError::OutOfRange;
    }
    // setUnit() would store a degree sign as '`'. This path copies the bytes as given and pads
    // with spaces.
    if (field.id == Id::Unit) {
        // The bytes as given: no degree sign is turned into its stored form.
        ChannelSettings& c = image.slot(field.channel - 1);
        // The text is at most 4 bytes, checked above, so the copy stays inside unit.
        std::fill(std::begin(c.unit), std::end(c.unit), ' ');
        std::copy(value.text.begin(), value.text.end(), std::begin(c.unit));
        return FieldError::None;
    }
    StoreValue(field, image, value);
    return FieldError::None;
}

FieldError ParseFieldText(const Field& field, const ConfigImage& image, std::string_view text,
                          FieldValue& value)
{
    if (!FieldExists(field, image))
        return FieldError::NoSuchField;
    switch (RowOf(field.id).type) {
    case Ty::Number: {
        // Clamped to 0 to 3, the decimals a channel can have.
        const int decimals = std::clamp(FieldDecimals(field, image), 0, 3);
        // The unit may follow the number, as the value is printed ("50 %", "10 s").
        std::string_view numberText = Trimmed(text);
        const std::string unit = FieldUnit(field, image);
        // The unit is stripped only when something precedes it: "50 %" becomes "50 ", while "%"
        // alone stays and fails to parse.
        if (!unit.empty() && numberText.size() > unit.size() && numberText.ends_with(unit))
            numberText.remove_suffix(unit.size());
        const std::optional<long long> number = ReadScaled(numberText, decimals);
        if (!number)
            return FieldError::NotANumber;
        // 10^9 either way fits an int; SetField() then rejects such a value as out of range.
        value.number = int(std::clamp<long long>(*number, -1'000'000'000LL, 1'000'000'000LL));
        return FieldError::None;
    }
    case Ty::Choice: {
        const std::string_view wanted = Trimmed(text);
        // Names are tried first, e.g. "cyclic" or "1 min"; a number is read only when no name
        // matches.
        for (const ChoiceEntry& e : ChoicesOf(field, image))
            if (SameName(e.name, wanted)) {
                value.number = e.value;
                return FieldError::None;
            }
        const std::optional<long long> number = ReadNumber(wanted);
        if (!number)
            return FieldError::UnknownChoice;
        // Clamped so that any number fits an int; SetField() then checks it against the entries.
        value.number = int(std::clamp<long long>(*number, -1, 1'000'000));
        return FieldError::None;
    }
    case Ty::Text: {
        // Text arrives as UTF-8 and is stored as Latin-1; a character outside Latin-1 fails.
        const std::optional<std::string> latin1 = Latin1OfUtf8(text);
        if (!latin1)
            return FieldError::BadCharacter;
        value.text = *latin1;
        return FieldError::None;
    }
    case Ty::ChannelSet: {
        int mask = 0;
        std::string_view rest = Trimmed(text);
        // "none" is what FieldValueText() prints for an empty set.
        if (rest == "none") {
            value.number = 0;
            return FieldError::None;
        }
        while (!rest.empty()) {
            // Items are split at spaces or commas, and the empty items that ", " leaves are
            // skipped. "1, 3" gives 0b101 = 5.
            const std::size_t end = rest.find_first_of(" ,");
            const std::string_view item = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (item.empty())
                continue;
            const std::optional<long long> n = ReadNumber(item);
            if (!n)
                return FieldError::NotANumber;
            if (*n < 1 || *n > ChannelsOf(image))
                return FieldError::UnknownChannel;
            mask |= 1 << (*n - 1);
        }
        value.number = mask;
        return FieldError::None;
    }
    }
    return FieldError::NotANumber;
}

FieldError SetFieldText(const Field& field, ConfigImage& image, std::string_view text)
{
    FieldValue value;
    const FieldError parsed = ParseFieldText(field, image, text, value);
    // A parse error is returned as it is; otherwise SetField() checks the range or the choices.
    return parsed != FieldError::None ? parsed : SetField(field, image, value);
}

std::string FieldValueText(const Field& field, const ConfigImage& image)
{
    const FieldValue value = ReadField(field, image);
    switch (RowOf(field.id).type) {
    case Ty::Number:
        return ScaledNumberText(value.number, FieldDecimals(field, image));
    case Ty::Choice:
        // A stored value with no entry prints as its number.
        if (const std::optional<std::string_view> name = ChoiceName(field, image, value.number))
            return std::string(*name);
        return std::to_string(value.number);
    case Ty::Text:
        return Utf8OfLatin1(value.text);
    case Ty::ChannelSet: {
        std::string text;
        // Only the bits of existing channels are printed.
        for (int n = 1; n <= ChannelsOf(image); ++n)
            if ((value.number & (1 << (n - 1))) != 0)
                text += (text.empty() ? "" : " ") + std::to_string(n);
        return text.empty() ? "none" : text;
    }
    }
    return {};
}

std::vector<std::string> NearestFieldKeys(std::string_view key, const ConfigImage& image, std::size_t count)
{
    // Levenshtein distance over bytes, one row at a time.
    const auto distance = [](std::string_view a, std::string_view b) {
        std::vector<std::size_t> row(b.size() + 1);
        for (std::size_t j = 0; j <= b.size(); ++j)
            row[j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i) {
            // Edit distance keeping one row: diagonal holds the previous row's value at j - 1
            // before that value is overwritten.
            std::size_t diagonal = row[0];
            row[0] = i;
            for (std::size_t j = 1; j <= b.size(); ++j) {
                const std::size_t above = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
                diagonal = above;
            }
        }
        return row[b.size()];
    };
    // A key far longer than any field's is not worth comparing letter by letter.
    key = key.substr(0, 64);
    std::vector<std::pair<std::size_t, std::string>> ranked;
    for (const Field& field : FieldsOf(image)) {
        std::string known = FieldKey(field);
        ranked.emplace_back(distance(key, known), std::move(known));
    }
    // Stable, so keys at equal distance keep the FieldsOf() order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> nearest;
    for (std::size_t i = 0; i < ranked.size() && i < count; ++i)
        nearest.push_back(std::move(ranked[i].second));
    return nearest;
}

std::string ScaledNumberText(long long value, int decimals)
{
    // 5 with 2 decimals is padded from "5" to "005", then the point goes in: "0.05". -1234 with 1
    // decimal gives "-123.4".
    decimals = std::clamp(decimals, 0, 3);
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (decimals > 0) {
        if (digits.size() <= std::size_t(decimals))
            digits.insert(0, std::size_t(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - std::size_t(decimals), 1, '.');
    }
    return value < 0 ? "-" + digits : digits;
}

std::optional<std::string> Latin1OfUtf8(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // Lead bytes 0xC2 and 0xC3 followed by a continuation byte cover exactly 0x80 to 0xFF.
            // For example, 0xC2 0xB0 gives (0x02 << 6) | 0x30 = 0xB0, the degree sign.
            out += char(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            // Any other non-ASCII byte, or a lead byte at the very end, fails the whole text.
            return std::nullopt;
        }
    }
    return out;
}

std::string Utf8OfLatin1(std::string_view latin1)
{
    std::string out;
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // 0xB0 becomes 0xC2 0xB0: 0xC0 | 2, then 0x80 | 0x30.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace pravik
