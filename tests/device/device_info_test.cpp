#include "device/device_info.h"

#include <gtest/gtest.h>

using namespace pravik;

TEST(DeviceInfo, VersionAndSerialTexts)
{
    EXPECT_EQ(OfferedVersionText(2, 0x38, 1), "2.38  ( b.1 )");
    EXPECT_EQ(OfferedVersionText(0x13, 0x0A, 0x12345), "13.0A  ( b.9029 )");

    EXPECT_EQ(UsbVersionText(0), "");
    EXPECT_EQ(UsbVersionText(0x120A), ", USB v2.2.0A");
    EXPECT_EQ(UsbVersionText(0xF3FF), ", USB v10.3.FF");

    EXPECT_EQ(DeviceVersionText(0x0203, 964, ""), "2.03  ( b.964 )");
    EXPECT_EQ(DeviceVersionText(0x0340, 5, UsbVersionText(0x120A)), "3.40  ( b.5, USB v2.2.0A )");

    EXPECT_EQ(SerialNumberText(0x1A, 0x2), "001A P 002");
    EXPECT_EQ(SerialNumberText(0xBEEF, 0x1234), "BEEF P 1234");
}

TEST(DeviceInfo, EveryTypedFormOfASerialNumberIsTheDevicePagesOne)
{
    const struct {
        const char* text;
        std::optional<SerialNumber> serial;
    } cases[] = {
        {"1234 P 5603", SerialNumber{0x1234, 0x5603}},
        {"beef p 0123", SerialNumber{0xBEEF, 0x0123}},
        {"BEEF P 123", SerialNumber{0xBEEF, 0x0123}},  // the page's own form of a small second word
        {"1234P5603", SerialNumber{0x1234, 0x5603}},
        {"1234-5603", SerialNumber{0x1234, 0x5603}},
        {"12345603", SerialNumber{0x1234, 0x5603}},
        {"  1234 5603\t", SerialNumber{0x1234, 0x5603}},
        {"001a-2", SerialNumber{0x001A, 0x0002}},
        {"001A002", SerialNumber{0x001A, 0x0002}},
        {"FFFF P FFFF", SerialNumber{0xFFFF, 0xFFFF}},
        // Not a serial number: too short or long, no digits, two marks, letters.
        {"", std::nullopt},
        {"1234", std::nullopt},
        {"1234 P", std::nullopt},
        {"123456", std::nullopt},  // without a separator the second word has at least three digits
        {"123456789", std::nullopt},
        {"1234 P 56789", std::nullopt},
        {"123 P 4567", std::nullopt},
        {"1234-P-5603", std::nullopt},
        {"1234 Q 5603", std::nullopt},
        {"12G4-5603", std::nullopt},
        {"1234-+603", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<SerialNumber> parsed = ParseSerialNumber(c.text);
        ASSERT_EQ(parsed.has_value(), c.serial.has_value());
        if (parsed) {
            EXPECT_EQ(*parsed, *c.serial);
            // Printed and parsed again, the page's form is the same number.
            EXPECT_EQ(ParseSerialNumber(SerialNumberText(parsed->serial1, parsed->serial2)), parsed);
        }
    }
}

TEST(DeviceInfo, RemainingTimeUnits)
{
    constexpr std::uint32_t day = 86400, year = 365 * day;
    const struct {
        std::uint32_t seconds;
        const char* number;
        const char* unit;
    } cases[] = {
        {0, "", ""},
        {1, "1", "sec."},
        {59, "59", "sec."},
        {60, "1", "min."},
        {3599, "59", "min."},
        {3600, "1", "hour"},
        {7200, "2", "hours"},
        {day, "1", "day"},
        {29 * day, "29", "days"},
        {30 * day, "1", "month"},
        {364 * day, "12", "months"},
        {year, "1", "year"},
        {2 * year, "2", "years "},
        {5 * year, "5", "years"},
        {11 * year, "11", "years"},
        {12 * year, "12", "years"},
        {14 * year, "14", "years"},
        {22 * year, "22", "years "},
        {24 * year, "24", "years "},
        {112 * year, "112", "years "},
        {0xFFFFFFFFu, "136", "years"},
    };
    for (const auto& c : cases) {
        const RemainingTime t = FormatRemainingTime(c.seconds);
        EXPECT_EQ(t.number, c.number) << c.seconds;
        EXPECT_EQ(t.unit, c.unit) << c.seconds;
    }
}

TEST(DeviceInfo, MemoryFiguresAndRecordingState)
{
    const struct {
        std::uint16_t size, active, mode, used;
        bool gaugeVisible;
        int position, state;
        bool stateVisible;
    } cases[] = {
        // size 0: no gauge, and with a channel active nothing to warn about
        {0, 0x01, 0, 500, false, 0, RecordingStopsWhenFull, false},
        {1000, 0x03, 0, 900, true, 90, RecordingStopsWhenFull, false},
        {1000, 0x03, 0, 1000, true, 100, RecordingStopsWhenFull, true},
        {1000, 0x80, 1, 1000, true, 100, RecordingCyclic, true},
        {1000, 0x80, 1, 999, true, 99, RecordingCyclic, false},
        // nothing recorded: warned whatever the memory use
        {1000, 0x00, 1, 10, true, 1, RecordingDisabled, true},
        // a device reporting more used than it has stays on the scale
        {100, 0x01, 0, 250, true, 100, RecordingStopsWhenFull, true},
    };
    for (const auto& c : cases) {
        const MemoryFigures f = ComputeMemoryFigures(c.size, c.active, c.mode, c.used, 0x0001, 0x0002);
        EXPECT_EQ(f.gaugeVisible, c.gaugeVisible) << c.size << "/" << c.used;
        EXPECT_EQ(f.gaugePosition, c.position) << c.size << "/" << c.used;
        EXPECT_EQ(f.recordingState, c.state) << c.size << "/" << c.used;
        EXPECT_EQ(f.recordingStateVisible, c.stateVisible) << c.size << "/" << c.used;
        EXPECT_EQ(f.remainingSeconds, 0x10002u);
    }
    EXPECT_STREQ(RecordingStateText(0), "Logging disabled");
    EXPECT_STREQ(RecordingStateText(1), "Logging stopped");
    EXPECT_STREQ(RecordingStateText(2), "cyclic");
    EXPECT_STREQ(RecordingStateText(7), "cyclic");
}

TEST(DeviceInfo, UpdateOfferNeedsNewerFirmwareAndSerialInWindow)
{
    // Bounds as stored in the image: second serial word in the low half.
    const OfferedFirmware everyone{2, 0x38, 1, 0x00000000, 0xFFFFFFFF};
    EXPECT_TRUE(ShouldOfferUpdate(everyone, {0x0237, 900}, 1, 1));
    EXPECT_TRUE(ShouldOfferUpdate(everyone, {0x0238, 0}, 1, 1));
    EXPECT_FALSE(ShouldOfferUpdate(everyone, {0x0238, 1}, 1, 1));  // same version
    EXPECT_FALSE(ShouldOfferUpdate(everyone, {0x0340, 5}, 1, 1));  // device newer
    // Only the low 16 bits of the offered build count.
    EXPECT_FALSE(ShouldOfferUpdate({2, 0x38, 0x10001, 0, 0xFFFFFFFF}, {0x0238, 2}, 1, 1));

    // Window for serials (word2=0x0002, word1=0x0010) to (0x0002, 0x0020),
    // stored with the halves exchanged.
    const OfferedFirmware window{2, 0x38, 1, 0x00100002, 0x00200002};
    EXPECT_TRUE(ShouldOfferUpdate(window, {0x0200, 1}, 0x0010, 0x0002));
    EXPECT_TRUE(ShouldOfferUpdate(window, {0x0200, 1}, 0x0020, 0x0002));
    EXPECT_FALSE(ShouldOfferUpdate(window, {0x0200, 1}, 0x000F, 0x0002));
    EXPECT_FALSE(ShouldOfferUpdate(window, {0x0200, 1}, 0x0010, 0x0003));
    // The never-looked-up record (all zeros) offers nothing.
    EXPECT_FALSE(ShouldOfferUpdate(OfferedFirmware{}, {0x0100, 1}, 0, 0));
}
