// The register file (.dlc): the register writes of a configuration, one
// 4-byte record each (register, then value, both unsigned 16-bit
// little-endian), with nothing before, between or after the records.
//
// A saved file starts with five header records that say which kind of device
// and which firmware the configuration was made for; the configuration's own
// register writes follow in the order the encode makes them.
#pragma once

#include "device/register_link.h"

#include "model/device_catalogue.h"
#include "model/firmware_features.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pravik {

inline constexpr std::size_t RegisterRecordSize = 4;
// A reader refuses files with fewer or more records than these.
inline constexpr std::size_t MinRegisterRecords = 4;
inline constexpr std::size_t MaxRegisterRecords = 257;
inline constexpr std::size_t HeaderRecordCount = 5;

// The whole records of the file in file order; bytes after the last whole
// record are ignored.
std::vector<RegisterEntry> DecodeRegisterRecords(std::span<const std::uint8_t> bytes);

// The five header records of a file saved for kind with channelCount
// channels, marked with the version of the firmware the program offers for
// that kind: (0, 0), (33, identification byte), (40, version word),
// (41, build), (44, channel count).
std::array<RegisterEntry, HeaderRecordCount> HeaderRecords(DeviceKind kind, int channelCount,
                                                           FirmwareVersion offered);

// The header test of a loaded file: 4 to 257 records, record 0 is (0, 0) and
// record 1 holds register 33 with an accepted identification byte in the low
// byte of its value.
bool HeaderAccepted(std::span<const RegisterEntry> records);

// The version the file was written with: records 2 and 3 by position,
// whatever their register numbers say. Needs an accepted header.
FirmwareVersion FileFirmwareVersion(std::span<const RegisterEntry> records);

// The device code the file was written for: DeviceCodeFor its
// identification byte and the file's firmware. Needs an accepted header.
DeviceCode FileDeviceCode(std::span<const RegisterEntry> records);

}  // namespace pravik
