/*
 * Reads and builds the 4-byte records of a register file and answers questions about its header.
 * The readers of the version and the device code index records 1 to 3 directly, so they rely on
 * HeaderAccepted having passed.
 */
#include "files/register_file_format.h"

#include "model/registers.h"

namespace pravik {

std::vector<RegisterEntry> DecodeRegisterRecords(std::span<const std::uint8_t> bytes)
{
    std::vector<RegisterEntry> records;
    // Only whole records count; for example, 10 bytes give room for 2, and the last 2 bytes are
    // dropped.
    records.reserve(bytes.size() / RegisterRecordSize);
    for (std::size_t at = 0; at + RegisterRecordSize <= bytes.size(); at += RegisterRecordSize) {
        const std::uint8_t* b = bytes.data() + at;
        records.push_back(
            {static_cast<std::uint16_t>(b[0] | b[1] << 8), static_cast<std::uint16_t>(b[2] | b[3] << 8)});
    }
    return records;
}

std::array<RegisterEntry, HeaderRecordCount> HeaderRecords(DeviceKind kind, int channelCount,
                                                           FirmwareVersion offered)
{
    return {{
        {RegFileStart, 0},
        {RegIdentification, static_cast<std::uint16_t>(DeviceCodeOf(kind) & 0xFF)},
        {RegFirmwareVersion, offered.word},
        {RegFirmwareBuild, offered.build},
        {RegChannelCount, static_cast<std::uint16_t>(channelCount)},
    }};
}

bool HeaderAccepted(std::span<const RegisterEntry> records)
{
    return records.size() >= MinRegisterRecords && records.size() <= MaxRegisterRecords &&
           records[0].reg == RegFileStart && records[0].value == 0 && records[1].reg == RegIdentification &&
           IsValidIdentificationByte(records[1].value);
}

FirmwareVersion FileFirmwareVersion(std::span<const RegisterEntry> records)
{
    return {records[2].value, records[3].value};
}

DeviceCode FileDeviceCode(std::span<const RegisterEntry> records)
{
    return DeviceCodeFor(static_cast<std::uint8_t>(records[1].value & 0xFF), FileFirmwareVersion(records));
}

}  // namespace pravik
