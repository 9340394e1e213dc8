// A configuration changed in every field a kind's transfers carry on the
// firmware the image was read from, and the
// comparison of two images byte by byte: whether a write and a read back
// carry everything.
#pragma once

#include "model/config_image.h"
#include "model/device_catalogue.h"
#include "model/register_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace pravik::testing {

// Gives each carried field a value that differs from the one read, so a write and a read back show
// any field that was lost. Which fields are touched depends on the kind, its feature flags and
// each channel's shape.
inline void EditCarriedFields(ConfigImage& image)
{
    const DeviceKind kind = image.kind();
    // Output settings change only when the image has outputs and the kind is not fixed-layout;
    // otherwise they stay as read.
    const bool outputs = image.has(FeatOutputs) && !IsFixedLayoutKind(kind);
    LoggerSettings& logger = image.logger();
    logger.activeMask = 0x05;
    if (image.has(FeatUserChannels))
        logger.averagingMask = 0x03;
    logger.recordingMode = 1;
    // Fixed-layout kinds keep the trigger they were read with.
    logger.trigger = IsFixedLayoutKind(kind) ? logger.trigger : 2;
    logger.periodCode = 9;
    logger.setBacklight(1);
    logger.brightnessStep = 7;
    logger.contrastStep = 12;
    if (image.has(FeatLanguageSelect))
        logger.setDeviceLanguage(3);
    if (outputs) {
        logger.output1Mode = 1;
        logger.output1Function = 1;
        // 1234 needs four digits; without FeatFourDigitTimes, 234 is used.
        logger.output1CloseDelay = image.has(FeatFourDigitTimes) ? 1234 : 234;
        logger.output2OpenHoldTime = 999;
    }
    for (int n = 1; n <= image.channelCount(); ++n) {
        ChannelSettings& c = image.slot(n - 1);
        const ChannelShape shape = ShapeOf(kind, n);
        // The input type is left as read for Scaled13 and Supply channels and on fixed-layout
        // kinds.
        if (shape != ChannelShape::Scaled13 && shape != ChannelShape::Supply && !IsFixedLayoutKind(kind))
            c.inputType = 2;
        c.setName("Kanal " + std::to_string(n));
        // The values depend on n, so a channel written into another's slot shows up. For n = 3:
        // low -300, high 2003, filter 3, extLowBias 3.
        c.lowValue = static_cast<std::int16_t>(-100 * n);
        c.highValue = static_cast<std::int16_t>(2000 + n);
        c.filter = static_cast<std::uint8_t>(n % 6);
        c.extLowBias = static_cast<std::int16_t>(n);
        if (shape == ChannelShape::Full14 || shape == ChannelShape::Full16 ||
            shape == ChannelShape::Scaled13) {
            c.setUnit("bar");
            c.decimalPoint = 2;
            c.extHigh = static_cast<std::int16_t>(3000 + n);
        }
        if (shape == ChannelShape::Full16) {
            c.temperatureUnit = 1;
            c.sensorBias = -7;
        }
        if (IsMillivoltRtdTcKind(kind))
            c.rtdConnection = 2;
        if (outputs) {
            c.alarm1Mode = 1;
            c.threshold1 = static_cast<std::int16_t>(500 + n);
            c.hysteresis2 = 3;
            c.output1Source = 3;
            c.output2Source = 4;
        }
    }
}

// Offsets of the bytes where two records differ.
inline std::string Differences(const void* a, const void* b)
{
    std::string out;
    // Compares exactly RecordSize bytes, so both pointers must address records at least that long.
    for (std::size_t i = 0; i < RecordSize; ++i)
        if (static_cast<const unsigned char*>(a)[i] != static_cast<const unsigned char*>(b)[i])
            out += " " + std::to_string(i);
    return out;
}

inline void ExpectSameConfiguration(const ConfigImage& a, const ConfigImage& b)
{
    EXPECT_EQ(a.kind(), b.kind());
    EXPECT_EQ(a.channelCount(), b.channelCount());
    // The device-wide record and each channel slot are compared as raw RecordSize-byte blocks; a
    // mismatch reports the offsets that differ.
    EXPECT_EQ(std::memcmp(&a.logger(), &b.logger(), RecordSize), 0)
        << "device-wide settings differ at" << Differences(&a.logger(), &b.logger());
    for (int n = 0; n < a.channelCount(); ++n)
        EXPECT_EQ(std::memcmp(&a.slot(n), &b.slot(n), RecordSize), 0)
            << "channel " << n + 1 << " differs at" << Differences(&a.slot(n), &b.slot(n));
}

}  // namespace pravik::testing
