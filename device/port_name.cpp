#include "device/port_name.h"

#include <map>
#include <mutex>

namespace pravik {

namespace {

std::mutex namesMutex;
std::map<int, std::string>& Names()
{
    static std::map<int, std::string> names;
    return names;
}

}  // namespace

void NamePortByUrl(int port, const std::string& url)
{
    const std::lock_guard<std::mutex> lock(namesMutex);
    Names()[port] = url;
}

std::optional<std::string> PortUrlName(int port)
{
    const std::lock_guard<std::mutex> lock(namesMutex);
    const auto named = Names().find(port);
    return named == Names().end() ? std::nullopt : std::optional<std::string>(named->second);
}

QString PortName(int port)
{
    if (const std::optional<std::string> url = PortUrlName(port))
        return QString::fromStdString(*url);
    return QStringLiteral("COM%1").arg(port);
}

}  // namespace pravik
