/*
 * These tests check the byte layout and behaviour of the configuration image: ChannelSettings and
 * LoggerSettings are raw records of RecordSize bytes, and a ConfigImage holds ChannelSlots channel
 * records and one logger record. Layout tests copy the numbered bytes 1, 2, 3 and so on into a
 * record and read each field back, so each field shows its offset and byte order. The remaining
 * tests cover the image's initial state, ResetChannels and SelectKind, and the accessors that pack
 * text, period, percentages and nibbles into record fields.
 */
#include "model/config_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace pravik;

namespace {

// Copies sizeof r bytes. Comparing the result with RecordSize-long vectors therefore also checks
// that the record is exactly RecordSize bytes.
template <typename Record> std::vector<std::uint8_t> Bytes(const Record& r)
{
    std::vector<std::uint8_t> b(sizeof r);
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}

// Bytes 1, 2, 3, ... 42 read as a record: every field shows which offset it
// starts at and that multi-byte fields are little-endian.
template <typename Record> Record Numbered()
{
    std::uint8_t raw[RecordSize];
    for (std::size_t i = 0; i < RecordSize; ++i)
        raw[i] = static_cast<std::uint8_t>(i + 1);
    Record r;
    // Copies sizeof r bytes out of a buffer of RecordSize bytes, so the record must be no larger
    // than RecordSize.
    std::memcpy(&r, raw, sizeof r);
    return r;
}

constexpr int LE(int offset)
{
    // The 16-bit little-endian value of the bytes at offset and offset + 1, which hold offset + 1
    // and offset + 2. For example, LE(18) is 20 << 8 | 19, that is 5139.
    return (offset + 2) << 8 | (offset + 1);
}

}  // namespace

TEST(ConfigImage, ChannelSettingsFieldsSitAtTheirOffsets)
{
    const ChannelSettings c = Numbered<ChannelSettings>();
    const struct {
        int value, expected;
    } fields[] = {
        {c.inputType, 1},        {c.name[0], 2},         {c.name[9], 11},         {c.unit[0], 12},
        {c.unit[3], 15},         {c.reserved15, 16},     {c.filter, 17},          {c.decimalPoint, 18},
        {c.lowValue, LE(18)},    {c.highValue, LE(20)},  {c.extLowBias, LE(22)},  {c.extHigh, LE(24)},
        {c.alarm1Mode, 27},      {c.threshold1, LE(27)}, {c.hysteresis1, LE(29)}, {c.output1Source, 32},
        {c.alarm2Mode, 33},      {c.threshold2, LE(33)}, {c.hysteresis2, LE(35)}, {c.output2Source, 38},
        {c.temperatureUnit, 39}, {c.sensorBias, LE(39)}, {c.rtdConnection, 42},
    };
    for (std::size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(fields[i].value, fields[i].expected) << "field #" << i;
    // Reading the numbered bytes into fields and copying the record back out changes no byte.
    EXPECT_EQ(Bytes(c), Bytes(Numbered<ChannelSettings>()));  // and back to the same bytes
}

TEST(ConfigImage, LoggerSettingsFieldsSitAtTheirOffsets)
{
    const LoggerSettings l = Numbered<LoggerSettings>();
    const struct {
        int value, expected;
    } fields[] = {
        {l.deviceKind, 1},
        {l.activeMask, 2},
        {l.averagingMask, 3},
        {l.recordingMode, 4},
        {l.trigger, 5},
        {l.periodCode, 6},
        {l.backlightLanguage, 7},
        {l.brightnessStep, 8},
        {l.contrastStep, 9},
        {l.reserved9[0], 10},
        {l.output1ClosedHoldTime, LE(18)},
        {l.output1OpenHoldTime, LE(20)},
        {l.output2ClosedHoldTime, LE(22)},
        {l.output2OpenHoldTime, LE(24)},
        {l.output1Mode, 27},
        {l.output1CloseDelay, LE(27)},
        {l.output1OpenDelay, LE(29)},
        {l.output1Function, 32},
        {l.output2Mode, 33},
        {l.output2CloseDelay, LE(33)},
        {l.output2OpenDelay, LE(35)},
        {l.output2Function, 38},
        {l.reserved38[3], 42},
    };
    for (std::size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(fields[i].value, fields[i].expected) << "field #" << i;
}

TEST(ConfigImage, StartsZeroWithEightChannelsAllFeaturesAndChannelOne)
{
    const ConfigImage image;
    EXPECT_EQ(image.kind(), 0);
    EXPECT_EQ(image.channelCount(), 8);
    // 0xFFFF has all 16 feature bits set.
    EXPECT_EQ(image.features(), 0xFFFF);
    EXPECT_EQ(image.currentChannel(), 1);
    const std::vector<std::uint8_t> zero(RecordSize, 0);
    // Every slot, the two special slots included, starts out all zero.
    for (int s = 0; s < ChannelSlots; ++s)
        EXPECT_EQ(Bytes(image.slot(s)), zero) << "slot " << s;
    EXPECT_EQ(Bytes(image.logger()), zero);
}

TEST(ConfigImage, ResetChannelsKeepsTheBytesItDoesNotOwn)
{
    ConfigImage image;
    for (int s = 0; s < ChannelSlots; ++s)
        std::memset(&image.slot(s), 0xAA, RecordSize);
    std::memset(&image.logger(), 0x55, RecordSize);

    image.ResetChannels();

    // In the expected record, 0xE8 0x03 is 1000 in little-endian order. Only the first MaxChannels
    // slots are expected to take this pattern.
    const std::uint8_t kept = 0xAA, blank = ' ';
    // clang-format off
    const std::vector<std::uint8_t> reset = {
        0, blank, blank, blank, blank, blank, blank, blank, blank, blank, kept,  // type, name (byte 10 kept)
        blank, blank, blank, blank, kept,                 // unit, reserved byte kept
        0, 1, 0, 0, 0xE8, 0x03, 0, 0, 0, 0,               // filter, decimal point, low 0, high 1000, extensions
        0, 0xE8, 0x03, 0, 0, 0,                           // alarm 1: mode, threshold 1000, hysteresis, source
        0, 0xE8, 0x03, 0, 0, 0,                           // alarm 2
        kept, kept, kept, kept,                           // temperature unit, sensor bias, RTD connection kept
    };
    // clang-format on
    for (int s = 0; s < MaxChannels; ++s)
        EXPECT_EQ(Bytes(image.slot(s)), reset) << "slot " << s;
    // The two special slots are left entirely untouched by ResetChannels.
    EXPECT_EQ(Bytes(image.slot(AllChannelsSlot)), std::vector<std::uint8_t>(RecordSize, kept));
    EXPECT_EQ(Bytes(image.slot(SelectedChannelsSlot)), std::vector<std::uint8_t>(RecordSize, kept));
    EXPECT_EQ(Bytes(image.logger()), std::vector<std::uint8_t>(RecordSize, 0x55));
}

TEST(ConfigImage, SelectKindSetsCountTriggerAndEditorTypeButKeepsDeviceWideSettings)
{
    ConfigImage image;
    LoggerSettings& l = image.logger();
    l.trigger = 2;
    l.recordingMode = 1;
    l.periodCode = 9;
    l.backlightLanguage = 0x21;
    l.brightnessStep = 14;
    l.output1Mode = 2;
    image.setChannelCount(3);
    image.setCurrentChannel(9);
    image.slot(AllChannelsSlot).inputType = 4;
    image.slot(6).inputType = 2;
    image.slot(6).threshold2 = -7;

    // Kind 3 gives 5 channels and resets the channel records as ResetChannels does, so slot 6's
    // threshold returns to 1000. It also clears the trigger, but it keeps the recording mode,
    // period, backlight and language, brightness and output mode.
    image.SelectKind(3);
    EXPECT_EQ(image.kind(), 3);
    EXPECT_EQ(image.channelCount(), 5);
    EXPECT_EQ(l.trigger, 0);
    EXPECT_EQ(image.slot(AllChannelsSlot).inputType, 0);
    EXPECT_EQ(image.slot(6).inputType, 0);
    EXPECT_EQ(int{image.slot(6).threshold2}, 1000);
    EXPECT_EQ(l.recordingMode, 1);
    EXPECT_EQ(l.periodCode, 9);
    EXPECT_EQ(l.backlightLanguage, 0x21);
    EXPECT_EQ(l.brightnessStep, 14);
    EXPECT_EQ(l.output1Mode, 2);

    // Kind 19 gives 8 channels, the same count as a new image.
    image.SelectKind(19);
    EXPECT_EQ(image.channelCount(), 8);
}

TEST(ConfigImage, NameIsPaddedWithSpacesAndShowsNineCharacters)
{
    ChannelSettings c{};
    // setName keeps at most nine characters and pads to ten bytes with spaces: "ABCDEFGHIJKL"
    // becomes "ABCDEFGHI ". nameText returns the name without its padding.
    c.setName("Boiler123");
    EXPECT_EQ(std::string(c.name, 10), "Boiler123 ");
    EXPECT_EQ(c.nameText(), "Boiler123");
    c.setName("T1");
    EXPECT_EQ(std::string(c.name, 10), "T1        ");
    c.setName("ABCDEFGHIJKL");
    EXPECT_EQ(std::string(c.name, 10), "ABCDEFGHI ");
    c.setName("");
    EXPECT_EQ(c.nameText(), "");
    // A device may fill all ten bytes, yet nameText still shows only the first nine.
    std::memcpy(c.name, "ABCDEFGHIJ", 10);  // ten characters as a device may hold them
    EXPECT_EQ(c.nameText(), "ABCDEFGHI");
}

TEST(ConfigImage, DegreeSignIsStoredAsBackquote)
{
    ChannelSettings c{};
    // The Latin-1 degree sign 0xB0 is stored as a backquote, and unitText turns it back into 0xB0.
    // Unlike nameText, unitText keeps the padding spaces.
    c.setUnit("\xB0"
              "C");
    EXPECT_EQ(std::string(c.unit, 4), "`C  ");
    EXPECT_EQ(c.unitText(), "\xB0"
                            "C  ");
    // A unit longer than four bytes is cut to four, and an empty unit reads back as empty text.
    c.setUnit("mbar!");
    EXPECT_EQ(std::string(c.unit, 4), "mbar");
    c.setUnit("");
    EXPECT_EQ(c.unitText(), "");
}

TEST(ConfigImage, CombinedDeviceWideFields)
{
    LoggerSettings l{};
    // From these cases, the code is index + 7 × unit. Both (7, 0) and (0, 1) give 7, and code 7
    // reads back as index 0, unit 1. (6, 0) gives 6, and (7, 1) gives 14.
    l.setPeriod(7, 0);  // 60 seconds
    const int sixtySeconds = l.periodCode;
    l.setPeriod(0, 1);  // 1 minute
    EXPECT_EQ(sixtySeconds, 7);
    EXPECT_EQ(l.periodCode, 7);
    EXPECT_EQ(l.periodIndex(), 0);
    EXPECT_EQ(l.periodUnit(), 1);
    l.setPeriod(6, 0);
    EXPECT_EQ(l.periodCode, 6);
    EXPECT_EQ(l.periodUnit(), 0);
    l.setPeriod(7, 1);
    EXPECT_EQ(l.periodCode, 14);

    // Percentages are stored in steps of 5: 70 % is step 14 and 50 % is step 10. 73 % also becomes
    // step 14 and reads back as 70.
    l.setBrightnessPercent(70);
    l.setContrastPercent(50);
    EXPECT_EQ(l.brightnessStep, 14);
    EXPECT_EQ(l.contrastStep, 10);
    l.setBrightnessPercent(73);
    EXPECT_EQ(l.brightnessPercent(), 70);

    // The language sits in the high nibble and the backlight in the low one. 0x21 is language 2
    // with backlight 1, setting language 4 gives 0x41, and clearing the backlight gives 0x40.
    l.backlightLanguage = 0x21;
    EXPECT_EQ(l.backlight(), 1);
    EXPECT_EQ(l.deviceLanguage(), 2);
    l.setDeviceLanguage(4);
    EXPECT_EQ(l.backlightLanguage, 0x41);
    l.setBacklight(0);
    EXPECT_EQ(l.backlightLanguage, 0x40);
}
