#include "update/offered_firmware.h"

#include <gtest/gtest.h>

using namespace pravik;

TEST(OfferedFirmware, StoreOffersAnImageForEveryKindButTheFixedLayouts)
{
    for (DeviceKind kind = 0; kind < KindCount; ++kind) {
        const std::optional<OfferedFirmware> offered = LookUpOfferedFirmware(kind);
        if (kind == 2 || kind == 3) {
            EXPECT_FALSE(offered) << int(kind);
            continue;
        }
        ASSERT_TRUE(offered) << int(kind);
        // Kinds 6 to 21 exist only from firmware 3.00 build 978 on, so what
        // the store offers them must be at least that; the older kinds get
        // the 2.x line.
        const unsigned version = offered->major << 8 | offered->minor;
        if (kind >= 6)
            EXPECT_GE(version << 16 | (offered->build & 0xFFFF), 0x0300u << 16 | 978u) << int(kind);
        else
            EXPECT_LT(version, 0x0300u) << int(kind);
        EXPECT_LE(offered->serialLow, offered->serialHigh) << int(kind);
    }
}

TEST(OfferedFirmware, ShownAsTheDevicePageShowsIt)
{
    const std::optional<OfferedFirmware> offered = LookUpOfferedFirmware(0);
    ASSERT_TRUE(offered);
    EXPECT_EQ(OfferedVersionText(offered->major, offered->minor, offered->build), "2.38  ( b.1 )");
}
