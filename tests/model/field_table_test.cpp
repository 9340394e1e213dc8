// The field table over real configuration images: every field of every kind
// sets, goes out through the register map and comes back as it was set,
// touching only its own registers; refused values leave the image alone; the
// committed docs/fields.md is the one the table writes.
#include "model/field_document.h"
#include "model/field_table.h"
#include "model/register_map.h"

#include "tests/support/feature_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace pravik;

namespace {

// A device's holding registers in memory: writes store, reads give what was
// stored (0 for a register never written).
class Registers : public RegisterTransfers {
  public:
    // Keyed by register number. Only registers that were written appear, in ascending order, which
    // is what WordsOf hands back for comparison.
    std::map<Register, std::uint16_t> words;

    // The slave address is ignored. Any range can be read in one call, unwritten registers read as
    // 0, and the result is always LinkOk.
    LinkResult ReadRegisters(std::uint16_t, std::uint16_t start, std::uint16_t count,
                             std::uint16_t* out) override
    {
        for (std::uint16_t i = 0; i < count; ++i) {
            const auto it = words.find(Register(start + i));
            out[i] = it == words.end() ? 0 : it->second;
        }
        return LinkOk;
    }
    LinkResult WriteRegister(std::uint16_t, std::uint16_t reg, std::uint16_t value) override
    {
        words[reg] = value;
        return LinkOk;
    }
    // Stores count words at consecutive registers from start, overwriting whatever those registers
    // held.
    LinkResult WriteRegisters(std::uint16_t, std::uint16_t start, std::uint16_t count,
                              const std::uint16_t* in) override
    {
        for (std::uint16_t i = 0; i < count; ++i)
            words[Register(start + i)] = in[i];
        return LinkOk;
    }
    // Only LinkOk counts as success, and it is the only result these methods ever return.
    bool CheckLinkResult(LinkResult result) override { return result == LinkOk; }
};

constexpr std::uint16_t Slave = 1;

// Writes the image to a fresh in-memory device and returns every register it set. Working on a
// copy keeps the caller's image as it was. A failed write is recorded, but the words are still
// returned.
std::map<Register, std::uint16_t> WordsOf(const ConfigImage& image)
{
    ConfigImage copy = image;
    Registers device;
    EXPECT_TRUE(WriteConfiguration(copy, device, Slave));
    return device.words;
}

// Features are applied first, then the kind is selected. Channel n then gets input-type value n %
// types, so with three choices channels 1, 2 and 3 get 1, 2 and 0. Fixed positions are skipped,
// and the types > 0 check avoids a modulo by zero.
ConfigImage ImageOf(DeviceKind kind, FirmwareFeatures features)
{
    ConfigImage image;
    image.setFeatures(features);
    image.SelectKind(kind);
    // Channels of differing input types, so that the ranges that follow the
    // input type are met in several forms.
    for (int n = 1; n <= image.channelCount(); ++n) {
        const Field type{FieldId::InputType, 0, n};
        const int types = int(ChoicesOf(type, image).size());
        if (FieldSettable(type, image) && types > 0) {
            EXPECT_EQ(SetField(type, image, {n % types, {}}), FieldError::None);
        }
    }
    return image;
}

std::string RightTrimmed(std::string text)
{
    // Text fields come back padded with spaces, so both sides are compared without trailing
    // spaces. An all-space text becomes "", because npos + 1 wraps to 0.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The values a round trip tries: a number's ends and middle, every choice,
// an empty, a short and a full text, no channel, one and every channel.
std::vector<FieldValue> Samples(const Field& field, const ConfigImage& image)
{
    // Each sample is built from the field's range and its row's type.
    const FieldRange range = RangeOf(field, image);
    std::vector<FieldValue> values;
    switch (RowOf(field.id).type) {
    case FieldType::Number:
        // The midpoint stays on the step grid counted from min. For example, min 0, max 95 and
        // step 5 give 95/2 = 47, then 47/5*5 = 45.
        values = {{range.min, {}},
                  {range.max, {}},
                  {range.min + (range.max - range.min) / 2 / range.step * range.step, {}}};
        break;
    case FieldType::Choice:
        for (const ChoiceEntry& e : ChoicesOf(field, image))
            values.push_back({e.value, {}});
        break;
    case FieldType::Text:
        // The degree sign is split from "C" because "\xB0C" would read C as a third hex digit. The
        // last sample is range.max 'Z's, so range.max is the text's length limit.
        values = {{0, ""},
                  {0, "\xB0"
                      "C"},
                  {0, std::string(std::size_t(range.max), 'Z')}};
        break;
    case FieldType::ChannelSet:
        // Bit n-1 stands for channel n, so 1 is channel 1 alone, and range.max = 8 gives 0xFF,
        // every channel.
        values = {{0, {}}, {1, {}}, {(1 << range.max) - 1, {}}};
        break;
    }
    return values;
}

using pravik::testing::FeatureCase;
using pravik::testing::FeatureCases;

}  // namespace

// Kind 19 with all features is used because it has channel, output and logger fields. The fixed
// examples show the key layout: section, index, field name, then an optional channel.
TEST(FieldTable, KeysAreStableLowerCaseDottedAndFindTheirField)
{
    std::set<std::string> keys;
    const ConfigImage image = ImageOf(19, AllFeatures);
    for (const Field& field : FieldsOf(image)) {
        const std::string key = FieldKey(field);
        // insert returns false in .second for a key already seen, which marks a duplicate.
        EXPECT_TRUE(keys.insert(key).second) << key;
        EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789._"), std::string::npos) << key;
        EXPECT_EQ(FieldOfKey(key), std::optional<Field>(field)) << key;
    }
    EXPECT_EQ(FieldKey({FieldId::RecordingPeriod}), "logger.recording_period");
    EXPECT_EQ(FieldKey({FieldId::CloseDelay, 1}), "output.1.close_delay");
    EXPECT_EQ(FieldKey({FieldId::AlarmSource, 2, 3}), "output.2.alarm_source.3");
    EXPECT_EQ(FieldKey({FieldId::Alarm1Threshold, 0, 3}), "channel.3.alarm1.threshold");
    // Channel 0 and channel 9 are out of range, output 3 does not exist, and the empty key matches
    // nothing.
    for (const char* unknown : {"channel.9.name", "channel.0.name", "output.3.mode", "logger.nothing", ""})
        EXPECT_FALSE(FieldOfKey(unknown)) << unknown;
}

TEST(FieldTable, EveryFieldOfEveryKindSetsGoesOutAndComesBackTouchingOnlyItsRegisters)
{
    int checked = 0;
    for (const FeatureCase& features : FeatureCases)
        for (int kind = 0; kind < KindCount; ++kind) {
            // One start image per feature case and kind. Each sample below is applied to a fresh
            // copy, so samples do not affect one another.
            const ConfigImage start = ImageOf(DeviceKind(kind), features.features);
            for (const Field& field : FieldsOf(start)) {
                if (!FieldSettable(field, start))
                    continue;
                const std::vector<Register> own = FieldRegisters(field, start);
                for (const FieldValue& value : Samples(field, start)) {
                    SCOPED_TRACE(std::string(features.name) + ", kind " + std::to_string(kind) + ", " +
                                 FieldKey(field) + " = " + std::to_string(value.number) + " \"" + value.text +
                                 "\"");
                    ConfigImage image = start;
                    ASSERT_EQ(SetField(field, image, value), FieldError::None);
                    const FieldValue read = ReadField(field, image);
                    EXPECT_EQ(read.number, value.number);
                    EXPECT_EQ(RightTrimmed(read.text), RightTrimmed(value.text));

                    // The text the value is shown in reads back as the same value.
                    FieldValue parsed;
                    // The display text of the stored value must parse back to exactly the value
                    // ReadField gives.
                    ASSERT_EQ(ParseFieldText(field, image, FieldValueText(field, image), parsed),
                              FieldError::None)
                        << FieldValueText(field, image);
                    EXPECT_EQ(parsed, read) << FieldValueText(field, image);

                    // Only the field's own registers change on the way out...
                    const auto before = WordsOf(start);
                    const auto after = WordsOf(image);
                    for (const auto& [reg, word] : after)
                        if (before.at(reg) != word) {
                            EXPECT_NE(std::find(own.begin(), own.end(), reg), own.end())
                                << "register " << reg << " changed";
                        }

                    // ...and a register file that holds them gives the value back.
                    Registers device;
                    device.words = after;
                    ConfigImage back = start;
                    ASSERT_TRUE(ReadConfiguration(back, device, FILE_PSEUDO_SLAVE));
                    const FieldValue again = ReadField(field, back);
                    EXPECT_EQ(again.number, value.number);
                    EXPECT_EQ(RightTrimmed(again.text), RightTrimmed(value.text));
                    ++checked;
                }
            }
        }
    // A floor so the test fails if the loops quietly check almost nothing, for example when few
    // fields are settable.
    EXPECT_GT(checked, 10000);
}

TEST(FieldTable, AKeyThatNamesNoFieldFindsTheNearestKeys)
{
    const ConfigImage image = ImageOf(19, AllFeatures);
    const std::pair<const char*, const char*> cases[] = {
        {"logger.recording_perod", "logger.recording_period"},
        {"channel.3.alarm1.treshold", "channel.3.alarm1.threshold"},
        {"output.1.close_dalay", "output.1.close_delay"},
        {"Channel.2.Name", "channel.2.name"},
    };
    // Misspellings and wrong case must rank the intended key first among three suggestions.
    for (const auto& [typed, nearest] : cases) {
        const std::vector<std::string> keys = NearestFieldKeys(typed, image);
        ASSERT_EQ(keys.size(), 3U) << typed;
        EXPECT_EQ(keys.front(), nearest) << typed;
    }
    // Nothing typed, or far too much, still gives keys and no more than asked.
    EXPECT_EQ(NearestFieldKeys("", image, 2).size(), 2U);
    EXPECT_EQ(NearestFieldKeys(std::string(100000, 'x'), image, 1).size(), 1U);
}

TEST(FieldTable, FieldsWithNumbersTheirRowDoesNotTakeAreAbsentAndHarmless)
{
    ConfigImage image = ImageOf(19, AllFeatures);
    const ConfigImage before = image;
    // Channels 0, 9 and -1; a name given an output index; output 0 and output 3; an alarm source
    // with no channel or channel 9; brightness given a channel; and an id outside the table.
    const Field malformed[] = {
        {FieldId::Name, 0, 0},     {FieldId::Name, 0, 9},        {FieldId::Name, 0, -1},
        {FieldId::Name, 1, 1},     {FieldId::CloseDelay, 0},     {FieldId::CloseDelay, 3},
        {FieldId::AlarmSource, 1}, {FieldId::AlarmSource, 1, 9}, {FieldId::Brightness, 0, 1},
        {FieldId(200), 0, 1},
    };
    for (const Field& field : malformed) {
        SCOPED_TRACE(FieldKey(field));
        EXPECT_FALSE(FieldExists(field, image));
        EXPECT_EQ(ReadField(field, image), FieldValue{});
        EXPECT_TRUE(FieldRegisters(field, image).empty());
        EXPECT_EQ(FieldDecimals(field, image), 0);
        EXPECT_EQ(SetFieldText(field, image, "1"), FieldError::NoSuchField);
    }
    // Compares the logger record byte for byte over RecordSize, so even a partial write would
    // show.
    EXPECT_EQ(std::memcmp(&before.logger(), &image.logger(), RecordSize), 0);
}

TEST(FieldTable, ReadOnlyFieldsAreThoseTheirInputFixes)
{
    // In kind 2, positions 3 to 5 are forced by the catalogue's fixed layout, so only the
    // thermometer inputs stay selectable.
    const ConfigImage kind2 = ImageOf(2, AllFeatures);
    EXPECT_TRUE(FieldSettable({FieldId::InputType, 0, 1}, kind2));   // either thermometer
    EXPECT_FALSE(FieldSettable({FieldId::InputType, 0, 3}, kind2));  // a voltage input by position
    EXPECT_FALSE(FieldSettable({FieldId::Unit, 0, 1}, kind2));       // degrees C, fixed
    EXPECT_FALSE(FieldSettable({FieldId::Unit, 0, 5}, kind2));       // the supply, in volts
    EXPECT_EQ(ReadField({FieldId::Unit, 0, 5}, kind2).text, "V");
    // FieldUnit gives the degree sign in UTF-8 ("\xC2\xB0"), while the image stores a single-byte
    // form, as the tests below show.
    EXPECT_EQ(FieldUnit({FieldId::DisplayHigh, 0, 1}, kind2), "\xC2\xB0"
                                                              "C");
}

TEST(FieldTable, RefusedValuesLeaveTheImageAsItWas)
{
    struct Case {
        DeviceKind kind;
        FirmwareFeatures features;
        // Set straight into slot 0 without SetField, so that the checked range follows that input
        // type.
        int inputType;  // of channel 1, -1 to keep the kind's default
        const char* key;
        const char* text;
        FieldError error;
    };
    // Kind 0: current inputs; kind 2: five channels by position; kind 6:
    // current inputs and outputs; kind 19: millivolt, RTD and thermocouple
    // inputs with outputs (input 1: 60 mV, input 8: the first thermocouple).
    const Case cases[] = {
        // Numbers beyond the editor's limit and the file check.
        {0, AllFeatures, -1, "channel.1.display_high", "1000.0", FieldError::OutOfRange},
        {0, AllFeatures, -1, "channel.1.display_low", "-1000.0", FieldError::OutOfRange},
        {0, AllFeatures, -1, "channel.1.upper_extension", "20.0", FieldError::OutOfRange},
        {0, AllFeatures, -1, "channel.1.lower_extension", "40.0", FieldError::OutOfRange},
        {0, AllFeatures, -1, "channel.1.lower_extension", "-0.1", FieldError::OutOfRange},
        // The editor holds a millivolt input's lower extension to 99 where
        // the file check of the kind would take 399.
        {19, AllFeatures, 1, "channel.1.lower_extension", "10.0", FieldError::OutOfRange},
        // The editor lets a thermocouple bias go to 299; the file check stops at 99.
        {19, AllFeatures, 8, "channel.1.sensor_bias", "100", FieldError::OutOfRange},
        {19, AllFeatures, -1, "channel.1.decimals", "4", FieldError::OutOfRange},
        {19, AllFeatures, -1, "channel.1.filter", "6", FieldError::OutOfRange},
        {6, AllFeatures, -1, "output.1.close_delay", "9991", FieldError::OutOfRange},
        {6, FeatOutputs, -1, "output.2.open_hold_time", "1000", FieldError::OutOfRange},
        {6, AllFeatures, -1, "logger.brightness", "73", FieldError::OutOfRange},
        {6, AllFeatures, -1, "logger.contrast", "105 %", FieldError::OutOfRange},
        {0, AllFeatures, -1, "channel.1.display_high", "12.34", FieldError::NotANumber},
        {0, AllFeatures, -1, "channel.1.display_high", "twelve", FieldError::NotANumber},
        {0, AllFeatures, -1, "channel.1.display_high", "", FieldError::NotANumber},
        // Choices.
        {6, AllFeatures, -1, "logger.recording_mode", "sometimes", FieldError::UnknownChoice},
        {6, AllFeatures, -1, "logger.recording_mode", "2", FieldError::UnknownChoice},
        {6, AllFeatures, -1, "output.1.alarm_source.3", "AL3", FieldError::UnknownChoice},
        {19, AllFeatures, -1, "channel.1.rtd_connection", "4-wire", FieldError::UnknownChoice},
        {0, AllFeatures, -1, "channel.1.input_type", "12", FieldError::UnknownChoice},
        // Texts.
        {0, AllFeatures, -1, "channel.1.name", "ABCDEFGHIJ", FieldError::TooLong},
        {0, AllFeatures, -1, "channel.1.unit", "kg/h2", FieldError::TooLong},
        {0, AllFeatures, -1, "channel.1.name", "tab\there", FieldError::BadCharacter},
        {0, AllFeatures, -1, "channel.1.unit", "\xE2\x82\xAC", FieldError::BadCharacter},  // the euro sign
        // Channels past the channel count, fields the image does not have.
        {0, AllFeatures, -1, "logger.recorded_channels", "1 9", FieldError::UnknownChannel},
        {2, AllFeatures, -1, "logger.recorded_channels", "6", FieldError::UnknownChannel},
        {2, AllFeatures, -1, "channel.6.name", "X", FieldError::NoSuchField},
        {2, AllFeatures, -1, "logger.trigger", "always", FieldError::NoSuchField},
        {0, FeatOutputs, -1, "logger.averaged_channels", "1", FieldError::NoSuchField},
        {0, AllFeatures, -1, "channel.1.sensor_bias", "1", FieldError::NoSuchField},
        {19, FeatUserChannels, -1, "output.1.mode", "N.O.", FieldError::NoSuchField},
        {3, AllFeatures, -1, "channel.5.input_type", "0-30 V", FieldError::ReadOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("kind ") + std::to_string(c.kind) + ", " + c.key + " = \"" + c.text + "\"");
        ConfigImage image = ImageOf(c.kind, c.features);
        // Slot 0 is channel 1. Writing the byte directly avoids the input-type field's own checks.
        if (c.inputType >= 0)
            image.slot(0).inputType = std::uint8_t(c.inputType);
        const std::optional<Field> field = FieldOfKey(c.key);
        ASSERT_TRUE(field);
        const ConfigImage before = image;
        // Whatever the error, every logger and channel record must stay byte-identical to before
        // the call.
        EXPECT_EQ(SetFieldText(*field, image, c.text), c.error);
        EXPECT_EQ(std::memcmp(&before.logger(), &image.logger(), RecordSize), 0);
        for (int slot = 0; slot < MaxChannels; ++slot)
            EXPECT_EQ(std::memcmp(&before.slot(slot), &image.slot(slot), RecordSize), 0);
    }
}

TEST(FieldTable, TextsAreReadAsTheConfigurationPrintsThem)
{
    ConfigImage image = ImageOf(19, AllFeatures);
    struct Case {
        const char* key;
        const char* text;
        int number;
    };
    // "12.5" gives 125 and "-3" gives -30, so display limits are stored with one decimal. A comma
    // is taken as the decimal mark. Channel lists are bit masks, so "1 3 5" gives bits 0, 2 and 4,
    // which is 0b10101. "5 min." and "5 min" both give choice 9.
    const Case cases[] = {
        {"channel.2.display_high", "12.5", 125},
        {"channel.2.display_high", "-3", -30},
        {"channel.2.display_low", "0,7", 7},
        {"logger.recording_mode", "Cyclic", 1},
        {"logger.recording_period", "5 min.", 9},
        {"logger.recording_period", "5 min", 9},
        {"logger.recorded_channels", "1 3 5", 0b10101},
        {"logger.recorded_channels", "none", 0},
        {"logger.averaged_channels", "2,4", 0b1010},
        {"logger.brightness", "50 %", 50},
        {"output.1.close_delay", "10 s", 10},
        {"output.2.alarm_source.8", "AL1 and AL2", 4},
        {"channel.1.temperature_unit",
         "\xC2\xB0"
         "F",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        const std::optional<Field> field = FieldOfKey(c.key);
        ASSERT_TRUE(field);
        ASSERT_EQ(SetFieldText(*field, image, c.text), FieldError::None);
        EXPECT_EQ(ReadField(*field, image).number, c.number);
    }
    // A UTF-8 degree sign set as text is stored in the single-byte form, here in the first unit
    // byte of channel 2.
    ASSERT_EQ(SetFieldText({FieldId::Unit, 0, 2}, image,
                           "\xC2\xB0"
                           "C"),
              FieldError::None);
    EXPECT_EQ(image.slot(1).unit[0], StoredDegreeSign);
}

TEST(FieldDocument, CommittedPageIsTheOneTheTableWrites)
{
    // Opened in binary so line endings are compared byte for byte. A missing file reads as empty
    // and fails the test.
    std::ifstream file(PRAVIK_SOURCE_DIR "/docs/fields.md", std::ios::binary);
    std::stringstream committed;
    committed << file.rdbuf();
    EXPECT_TRUE(committed.str() == FieldsDocument())
        << "docs/fields.md is stale: the field table changed. Regenerate it with\n"
           "  cmake --build build --target pravik-fields-doc && build/bin/pravik-fields-doc > docs/fields.md";
}

// StoreField refuses only what the field's bytes cannot hold, not the editor's range. Filter 200
// fits a byte; 256 does not. -32768 fits a signed 16-bit word; 32768 does not. Brightness 1275 is
// 255 steps of 5, so 73 is off the grid.
TEST(FieldTable, StoreFieldKeepsWhatTheBytesHoldOutsideTheRange)
{
    ConfigImage image = ImageOf(6, AllFeatures);
    const struct Case {
        const char* key;
        int number;
        FieldError result;
    } cases[] = {
        {"channel.1.filter", 200, FieldError::None},  // range 0 to 5, a byte holds it
        {"channel.1.filter", 256, FieldError::OutOfRange},
        {"channel.2.display_low", -32768, FieldError::None},
        {"channel.2.display_low", 32768, FieldError::OutOfRange},
        {"output.1.close_delay", 65535, FieldError::None},
        {"logger.brightness", 1275, FieldError::None},
        {"logger.brightness", 73, FieldError::OutOfRange},  // off the 5 % step its byte counts in
        {"logger.backlight", 15, FieldError::None},
        {"logger.backlight", 16, FieldError::OutOfRange},
        {"channel.3.alarm1.mode", 9, FieldError::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.number));
        const std::optional<Field> field = FieldOfKey(c.key);
        ASSERT_TRUE(field);
        const FieldValue before = ReadField(*field, image);
        ASSERT_EQ(StoreField(*field, image, {c.number, {}}), c.result);
        // A refused value must leave the field reading as it did before.
        EXPECT_EQ(ReadField(*field, image).number, c.result == FieldError::None ? c.number : before.number);
    }
    // A text as its bytes: no degree sign is turned into the stored form.
    ASSERT_EQ(StoreField({FieldId::Unit, 0, 1}, image, {0, "\xB0X"}), FieldError::None);
    EXPECT_EQ(std::string(image.slot(0).unit, 4), "\xB0X  ");
    // Ten characters is past the name's length, as "ABCDEFGHIJ" showed above.
    EXPECT_EQ(StoreField({FieldId::Name, 0, 1}, image, {0, "ten chars!"}), FieldError::TooLong);
    // Read-only fields stay as they are.
    ConfigImage fixed = ImageOf(2, AllFeatures);
    // Fields fixed by the input are refused by StoreField as well as by SetField.
    EXPECT_EQ(StoreField({FieldId::Unit, 0, 1}, fixed, {0, "V"}), FieldError::ReadOnly);
}
