/*
 * Adapts a char pointer and int size to the pravik CRC routine, which takes bytes and a size_t.
 */
#include "sim/modbus_rtu.h"

#include <pravik/modbus_crc.h>

namespace sim {

std::uint16_t ModbusCrc(const char* data, int size)
{
    return pravik::ModbusCrc(reinterpret_cast<const std::uint8_t*>(data), std::size_t(size));
}

}  // namespace sim
