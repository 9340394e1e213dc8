#include "sim/modbus_rtu.h"

namespace sim {

std::uint16_t ModbusCrc(const char* data, int size)
{
    std::uint16_t crc = 0xFFFF;
    for (int i = 0; i < size; ++i) {
        crc ^= std::uint8_t(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    }
    return crc;
}

}  // namespace sim
