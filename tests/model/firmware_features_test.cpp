#include "model/firmware_features.h"

#include <gtest/gtest.h>

using namespace pravik;

TEST(FirmwareFeatures, VersionAtLeastComparesVersionWordThenBuild)
{
    const FirmwareVersion v{0x0300, 977};
    EXPECT_TRUE(VersionAtLeast(v, 3, 0x00, 977));
    EXPECT_FALSE(VersionAtLeast(v, 3, 0x00, 978));
    EXPECT_TRUE(VersionAtLeast(v, 2, 0x99, 65535));
    EXPECT_FALSE(VersionAtLeast(v, 3, 0x01, 0));
}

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
