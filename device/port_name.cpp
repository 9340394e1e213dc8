/*
 * Turns a port's text into a PortName by trying three forms in order: a COM number, an absolute
 * device path, then a URL that ParsePortUrl accepts. It also keeps a table, shared across threads
 * behind one mutex, from port numbers to the URLs they were named by; PortLabel reads it and falls
 * back to "COMn" for an unnamed number.
 */
#include "device/port_name.h"

#include <cctype>
#include <map>
#include <mutex>

namespace pravik {

namespace {

// Guards every read and write of the map that Names returns.
std::mutex namesMutex;
std::map<int, std::string>& Names()
{
    static std::map<int, std::string> names;
    return names;
}

// The number of "COM7" (any case, one to three digits); none for any other
// text.
std::optional<int> ComNumber(std::string_view text)
{
    // "COM" and one to three digits make 4 to 6 characters: "com12" is 5 long and yields 12.
    if (text.size() < 4 || text.size() > 6)
        return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != "COM"[i])
            return std::nullopt;
    int n = 0;
    for (const char c : text.substr(3)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = 10 * n + (c - '0');
    }
    // "COM0" and "COM000" give 0 and are refused, while leading zeros pass, so "COM007" yields 7.
    return n >= 1 ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

std::optional<PortName> PortName::parse(std::string_view text)
{
    // A number above LastComNumber makes com() return none, and parse then returns none without
    // trying the path or URL forms.
    if (const std::optional<int> n = ComNumber(text))
        return com(*n);
    if (!text.empty() && text.front() == '/') {
        // Opened as it is: the open says it when it is no device. A name
        // with a NUL in it would open another file than it says.
        if (text.find('\0') != std::string_view::npos)
            return std::nullopt;
        return PortName(Form::Path, std::string(text));
    }
    if (std::optional<PortUrl> url = ParsePortUrl(text)) {
        PortName name(Form::Url, std::string(text));
        name.m_url = std::move(url);
        return name;
    }
    return std::nullopt;
}

std::optional<PortName> PortName::parse(const QString& text)
{
    const std::string bytes = text.toStdString();
    return parse(std::string_view(bytes));
}

std::optional<PortName> PortName::com(int n)
{
    if (n < 1 || n > LastComNumber)
        return std::nullopt;
    PortName name(Form::Com, "COM" + std::to_string(n));
    name.m_number = n;
    return name;
}

std::optional<int> PortName::comNumber() const
{
    return m_form == Form::Com ? std::optional<int>(m_number) : std::nullopt;
}

QString PortNameRefusal(const QString& text)
{
    return QStringLiteral("\"%1\" is neither COMn, a device path nor tcp://HOST:PORT, "
                          "rfc2217://HOST:PORT or modbus-tcp://HOST[:PORT]")
        .arg(text);
}

void NamePortByUrl(int port, const std::string& url)
{
    const std::lock_guard<std::mutex> lock(namesMutex);
    // A later call for the same port replaces its earlier URL.
    Names()[port] = url;
}

std::optional<std::string> PortUrlName(int port)
{
    const std::lock_guard<std::mutex> lock(namesMutex);
    const auto named = Names().find(port);
    return named == Names().end() ? std::nullopt : std::optional<std::string>(named->second);
}

QString PortLabel(int port)
{
    if (const std::optional<std::string> url = PortUrlName(port))
        return QString::fromStdString(*url);
    return QStringLiteral("COM%1").arg(port);
}

}  // namespace pravik
