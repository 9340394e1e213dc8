/*
 * Checks DecodeLegacyFile against buffers built in memory. A buffer of at least LegacyFileSize
 * bytes is split into fixed-size records, which are copied byte for byte into the channel slots
 * and the logger record. A shorter buffer is refused as TooShort. Each device-wide byte of the
 * logger record is tried at its highest valid value, at one above it, and at 0xFF.
 */
#include "files/legacy_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace pravik {
namespace {

// The logger record is the ninth, after eight records.
constexpr std::size_t LoggerAt = 8 * RecordSize;

// A legacy file for kind 6 whose bytes are all different, within the limits.
std::vector<std::uint8_t> ValidFile(std::size_t size = LegacyFileSize)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // Each of these bytes sits at or below the limit DeviceWideRecordLimits gives for its offset,
    // so the file decodes as Ok.
    const std::uint8_t logger[] = {6, 0xFF, 0x0F, 1, 2, 14, 0x41, 20, 20};
    std::memcpy(bytes.data() + LoggerAt, logger, sizeof logger);
    return bytes;
}

TEST(LegacyFile, CopiesAllNineRecordsByteForByte)
{
    const auto bytes = ValidFile(LegacyFileSize + 5);  // bytes after the ninth record are ignored
    const LegacyConfiguration file = DecodeLegacyFile(bytes);
    ASSERT_EQ(file.status, LegacyConfiguration::Status::Ok);
    for (std::size_t c = 0; c < MaxChannels; ++c)
        EXPECT_EQ(std::memcmp(&file.channels[c], bytes.data() + c * RecordSize, RecordSize), 0) << c;
    // The logger is compared as raw memory, so the decoded record must keep the file's byte
    // layout.
    EXPECT_EQ(std::memcmp(&file.logger, bytes.data() + LoggerAt, RecordSize), 0);
    EXPECT_EQ(file.logger.deviceKind, 6);
    EXPECT_EQ(file.logger.periodCode, 14);
}

TEST(LegacyFile, ShorterThanNineRecordsIsTooShort)
{
    EXPECT_EQ(DecodeLegacyFile({}).status, LegacyConfiguration::Status::TooShort);
    EXPECT_EQ(DecodeLegacyFile(ValidFile(LegacyFileSize - 1)).status, LegacyConfiguration::Status::TooShort);
}

TEST(LegacyFile, DeviceWideRecordLimits)
{
    struct {
        std::size_t byte;
        std::uint8_t highestValid;
    } const limits[] = {{0, 21}, {3, 1}, {4, 2}, {5, 14}, {7, 20}, {8, 20}};
    for (const auto& l : limits) {
        auto bytes = ValidFile();
        bytes[LoggerAt + l.byte] = l.highestValid;
        EXPECT_EQ(DecodeLegacyFile(bytes).status, LegacyConfiguration::Status::Ok) << "byte " << l.byte;
        bytes[LoggerAt + l.byte] = static_cast<std::uint8_t>(l.highestValid + 1);
        EXPECT_EQ(DecodeLegacyFile(bytes).status, LegacyConfiguration::Status::OutOfLimits)
            << "byte " << l.byte;
        bytes[LoggerAt + l.byte] = 0xFF;
        EXPECT_EQ(DecodeLegacyFile(bytes).status, LegacyConfiguration::Status::OutOfLimits)
            << "byte " << l.byte;
    }
}

}  // namespace
}  // namespace pravik
