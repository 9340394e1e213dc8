// The CRC of a Modbus RTU frame: CRC-16/MODBUS (polynomial 0xA001 reflected,
// initial 0xFFFF), sent low byte first. One definition for the register link,
// its traffic trace and the virtual device.
//
// Header-only and free of Qt.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pravik {

inline std::uint16_t ModbusCrc(const std::uint8_t* bytes, std::size_t size)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    }
    return crc;
}

}  // namespace pravik
