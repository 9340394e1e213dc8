/*
 * Tests WriteConfiguration and ReadConfiguration, which move a ConfigImage (the logger settings
 * plus per-channel records) to and from a device's registers through RegisterTransfers.
 * RegisterStore plays the device. It keeps registers in a map, logs every request and can fail a
 * chosen request. The tests check the exact request sequence per kind and feature set, the word
 * encoding, the decoding, and write-read-write round trips. They also check that the first failure
 * stops the transfer and is reported once, and which read-hook calls arrive. ImageOf builds an
 * image and Scramble fills its records with noise.
 */
#include "model/register_map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

using namespace pravik;

namespace {

// Registers in memory, with a log of every request as "R40+16" / "W40+16"
// (hexadecimal start, decimal count) and an optional failure at request n.
class RegisterStore : public RegisterTransfers {
  public:
    // Sparse register contents. An address never written reads back as 0.
    std::map<std::uint16_t, std::uint16_t> regs;
    std::string log;
    // Counts every read and write request, failed ones included. failAt is compared against it.
    int requests = 0;
    // -1 never equals a request index, so the store never fails by default.
    int failAt = -1;
    // Failures passed to CheckLinkResult. The failure test expects exactly one per transfer.
    int reported = 0;
    std::uint16_t lastSlave = 0;

    LinkResult ReadRegisters(std::uint16_t slave, std::uint16_t start, std::uint16_t count,
                             std::uint16_t* words) override
    {
        note('R', slave, start, count);
        for (std::uint16_t i = 0; i < count; ++i)
            words[i] = regs.count(start + i) ? regs[start + i] : 0;
        return result();
    }
    // Calling this fails the test, so the map must send every write, even of one register, as a
    // block write.
    LinkResult WriteRegister(std::uint16_t, std::uint16_t, std::uint16_t) override
    {
        ADD_FAILURE() << "single-register write used";
        return LinkOk;
    }
    LinkResult WriteRegisters(std::uint16_t slave, std::uint16_t start, std::uint16_t count,
                              const std::uint16_t* words) override
    {
        note('W', slave, start, count);
        for (std::uint16_t i = 0; i < count; ++i)
            regs[start + i] = words[i];
        return result();
    }
    // Counts each non-OK result it is asked to check and answers whether the result was OK.
    bool CheckLinkResult(LinkResult result) override
    {
        if (result != LinkOk)
            ++reported;
        return result == LinkOk;
    }

  private:
    void note(char op, std::uint16_t slave, std::uint16_t start, std::uint16_t count)
    {
        char entry[32];
        // Start is in hex and count in decimal, with a space before every entry but the first, so
        // a read of 16 registers from 0x40 logs "R40+16".
        std::snprintf(entry, sizeof entry, "%s%c%X+%u", log.empty() ? "" : " ", op, start, count);
        log += entry;
        lastSlave = slave;
        // No single request may exceed MaxRequestLength registers.
        EXPECT_LE(count, MaxRequestLength);
    }
    // The comparison happens before the increment, so failAt 0 fails the very first request. The
    // failing request still counts.
    LinkResult result() { return requests++ == failAt ? LinkNoResponse : LinkOk; }
};

ConfigImage ImageOf(DeviceKind kind, int channels, FirmwareFeatures features)
{
    ConfigImage image;
    image.SelectKind(kind);
    image.setChannelCount(channels);
    image.setFeatures(features);
    return image;
}

// None is the empty feature set, standing for the oldest firmware in the sequence table.
constexpr FirmwareFeatures None = 0;
constexpr FirmwareFeatures All = AllFeatures;
constexpr std::uint16_t Slave = 7;

// Fills every byte of the records with noise, so that a field the decode
// forgets or the encode drops shows up.
void Scramble(ConfigImage& image, unsigned seed)
{
    // A fixed seed makes the noise, and so any failure, repeat from run to run.
    std::mt19937 random(seed);
    for (int s = 0; s < MaxChannels; ++s) {
        // Overwrites RecordSize raw bytes of each of the MaxChannels slots, and of the logger
        // record below.
        auto* bytes = reinterpret_cast<std::uint8_t*>(&image.slot(s));
        for (std::size_t i = 0; i < RecordSize; ++i)
            bytes[i] = static_cast<std::uint8_t>(random());
    }
    auto* bytes = reinterpret_cast<std::uint8_t*>(&image.logger());
    for (std::size_t i = 0; i < RecordSize; ++i)
        bytes[i] = static_cast<std::uint8_t>(random());
}

}  // namespace

// The reads show single-register header reads (0x30, 0x34, 0x33, 0x31, 0x32, 0x11 to 0x13) while
// the writes group them. 0x34 only appears when a feature is set, and 0xFFF7 only with
// FeatLanguageRead. W11+4 rather than W11+3 means the language at 0x14 is written. Channel records
// start at 0x40 and step 0x10. RTD connection registers start at 0x140, alarm blocks at 0xC0 in
// steps of 8, and the output blocks sit at 0x100 and 0x110.
TEST(RegisterMap, RequestSequencesByShapeAndFeatures)
{
    const struct {
        const char* what;
        DeviceKind kind;
        int channels;
        FirmwareFeatures features;
        std::uint16_t slave;
        const char* writes;
        const char* reads;
    } cases[] = {
        {"kind 2, every feature: short, scaled-13 and supply shapes, no trigger, outputs or alarms", 2, 5,
         All, Slave,
         "W30+1 W32+2 W34+1 W11+4 W40+3 W44+2 W47+5 W50+3 W54+2 W57+5 W61+13 W71+13 W81+2 W84+2 W87+5",
         "R30+1 R34+1 R33+1 R32+1 R11+1 R12+1 R13+1 RFFF7+1 R40+3 R44+2 R47+5 R50+3 R54+2 R57+5 R61+13 "
         "R71+13 "
         "R81+2 R84+2 R87+5"},
        {"kind 3: full-14 then the supply channel", 3, 5, All, Slave,
         "W30+1 W32+2 W34+1 W11+4 W40+14 W50+14 W60+14 W70+14 W81+2 W84+2 W87+5",
         "R30+1 R34+1 R33+1 R32+1 R11+1 R12+1 R13+1 RFFF7+1 R40+14 R50+14 R60+14 R70+14 R81+2 R84+2 R87+5"},
        {"kind 19 with outputs: full-16, RTD connection, alarm block", 19, 2, All, Slave,
         "W30+4 W34+1 W11+4 W100+14 W110+14 W40+16 W140+1 WC0+6 W50+16 W150+1 WC8+6",
         "R30+1 R34+1 R33+1 R31+1 R32+1 R11+1 R12+1 R13+1 RFFF7+1 R100+14 R110+14 R40+16 R140+1 RC0+6 R50+16 "
         "R150+1 RC8+6"},
        {"kind 16: full-16 without connection register", 16, 1, All, Slave,
         "W30+4 W34+1 W11+4 W100+14 W110+14 W40+16 WC0+6",
         "R30+1 R34+1 R33+1 R31+1 R32+1 R11+1 R12+1 R13+1 RFFF7+1 R100+14 R110+14 R40+16 RC0+6"},
        {"RTD kind on the oldest firmware: no 52, 3 display registers, no language, no outputs", 1, 2, None,
         Slave, "W30+4 W11+3 W40+3 W44+2 W47+5 W50+3 W54+2 W57+5",
         "R30+1 R33+1 R31+1 R32+1 R11+1 R12+1 R13+1 R40+3 R44+2 R47+5 R50+3 R54+2 R57+5"},
        {"kind 8 with outputs but only the language read", 8, 1, FeatLanguageRead | FeatOutputs, Slave,
         "W30+4 W11+3 W100+14 W110+14 W40+14 WC0+6",
         "R30+1 R33+1 R31+1 R32+1 R11+1 R12+1 R13+1 RFFF7+1 R100+14 R110+14 R40+14 RC0+6"},
        {"kind 14 with the language written but not read", 14, 1, FeatUserChannels | FeatLanguageSelect,
         Slave, "W30+4 W34+1 W11+4 W40+14", "R30+1 R34+1 R33+1 R31+1 R32+1 R11+1 R12+1 R13+1 R40+14"},
        {"register file: language from register 20 whatever the features", 0, 1, None, FILE_PSEUDO_SLAVE,
         "W30+4 W11+3 W40+14", "R30+1 R33+1 R31+1 R32+1 R11+1 R12+1 R13+1 R14+1 R40+14"},
    };
    for (const auto& c : cases) {
        ConfigImage image = ImageOf(c.kind, c.channels, c.features);
        RegisterStore store;
        // The same image is written, then read from the same store. The log is cleared in between
        // so each sequence is compared alone.
        EXPECT_TRUE(WriteConfiguration(image, store, c.slave)) << c.what;
        EXPECT_EQ(store.log, c.writes) << c.what;
        store.log.clear();
        EXPECT_TRUE(ReadConfiguration(image, store, c.slave)) << c.what;
        EXPECT_EQ(store.log, c.reads) << c.what;
        // Only the last request's slave is kept, which shows the slave was passed through to the
        // end.
        EXPECT_EQ(store.lastSlave, c.slave) << c.what;
    }
}

TEST(RegisterMap, FullEightChannelKindTakesTheExpectedNumberOfRequests)
{
    for (DeviceKind kind : {0, 7, 14, 17, 19}) {
        ConfigImage image = ImageOf(kind, 8, All);
        RegisterStore store;
        // Per channel: the record requests (three for RTD kinds, as in 0x40+3, +2, +5), one more
        // for millivolt, RTD or thermocouple kinds, and one alarm block.
        const int perChannel = (IsRtdKind(kind) ? 3 : 1) + (IsMillivoltRtdTcKind(kind) ? 1 : 0) + 1;
        ASSERT_TRUE(ReadConfiguration(image, store, Slave));
        // Nine header reads (0x30, 0x34, 0x33, 0x31, 0x32, 0x11, 0x12, 0x13, 0xFFF7) plus the two
        // output blocks.
        EXPECT_EQ(store.requests, 9 + 2 + 8 * perChannel) << int(kind);
        store.requests = 0;
        ASSERT_TRUE(WriteConfiguration(image, store, Slave));
        // Writes group the header into three requests (0x30+4, 0x34+1, 0x11+4), as in the kind 19
        // sequence above.
        EXPECT_EQ(store.requests, 3 + 2 + 8 * perChannel) << int(kind);
    }
}

TEST(RegisterMap, WriteEncodesTheImage)
{
    // Without four-digit times, output times go out modulo 1000: 1234 gives 234, 1000 gives 0 and
    // 65535 gives 535.
    ConfigImage image = ImageOf(19, 5, All & ~FeatFourDigitTimes);
    LoggerSettings& l = image.logger();
    l.activeMask = 0xFF;  // channels 6 to 8 do not exist
    l.averagingMask = 0x81;
    l.trigger = 2;
    l.periodCode = 7;
    l.recordingMode = 1;
    l.backlightLanguage = 0x31;
    l.brightnessStep = 14;
    l.contrastStep = 10;
    l.output1Mode = 1;
    l.output1Function = 1;
    l.output1CloseDelay = 1234;
    l.output1OpenDelay = 999;
    l.output1ClosedHoldTime = 1000;
    l.output1OpenHoldTime = 65535;
    l.output2Mode = 2;
    l.output2OpenHoldTime = 5;
    for (int s = 0; s < MaxChannels; ++s) {
        image.slot(s).output1Source = static_cast<std::uint8_t>(s % 5);
        image.slot(s).output2Source = 4;
    }
    ChannelSettings& c = image.slot(1);
    c.inputType = 9;
    std::memcpy(c.name, "ABCDEFGHIJ", 10);
    c.setUnit("\xB0"
              "F");
    c.lowValue = -5;
    c.highValue = 9999;
    c.decimalPoint = 1;
    c.filter = 3;
    c.extLowBias = -300;
    c.extHigh = 199;
    c.temperatureUnit = 1;
    c.sensorBias = -299;
    c.rtdConnection = 0;
    c.alarm1Mode = 1;
    c.threshold1 = -1000;
    c.hysteresis1 = 15;
    c.alarm2Mode = 0;
    c.threshold2 = 250;
    c.hysteresis2 = -1;
    image.slot(2).rtdConnection = 2;

    RegisterStore store;
    ASSERT_TRUE(WriteConfiguration(image, store, Slave));
    auto& r = store.regs;
    // Masks keep only channels 1 to 5: 0xFF gives 0x1F. Signed fields go out as 16-bit two's
    // complement, so -5 is 0xFFFB and -300 is 0xFED4. The name packs two characters per word, high
    // byte first, so "AB" is 0x4142. The unit's 0xB0 goes out as byte 0x60, as in 0x6046.
    const std::map<std::uint16_t, std::uint16_t> expected = {
        {0x30, 0x1F},   {0x31, 2},      {0x32, 7},      {0x33, 1},
        {0x34, 0x01},                                               // only channels 1 to 5
        {0x11, 1},      {0x12, 14},     {0x13, 10},     {0x14, 3},  // backlight, steps, language
        {0x100, 1},     {0x101, 1},     {0x102, 0},     {0x103, 1},
        {0x104, 2},     {0x105, 3},     {0x106, 4},     {0x107, 0},
        {0x108, 0},     {0x109, 0},                                    // sources beyond the count are 0
        {0x10A, 234},   {0x10B, 999},   {0x10C, 0},     {0x10D, 535},  // times modulo 1000
        {0x110, 2},     {0x112, 4},     {0x116, 4},     {0x117, 0},
        {0x11D, 5},     {0x50, 9},      {0x51, 0xFFFB}, {0x52, 9999},
        {0x53, 1},      {0x54, 3},      {0x55, 0xFED4}, {0x56, 199},
        {0x57, 0x4142}, {0x58, 0x4344}, {0x59, 0x4546}, {0x5A, 0x4748},
        {0x5B, 0x4920},  // 10th sent as space
        {0x5C, 0x6046}, {0x5D, 0x2020}, {0x5E, 1},      {0x5F, 0xFED5},
        {0x150, 1},     {0x160, 2},  // connection 0 goes out as 1
        {0xC8, 1},      {0xC9, 0xFC18}, {0xCA, 15},     {0xCB, 0},
        {0xCC, 250},    {0xCD, 0xFFFF},
    };
    for (const auto& [reg, value] : expected)
        EXPECT_EQ(r[reg], value) << "register 0x" << std::hex << reg;
    EXPECT_EQ(c.name[9], ' ');  // the image now holds what was sent

    // The same image, sent again to the same store with four-digit times, keeps them up to 9999:
    // 1234 stays 1234 and 65535 gives 5535.
    image.setFeatures(All);
    ASSERT_TRUE(WriteConfiguration(image, store, Slave));
    EXPECT_EQ(r[0x10A], 1234);
    EXPECT_EQ(r[0x10D], 5535);
}

TEST(RegisterMap, ReadDecodesWordsIntoTheImage)
{
    // Kind 21 with five channels. Registers the store does not hold read as 0.
    ConfigImage image = ImageOf(21, 5, All);
    LoggerSettings& l = image.logger();
    l.activeMask = 0xE0;  // bits of channels 6 to 8 are kept
    l.averagingMask = 0x00;
    RegisterStore store;
    store.regs = {
        {0x30, 0xFF03}, {0x34, 0xFFFF}, {0x33, 1},      {0x31, 2},      {0x32, 7},      {0x11, 1},
        {0x12, 20},     {0x13, 3},      {0xFFF7, 4},    {0x14, 1},      {0x100, 2},     {0x101, 1},
        {0x102, 1},     {0x103, 2},     {0x104, 3},     {0x105, 4},     {0x106, 0},     {0x107, 4},
        {0x10A, 9999},  {0x10B, 1},     {0x10C, 2},     {0x10D, 3},     {0x40, 0x0105}, {0x41, 0xFFFB},
        {0x42, 0x8000}, {0x43, 0x0203}, {0x44, 0x0102}, {0x45, 0xFFFF}, {0x46, 0x7FFF}, {0x47, 0x4142},
        {0x48, 0x4344}, {0x49, 0x4546}, {0x4A, 0x4748}, {0x4B, 0x494A}, {0x4C, 0x6043}, {0x4D, 0x2020},
        {0x4E, 0x0101}, {0x4F, 0xFFF6}, {0x140, 0},     {0x150, 2},     {0xC0, 0x0101}, {0xC1, 0xFFFE},
        {0xC2, 3},      {0xC3, 0},      {0xC4, 0x8001}, {0xC5, 7},
    };
    const ChannelSettings before = image.slot(0);
    ASSERT_TRUE(ReadConfiguration(image, store, Slave));

    // The low bits of 0xFF03 for channels 1 to 5 give 0x03, and the kept 0xE0 is added: 0xE3.
    EXPECT_EQ(l.activeMask, 0xE3);
    // 0xFFFF from 0x34 is cut to the five channels that exist: 0x1F.
    EXPECT_EQ(l.averagingMask, 0x1F);
    EXPECT_EQ(l.recordingMode, 1);
    EXPECT_EQ(l.trigger, 2);
    EXPECT_EQ(l.periodCode, 7);
    EXPECT_EQ(l.periodIndex(), 0);
    EXPECT_EQ(l.periodUnit(), 1);
    EXPECT_EQ(l.backlight(), 1);
    EXPECT_EQ(l.deviceLanguage(), 4);  // from 0xFFF7, not 20
    EXPECT_EQ(l.brightnessStep, 20);
    EXPECT_EQ(l.contrastStep, 3);
    EXPECT_EQ(l.output1Mode, 2);
    EXPECT_EQ(l.output1Function, 1);
    // With four-digit times, 9999 is taken as it stands.
    EXPECT_EQ(int{l.output1CloseDelay}, 9999);
    EXPECT_EQ(int{l.output1OpenHoldTime}, 3);
    EXPECT_EQ(image.slot(3).output1Source, 4);
    EXPECT_EQ(image.slot(4).output1Source, 0);
    EXPECT_EQ(image.slot(5).output1Source, before.output1Source);  // channel 6 does not exist

    const ChannelSettings& c = image.slot(0);
    EXPECT_EQ(c.inputType, 5);  // low bytes only
    EXPECT_EQ(c.decimalPoint, 3);
    EXPECT_EQ(c.filter, 2);
    EXPECT_EQ(c.temperatureUnit, 1);
    EXPECT_EQ(int{c.lowValue}, -5);  // signed words
    // 0x8000 and 0x7FFF read back as the signed extremes -32768 and 32767.
    EXPECT_EQ(int{c.highValue}, -32768);
    EXPECT_EQ(int{c.extLowBias}, -1);
    EXPECT_EQ(int{c.extHigh}, 32767);
    EXPECT_EQ(int{c.sensorBias}, -10);
    EXPECT_EQ(std::string(c.name, 10), "ABCDEFGHIJ");
    // Byte 0x60 comes back as 0xB0, the reverse of the write mapping: 0x6043 gives "\xB0C", padded
    // with spaces.
    EXPECT_EQ(c.unitText(), "\xB0"
                            "C  ");
    EXPECT_EQ(c.rtdConnection, 1);  // 0 read as 1
    EXPECT_EQ(image.slot(1).rtdConnection, 2);
    EXPECT_EQ(c.alarm1Mode, 1);
    EXPECT_EQ(int{c.threshold1}, -2);
    EXPECT_EQ(int{c.hysteresis1}, 3);
    EXPECT_EQ(int{c.threshold2}, -32767);
    // A field outside the map stays as it was before the read.
    EXPECT_EQ(c.reserved15, before.reserved15);
}

TEST(RegisterMap, ReadWithoutLanguageFeatureKeepsTheDeviceLanguage)
{
    ConfigImage image = ImageOf(0, 1, FeatUserChannels);
    // The store holds 2 at both 0x14 and 0xFFF7, yet neither is taken from a device without the
    // language feature. Only the backlight from 0x11 changes the byte, from 0x30 to 0x31.
    image.logger().backlightLanguage = 0x30;
    RegisterStore store;
    store.regs = {{0x11, 1}, {0x14, 2}, {0xFFF7, 2}};
    ASSERT_TRUE(ReadConfiguration(image, store, Slave));
    EXPECT_EQ(image.logger().backlightLanguage, 0x31);

    // The register file reads 0x14 whatever the features, so the language becomes 2.
    ASSERT_TRUE(ReadConfiguration(image, store, FILE_PSEUDO_SLAVE));
    EXPECT_EQ(image.logger().deviceLanguage(), 2);
}

TEST(RegisterMap, ShortShapesLeaveTheFieldsTheyDoNotCarry)
{
    ConfigImage image = ImageOf(2, 5, All);
    for (int s = 0; s < 5; ++s) {
        ChannelSettings& c = image.slot(s);
        c.inputType = 1;
        c.decimalPoint = 2;
        c.extHigh = 77;
        c.setUnit("V");
    }
    RegisterStore store;
    // Zeroes every channel record from 0x40 to 0x8F, so each field a shape carries reads as 0.
    for (std::uint16_t r = 0x40; r < 0x90; ++r)
        store.regs[r] = 0x0000;
    ASSERT_TRUE(ReadConfiguration(image, store, Slave));
    // short: no unit, decimal point or upper extension; scaled-13: no type; supply: neither
    const struct {
        int slot, inputType, decimalPoint, extHigh;
        const char* unit;
    } expect[] = {
        {0, 0, 2, 77, "V   "}, {1, 0, 2, 77, "V   "}, {2, 1, 0, 0, ""},
        {3, 1, 0, 0, ""},      {4, 1, 2, 77, "V   "},
    };
    for (const auto& e : expect) {
        const ChannelSettings& c = image.slot(e.slot);
        EXPECT_EQ(c.inputType, e.inputType) << e.slot;
        EXPECT_EQ(c.decimalPoint, e.decimalPoint) << e.slot;
        EXPECT_EQ(int{c.extHigh}, e.extHigh) << e.slot;
        EXPECT_EQ(c.unitText(), e.unit) << e.slot;
        EXPECT_EQ(c.nameText(), "") << e.slot;  // zero words give NUL bytes, not blanks
    }
}

// Writing an image, reading it into another and writing that again must give
// the same registers: nothing the map carries is lost on the way.
TEST(RegisterMap, WriteReadWriteRoundTripsEveryKind)
{
    // Every kind is run with both no features and all features, at its own channel count.
    for (int k = 0; k < KindCount; ++k)
        for (FirmwareFeatures features : {None, All}) {
            const auto kind = static_cast<DeviceKind>(k);
            ConfigImage first = ImageOf(kind, KindInfo(kind).channels, features);
            Scramble(first, 100 + k);
            for (int s = 0; s < MaxChannels; ++s) {
                first.slot(s).rtdConnection |= 1;  // 0 would come back as 1
                // Trimming the connection, the alarm mode and the backlight-language byte keeps
                // the scrambled values within what comes back unchanged, as with the connection
                // above.
                first.slot(s).alarm1Mode &= 1;
            }
            first.logger().backlightLanguage &= 0x4F;
            RegisterStore sent;
            // The register file is used so the language travels through 0x14 whatever the
            // features.
            ASSERT_TRUE(WriteConfiguration(first, sent, FILE_PSEUDO_SLAVE)) << k;

            ConfigImage second = ImageOf(kind, KindInfo(kind).channels, features);
            // The second image gets different noise, so any field the read leaves unset would make
            // the second write differ.
            Scramble(second, 900 + k);
            // A copy of the sent registers serves as the device for the read.
            RegisterStore link = sent;
            link.log.clear();
            ASSERT_TRUE(ReadConfiguration(second, link, FILE_PSEUDO_SLAVE)) << k;
            RegisterStore again;
            ASSERT_TRUE(WriteConfiguration(second, again, FILE_PSEUDO_SLAVE)) << k;
            // Registers are compared rather than images, since fields the map does not carry
            // differ between the two scrambled images.
            EXPECT_EQ(again.regs, sent.regs) << "kind " << k << " features " << features;
        }
}

TEST(RegisterMap, FirstFailureStopsTheTransferAndIsReportedOnce)
{
    for (int failAt : {0, 4, 9, 12}) {
        ConfigImage image = ImageOf(19, 8, All);
        RegisterStore store;
        // Kind 19 with eight channels and every feature takes more than 12 requests each way, so
        // every chosen index falls inside the transfer.
        store.failAt = failAt;
        EXPECT_FALSE(WriteConfiguration(image, store, Slave));
        // failAt + 1 requests means nothing is sent after the failing one.
        EXPECT_EQ(store.requests, failAt + 1);
        EXPECT_EQ(store.reported, 1);

        RegisterStore reader;
        reader.failAt = failAt;
        EXPECT_FALSE(ReadConfiguration(image, reader, Slave));
        EXPECT_EQ(reader.requests, failAt + 1);
        EXPECT_EQ(reader.reported, 1);
    }
}

TEST(RegisterMap, ReadTellsTheWindowAboutOutputTimesAndTheEnd)
{
    struct Hook : ConfigurationReadHook {
        std::string calls;
        // Called with whether output times were read as four digits. Kinds without outputs, or
        // feature sets without FeatOutputs, get no call at all.
        void outputTimesRead(bool fourDigits) override { calls += fourDigits ? "4 " : "3 "; }
        void configurationRead() override { calls += "done"; }
    };
    const struct {
        DeviceKind kind;
        FirmwareFeatures features;
        int failAt;
        const char* calls;
    } cases[] = {
        {6, All, -1, "4 done"}, {6, FeatOutputs, -1, "3 done"}, {6, None, -1, "done"}, {2, All, -1, "done"},
        {6, All, 12, "4 "},
    };
    for (const auto& c : cases) {
        ConfigImage image = ImageOf(c.kind, 8, c.features);
        RegisterStore store;
        store.failAt = c.failAt;
        Hook hook;
        // The result is ignored here, since only the sequence of hook calls is under test.
        ReadConfiguration(image, store, Slave, &hook);
        EXPECT_EQ(hook.calls, c.calls) << int(c.kind) << " " << c.features;
    }
}
