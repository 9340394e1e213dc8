// The line speeds the devices and the program offer, in bit/s.
#pragma once

#include <algorithm>
#include <array>
#include <string>

namespace pravik {

// Slowest first: the interface page lists them in this order, and its
// settings keep the index into this list.
inline constexpr std::array<int, 8> LineSpeeds{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

inline bool IsLineSpeed(int speed)
{
    return std::find(LineSpeeds.begin(), LineSpeeds.end(), speed) != LineSpeeds.end();
}

// "1200, 2400, ..., 115200", for the messages that name them all.
inline std::string LineSpeedList()
{
    std::string list;
    for (const int speed : LineSpeeds)
        list += (list.empty() ? "" : ", ") + std::to_string(speed);
    return list;
}

}  // namespace pravik
