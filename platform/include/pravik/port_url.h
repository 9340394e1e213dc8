// Network ports: a serial line reached across the network, named by a URL.
//
//   tcp://HOST:PORT          Modbus RTU frames over a raw TCP stream (a device
//                            server in raw mode); the line speed is the server's
//   rfc2217://HOST:PORT      a telnet stream with the serial-port control option,
//                            so the far line's speed and framing are set from here
//   modbus-tcp://HOST[:PORT] Modbus TCP to a gateway (port 502 when not given)
//
// HOST is a name, an IPv4 address or an IPv6 address in brackets. Nothing
// else is accepted (no user, path or query): a URL that is not exactly one
// of these names no port.
//
// Header-only and free of Qt: the firmware loader includes it too.
#pragma once

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace pravik {

enum class PortKind { Tcp, Rfc2217, ModbusTcp };

struct PortUrl {
    PortKind kind = PortKind::Tcp;
    std::string host;  // without the brackets of an IPv6 address
    int port = 0;
    std::string text;  // the URL as written, for messages
};

// The scheme of a kind, as the user writes it.
inline const char* PortKindScheme(PortKind kind)
{
    switch (kind) {
    case PortKind::Tcp:
        return "tcp";
    case PortKind::Rfc2217:
        return "rfc2217";
    case PortKind::ModbusTcp:
        return "modbus-tcp";
    }
    return "";
}

// Whether the text starts like a port URL (a scheme and "://"), so that a
// caller can tell a URL it must refuse from a COMn it must parse.
inline bool LooksLikeUrl(std::string_view text)
{
    return text.find("://") != std::string_view::npos;
}

inline std::optional<PortUrl> ParsePortUrl(std::string_view text)
{
    constexpr std::size_t maxLength = 300;
    if (text.size() > maxLength)
        return std::nullopt;
    PortUrl url;
    url.text = std::string(text);
    const std::size_t sep = text.find("://");
    if (sep == std::string_view::npos)
        return std::nullopt;
    std::string scheme(text.substr(0, sep));
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "tcp")
        url.kind = PortKind::Tcp;
    else if (scheme == "rfc2217")
        url.kind = PortKind::Rfc2217;
    else if (scheme == "modbus-tcp")
        url.kind = PortKind::ModbusTcp;
    else
        return std::nullopt;
    std::string_view rest = text.substr(sep + 3);
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    std::string_view portText;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        url.host = std::string(rest.substr(1, close - 1));
        for (char c : url.host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return std::nullopt;
        rest.remove_prefix(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return std::nullopt;
            portText = rest.substr(1);
            if (portText.empty())
                return std::nullopt;
        }
    } else {
        const std::size_t colon = rest.find(':');
        url.host = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = rest.substr(colon + 1);
            if (portText.empty())
                return std::nullopt;
        }
        for (char c : url.host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
                return std::nullopt;
    }
    if (url.host.empty() || url.host.size() > 253)
        return std::nullopt;
    if (portText.empty()) {
        if (url.kind != PortKind::ModbusTcp)
            return std::nullopt;
        url.port = 502;
        return url;
    }
    if (portText.size() > 5)
        return std::nullopt;
    int port = 0;
    for (char c : portText) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    url.port = port;
    return url;
}

}  // namespace pravik
