/*
 * Checks how a firmware version, a version word plus a build number, is compared, and how it
 * decides the device code, the build-bound rules and the feature bits. Each test walks a table of
 * versions on both sides of a boundary. On failure it prints the version word in hex and the build
 * in decimal.
 */
#include "model/firmware_features.h"

#include <gtest/gtest.h>

using namespace pravik;

TEST(FirmwareFeatures, VersionAtLeastComparesVersionWordThenBuild)
{
    const FirmwareVersion v{0x0300, 977};
    // Major 3 and minor 0x00 make the word 0x0300, as FirmwareVersionOf(2, 0x38, …) giving 0x0238
    // below shows. An equal word and build counts as at least.
    EXPECT_TRUE(VersionAtLeast(v, 3, 0x00, 977));
    EXPECT_FALSE(VersionAtLeast(v, 3, 0x00, 978));
    // The word decides before the build: 0x0299 is below 0x0300 whatever its build, so even 65535
    // passes. In the next line, 0x0301 fails even with build 0.
    EXPECT_TRUE(VersionAtLeast(v, 2, 0x99, 65535));
    EXPECT_FALSE(VersionAtLeast(v, 3, 0x01, 0));
    // Ordering follows the same rule: the largest build of 0x0299 still sorts before build 0 of
    // 0x0300.
    EXPECT_LT((FirmwareVersion{0x0299, 65535}), (FirmwareVersion{0x0300, 0}));
    // Parts are taken by their register widths: the offered image's 32-bit
    // build counts by its low 16 bits.
    EXPECT_EQ(FirmwareVersionOf(2, 0x38, 0x10001), (FirmwareVersion{0x0238, 1}));
}

// The code for base 0x51 is 0x151 up to word 0x0300 build 977 and 0x251 from build 978, including
// the later word 0x0334.
TEST(FirmwareFeatures, DeviceCodeTakesFirmware300Build978AsTheBoundary)
{
    const struct {
        FirmwareVersion version;
        DeviceCode code;
    } cases[] = {
        {{0x0299, 5000}, 0x151}, {{0x0300, 977}, 0x151}, {{0x0300, 978}, 0x251}, {{0x0334, 1}, 0x251}};
    for (const auto& c : cases)
        EXPECT_EQ(DeviceCodeFor(0x51, c.version), c.code)
            << std::hex << c.version.word << " " << std::dec << c.version.build;
}

TEST(FirmwareFeatures, RulesOutsideTheFeatureBitsApplyFromTheirBuild)
{
    const struct {
        FirmwareRule rule;
        FirmwareVersion before, from;
    } cases[] = {
        {FirmwareRule::EraseButton, {0x0121, 947}, {0x0121, 948}},
        {FirmwareRule::UsbController, {0x0203, 963}, {0x0203, 964}},
        {FirmwareRule::SecondGenerationCode, {0x0300, 977}, {0x0300, 978}},
    };
    // Each rule is checked one build before and at its first build, with the same word, so only
    // the build decides.
    for (const auto& c : cases) {
        EXPECT_FALSE(FirmwareHas(c.before, c.rule)) << int(c.rule);
        EXPECT_TRUE(FirmwareHas(c.from, c.rule)) << int(c.rule);
    }
}

// Rows bracket every step where the set changes. It can shrink as well as grow: 15 at word 0x0200
// build 963 becomes 7 at build 964.
TEST(FirmwareFeatures, FeaturesFollowTheFirmwareVersion)
{
    const struct {
        FirmwareVersion version;
        FirmwareFeatures features;
    } cases[] = {
        {{0x0121, 948}, FeatUpdateErases},
        {{0x0130, 949}, FeatUpdateErases},
        {{0x0130, 950}, FeatUserChannels | FeatUpdateErases},
        {{0x0140, 950}, 11},
        {{0x0150, 958}, 11},
        {{0x0150, 959}, 15},
        {{0x0200, 963}, 15},
        {{0x0200, 964}, 7},
        {{0x0300, 976}, 7},
        {{0x0300, 977}, 7 | FeatOutputs},
        {{0x0334, 0}, 7 | FeatOutputs},
        {{0x0334, 1}, 7 | FeatOutputs | FeatFourDigitTimes},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeaturesOf(c.version), c.features)
            << std::hex << c.version.word << " " << std::dec << c.version.build;
}
