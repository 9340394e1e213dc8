/*
 * Turns the bytes of a legacy configuration file into channel and device-wide records by copying
 * them as they lie, then marks the result by whether the device-wide values are within limits.
 */
#include "files/legacy_file.h"

#include <cstring>

namespace pravik {

namespace {

bool WithinLimits(const LoggerSettings& s)
{
    return s.deviceKind < KindCount && s.recordingMode <= 1 && s.trigger <= 2 && s.periodCode <= 14 &&
           s.brightnessStep <= 20 && s.contrastStep <= 20;
}

}  // namespace

LegacyConfiguration DecodeLegacyFile(std::span<const std::uint8_t> bytes)
{
    LegacyConfiguration file;
    // A short input keeps the default status TooShort and zeroed records.
    if (bytes.size() < LegacyFileSize)
        return file;
    for (std::size_t i = 0; i < file.channels.size(); ++i)
        std::memcpy(&file.channels[i], bytes.data() + i * RecordSize, RecordSize);
    std::memcpy(&file.logger, bytes.data() + MaxChannels * RecordSize, RecordSize);
    file.status = WithinLimits(file.logger) ? LegacyConfiguration::Status::Ok
                                            : LegacyConfiguration::Status::OutOfLimits;
    return file;
}

}  // namespace pravik
