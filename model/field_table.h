// The configuration's fields as data: one row per setting the register map
// moves, with its stable key, the section and label the printed
// configuration uses, where it exists (kind, channel count, firmware
// features, channel shape), its type, unit and range, and the register words
// behind it. Reading and setting a field go through the row, so every front
// end (read's text, diff, JSON, named settings, configuration files) sees
// the same fields with the same limits.
//
// Keys are lower case and dotted. Output fields carry the output number
// (1 or 2), channel fields the channel number (1 to 8); the alarm source of
// a channel for an output carries both: "output.2.alarm_source.3".
//
// Ranges are the values a setting may store: where the editor limits a field
// (model/input_limits) and where the register file check limits its word
// (model/register_ranges), both apply, so a setting never makes up a value
// the editor or the file check would refuse. Reading shows whatever the
// image holds, in range or not.
#pragma once

#include "model/config_image.h"
#include "model/registers.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pravik {

enum class FieldScope : std::uint8_t { Device, Output, Channel };

enum class FieldType : std::uint8_t {
    Number,      // a scaled integer shown with decimals: 1234 with 1 decimal is 123.4
    Choice,      // one entry of a list
    Text,        // Latin-1 characters up to a length
    ChannelSet,  // a set of channels 1 to the channel count
};

enum class FieldId : std::uint8_t {
    RecordedChannels,
    AveragedChannels,
    RecordingMode,
    Trigger,
    RecordingPeriod,
    Backlight,
    Brightness,
    Contrast,
    DeviceLanguage,
    OutputMode,
    LogicFunction,
    CloseDelay,
    OpenDelay,
    ClosedHoldTime,
    OpenHoldTime,
    AlarmSource,
    InputType,
    Name,
    Unit,
    DisplayLow,
    DisplayHigh,
    Decimals,
    Filter,
    LowerExtension,
    UpperExtension,
    TemperatureUnit,
    SensorBias,
    RtdConnection,
    Alarm1Mode,
    Alarm1Threshold,
    Alarm1Hysteresis,
    Alarm2Mode,
    Alarm2Threshold,
    Alarm2Hysteresis,
};

// An entry of a choice: the value stored and its name, an English message
// identifier (shown translated).
struct ChoiceEntry {
    int value;
    std::string_view name;
};

struct FieldRow {
    FieldId id;
    std::string_view key;  // with {o} for the output number and {n} for the channel number
    FieldScope scope;
    FieldType type;
    std::string_view label;  // the label of its line in the printed configuration
    std::string_view unit;   // "s", "%", "channel" for the channel's unit, empty for none
    std::string_view note;   // where it exists and what decides its range, for the documentation
};

// Every field, in the order the printed configuration shows them.
std::span<const FieldRow> FieldRows();
const FieldRow& RowOf(FieldId id);

// One field of one output or channel; output and channel are 0 where the
// scope does not use them.
struct Field {
    FieldId id;
    int output = 0;
    int channel = 0;

    bool operator==(const Field&) const = default;
};

// "channel.3.alarm1.threshold".
std::string FieldKey(const Field& field);
// The field a key names, whatever the image; nothing for a key no row has or
// a number outside 1-2 (outputs) or 1-8 (channels).
std::optional<Field> FieldOfKey(std::string_view key);

// Whether the field exists for the image's kind, channel count and features.
bool FieldExists(const Field& field, const ConfigImage& image);
// Every field that exists for the image, in the printed order: the device's,
// then each output's (its own fields, then the alarm source of each
// channel), then each channel's.
std::vector<Field> FieldsOf(const ConfigImage& image);

// Whether a setting may change it: the input type of a position that fixes
// its input, or whose type word is not moved, the unit of an input whose
// unit the editor fixes, and the device language on firmware that only
// tells it, are read only.
bool FieldSettable(const Field& field, const ConfigImage& image);

// A field's value: number (the scaled integer, or the percent of brightness
// and contrast), choice (the stored value), channel set (bit n-1 for channel
// n) in `number`; text (Latin-1) in `text`.
struct FieldValue {
    int number = 0;
    std::string text;

    bool operator==(const FieldValue&) const = default;
};

FieldValue ReadField(const Field& field, const ConfigImage& image);

// Decimals of a number field for the image: the channel's decimal point, or
// the one its input fixes (1 for a thermometer of the short shape, 2 for the
// supply voltage); 0 for every other number. May lie outside 0 to 3 when the
// image holds such a decimal point.
int FieldDecimals(const Field& field, const ConfigImage& image);

// A number field's range and step (brightness and contrast go in 5 % steps);
// for a choice the stored values run min to max with gaps the entries
// leave; for a text, max is its length; for a channel set, the channel
// count.
struct FieldRange {
    int min = 0;
    int max = 0;
    int step = 1;
};
FieldRange RangeOf(const Field& field, const ConfigImage& image);

// The unit a number is shown in, UTF-8: the channel's unit (the one its
// input fixes on the short and supply shapes), "s", "%" or nothing.
std::string FieldUnit(const Field& field, const ConfigImage& image);

// The entries of a choice for the image (the input types of the channel's
// position); empty for other types.
std::vector<ChoiceEntry> ChoicesOf(const Field& field, const ConfigImage& image);

// The name of a choice's value, if an entry has it (an RTD connection of 0
// counts as 3-wire, as the register map reads it).
std::optional<std::string_view> ChoiceName(const Field& field, const ConfigImage& image, int value);

// The holding registers behind the field for the image's kind and features.
std::vector<Register> FieldRegisters(const Field& field, const ConfigImage& image);

enum class FieldError : std::uint8_t {
    None,
    NoSuchField,     // not on this kind, channel count or firmware
    ReadOnly,        // see FieldSettable
    NotANumber,      // or more decimals than the field has
    OutOfRange,      // or not on the field's step
    UnknownChoice,   // no entry has that value or name
    TooLong,         // a text longer than its field
    BadCharacter,    // a text character the device cannot hold
    UnknownChannel,  // a channel set naming a channel past the channel count
};

// Stores the value; on an error the image is unchanged. Only the image's
// bytes behind the field's registers change.
FieldError SetField(const Field& field, ConfigImage& image, const FieldValue& value);

// Stores a value as a device or file may hold it, outside the field's range
// or choices: for keeping a value that was read, never for a setting typed
// in. Refuses only a field that does not exist or is read only, and a value
// its bytes cannot hold (OutOfRange; a brightness or contrast off the 5 %
// step; TooLong). A text is taken as the exact Latin-1 bytes, padded with
// spaces: a unit's degree sign is not turned into its stored form.
FieldError StoreField(const Field& field, ConfigImage& image, const FieldValue& value);

// Reads the text as the field's type takes it: "12.5" or "-3" for a number
// (a comma counts as the decimal point; the field's unit may follow), an entry's name ("cyclic", case
// ignored, its final dot optional) or its stored value for a choice, UTF-8
// text for a text, "1 3 5", "1,3,5" or "none" for a channel set. On success
// `value` holds the result.
FieldError ParseFieldText(const Field& field, const ConfigImage& image, std::string_view text,
                          FieldValue& value);

// ParseFieldText and SetField.
FieldError SetFieldText(const Field& field, ConfigImage& image, std::string_view text);

// The value as ParseFieldText reads it back, UTF-8 and in English whatever
// the language: "12.5" (without the unit), a choice's entry name ("cyclic")
// or its stored value when no entry has it, the text, "1 3 5" or "none".
std::string FieldValueText(const Field& field, const ConfigImage& image);

// A scaled integer written with its decimals (0 to 3): 1234 with 1 is
// "123.4", -5 with 2 is "-0.05".
std::string ScaledNumberText(long long value, int decimals);
// UTF-8 to the Latin-1 bytes a text field holds; nothing when a character
// has no Latin-1 byte or the text is not UTF-8.
std::optional<std::string> Latin1OfUtf8(std::string_view utf8);
// Latin-1 bytes as UTF-8.
std::string Utf8OfLatin1(std::string_view latin1);

// The keys of the image's fields closest to a key that names none (by edit
// distance, then in the printed order), at most count of them.
std::vector<std::string> NearestFieldKeys(std::string_view key, const ConfigImage& image,
                                          std::size_t count = 3);

}  // namespace pravik
