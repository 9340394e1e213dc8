// Modbus RTU framing helpers shared by the virtual device's slave.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace sim {

// CRC-16/MODBUS (polynomial 0xA001 reflected, initial 0xFFFF).
std::uint16_t ModbusCrc(const char* data, int size);

// Appends the CRC, low byte first, as it travels on the wire.
inline QByteArray WithCrc(QByteArray frame)
{
    const std::uint16_t crc = ModbusCrc(frame.constData(), int(frame.size()));
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

inline bool CrcMatches(const QByteArray& frame)
{
    if (frame.size() < 4)
        return false;
    const std::uint16_t crc = ModbusCrc(frame.constData(), int(frame.size() - 2));
    return std::uint8_t(frame[frame.size() - 2]) == (crc & 0xFF) &&
           std::uint8_t(frame[frame.size() - 1]) == (crc >> 8);
}

}  // namespace sim
