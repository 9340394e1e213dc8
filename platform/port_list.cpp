#include <pravik/com_port_path.h>
#include <pravik/port_list.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace pravik {

PortPresence ProbePort(int n)
{
    const std::string path = ComPortPath(n);
    if (path.empty())
        return PortPresence::Absent;
    // A network port is listed without reaching out: nothing is sent
    // anywhere until a task uses it.
    if (ComPortFileLine(n))
        return PortPresence::Present;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return PortPresence::Present;
    }
    // A missing node, or a node without hardware behind it (a serial driver
    // answers EIO for a UART that is not fitted), is no port.
    switch (errno) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case EIO:
    case ENOTDIR:
        return PortPresence::Absent;
    default:
        return PortPresence::Present;
    }
}

void FillPortList(PortList& list, const PortProbe& probe)
{
    list.items.clear();
    list.devices.clear();
    for (int n = 1; n <= 64; ++n) {
        if (probe(n) == PortPresence::Absent)
            continue;
        list.items.push_back("COM" + std::to_string(n));
        list.devices.push_back(ComPortTarget(n));
    }
    if (list.items.empty()) {
        list.items.emplace_back("[none]");
        list.devices.emplace_back();
    }
    list.selected = 0;
}

bool SelectPort(PortList& list, int n)
{
    const std::string wanted = "COM" + std::to_string(n);
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        if (list.items[i] == wanted) {
            list.selected = int(i);
            return true;
        }
    }
    return false;
}

int SelectedPort(const PortList& list)
{
    if (list.selected < 0 || std::size_t(list.selected) >= list.items.size())
        return -1;
    std::string rest;
    const std::string& text = list.items[std::size_t(list.selected)];
    for (std::size_t i = 0; i < text.size();) {
        if (i + 3 <= text.size() && std::toupper(static_cast<unsigned char>(text[i])) == 'C' &&
            std::toupper(static_cast<unsigned char>(text[i + 1])) == 'O' &&
            std::toupper(static_cast<unsigned char>(text[i + 2])) == 'M') {
            i += 3;
            continue;
        }
        rest += text[i++];
    }
    // The whole rest must be a decimal integer that fits.
    if (rest.empty())
        return -1;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(rest.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX ||
        std::isspace(static_cast<unsigned char>(rest[0])))
        return -1;
    return int(value);
}

}  // namespace pravik
