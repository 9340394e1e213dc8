// The lines of the traffic trace, written by the program's register link and
// by the firmware loader into one file:
//
//   <time>\t<direction>\t<port>\t<bytes>\t<what they are>
//
// time: the monotonic clock in microseconds; direction: "tx" for a frame the
// computer sent, "rx" for one it received; port: "COM3"; bytes: the frame in
// hexadecimal, two digits a byte, separated by blanks, "-" when there are
// none (a time-out); then the frame decoded. Tabs separate the fields so
// that a script can cut them apart.
//
// Each line goes out in one write on a descriptor opened for appending, so
// lines of the program and of the loader never mix.
//
// Header-only and free of Qt: the firmware loader includes it too.
#pragma once

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace pravik::trace {

// The environment variable through which the program hands its trace file
// (an open descriptor number) to the firmware loader it has loaded.
inline constexpr const char* FdVariable = "FWLINK_TRACE_FD";

inline std::uint64_t MonotonicMicroseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1000000u + std::uint64_t(now.tv_nsec) / 1000u;
}

inline std::string Hex(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0)
        return "-";
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 3);
    for (std::size_t i = 0; i < size; ++i) {
        if (i)
            text += ' ';
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 0x0F];
    }
    return text;
}

inline std::string Line(std::uint64_t microseconds, const char* direction, const std::string& port,
                        const std::uint8_t* bytes, std::size_t size, const std::string& decoded)
{
    return std::to_string(microseconds) + '\t' + direction + '\t' + port + '\t' + Hex(bytes, size) + '\t' +
           decoded + '\n';
}

// Writes the line in one call when the system lets it (it does for a
// regular file or a pipe with a line this short); false when it failed.
inline bool WriteLine(int fd, const std::string& line)
{
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// The descriptor the environment names, when it is open for writing; -1
// otherwise (unset, not a number, closed, read-only).
inline int FdFromEnvironment()
{
    const char* text = std::getenv(FdVariable);
    if (!text || !*text)
        return -1;
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 65535)
        return -1;
    const int flags = ::fcntl(int(fd), F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
        return -1;
    return int(fd);
}

}  // namespace pravik::trace
