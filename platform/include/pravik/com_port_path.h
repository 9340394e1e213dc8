// Maps a port number n (the COMn the user picks) to a Unix device path.
//
// A symbolic link named COMn in the ports folder wins, so a user can point
// COM3 at /dev/serial/by-id/... and the virtual device can publish itself as
// any COMn. The folder is $PRAVIK_PORTS_DIR, else Pravik/ports in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config), the folder the
// settings live in too. Links in ~/.config/pravik/ports, where earlier
// versions kept them, are still found. Without a link the fixed rule
// applies: COM1-16 are /dev/ttyS0-15, COM17-48 /dev/ttyUSB0-31 and COM49-64
// /dev/ttyACM0-15.
//
// A regular file named COMn in the ports folder stands for a network port:
// its first line is the URL (see port_url.h). A symbolic link keeps meaning
// a local device, whatever it points at.
//
// Header-only and free of Qt: the firmware loader includes it too.
#pragma once

#include <pravik/port_url.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace pravik {

inline std::string PortsDir()
{
    if (const char* dir = std::getenv("PRAVIK_PORTS_DIR"); dir && *dir)
        return dir;
    // A relative XDG_CONFIG_HOME is to be ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/Pravik/ports";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/Pravik/ports";
}

// The folder earlier versions kept the links in; empty when the user named
// a folder of their own.
inline std::string OldPortsDir()
{
    if (const char* dir = std::getenv("PRAVIK_PORTS_DIR"); dir && *dir)
        return {};
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/pravik/ports";
}

// Path of the link COMn in the ports folder, whether it exists or not.
inline std::string PortLinkPath(int n)
{
    return PortsDir() + "/COM" + std::to_string(n);
}

// The device the fixed rule gives COMn, or empty for numbers outside it.
inline std::string FixedPortDevice(int n)
{
    if (n >= 1 && n <= 16)
        return "/dev/ttyS" + std::to_string(n - 1);
    if (n >= 17 && n <= 48)
        return "/dev/ttyUSB" + std::to_string(n - 17);
    if (n >= 49 && n <= 64)
        return "/dev/ttyACM" + std::to_string(n - 49);
    return {};
}

// The path to open for COMn: the link in the ports folder when there is one
// (even a dangling one, so the failure names what the user set up), then the
// one in the old folder, else the fixed device. Empty when COMn names nothing.
inline std::string ComPortPath(int n)
{
    struct stat st {};
    std::string link = PortLinkPath(n);
    if (n >= 0 && ::lstat(link.c_str(), &st) == 0)
        return link;
    if (const std::string old = OldPortsDir(); n >= 0 && !old.empty()) {
        link = old + "/COM" + std::to_string(n);
        if (::lstat(link.c_str(), &st) == 0)
            return link;
    }
    return FixedPortDevice(n);
}

// The first line of the ports-folder entry COMn when that entry is a regular
// file (at most 512 bytes, without the line end and trailing blanks);
// nothing for a link, a device or a missing entry.
inline std::optional<std::string> ComPortFileLine(int n)
{
    const std::string path = ComPortPath(n);
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Not followed, and never waited on: the entry may change under us.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    std::string line;
    char buffer[512];
    const ssize_t got = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd, buffer, sizeof buffer) : -1;
    ::close(fd);
    if (got > 0)
        line.assign(buffer, std::size_t(got));
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

// The network port COMn names: its entry is a regular file whose first line
// is a port URL.
inline std::optional<PortUrl> ComPortUrl(int n)
{
    const std::optional<std::string> line = ComPortFileLine(n);
    return line ? ParsePortUrl(*line) : std::nullopt;
}

// The device a port resolves to, for showing beside COMn: the canonical path
// when it exists, else the path that would be opened; for a network port
// entry, the first line of its file (the URL).
inline std::string ComPortTarget(int n)
{
    if (const std::optional<std::string> line = ComPortFileLine(n))
        return *line;
    std::string path = ComPortPath(n);
    if (path.empty())
        return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

}  // namespace pravik
