// The legacy configuration file: a memory image of the configuration, nine
// 42-byte records (the eight channels, then the device-wide record), 378
// bytes in all; bytes after the ninth record are ignored. The program reads
// this format and never writes it.
#pragma once

#include "model/config_image.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pravik {

inline constexpr std::size_t LegacyFileSize = (MaxChannels + 1) * RecordSize;

struct LegacyConfiguration {
    enum class Status : std::uint8_t {
        Ok,
        TooShort,     // fewer than 378 bytes
        OutOfLimits,  // the device-wide record holds a value no device has
    };
    Status status = Status::TooShort;
    std::array<ChannelSettings, MaxChannels> channels{};
    LoggerSettings logger{};
};

// Copies the records byte for byte and tests the device-wide record: kind
// at most 21, recording mode at most 1, trigger at most 2, period code at
// most 14, brightness and contrast steps at most 20. The records are filled
// whenever the file was long enough.
LegacyConfiguration DecodeLegacyFile(std::span<const std::uint8_t> bytes);

}  // namespace pravik
