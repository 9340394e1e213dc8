#include "device/transport.h"

#include "device/modbus_tcp_transport.h"
#include "device/port_name.h"
#include "device/rfc2217_transport.h"
#include "device/rtu_stream_transport.h"
#include "device/serial_transport.h"

#include <pravik/com_port_path.h>

#include <QDataStream>

#include <optional>

namespace pravik::modbus {

namespace {

// The name without the "\\.\" that may lead it.
std::string WithoutPrefix(const std::string& name)
{
    return name.rfind("\\\\.\\", 0) == 0 ? name.substr(4) : name;
}

// The network port a name stands for: a URL, or a COMn whose entry in the
// ports folder is a file. *text gets what names it (the URL, or the file's
// first line when that is no URL); false for a local port.
bool NetworkPort(const std::string& name, const std::optional<PortName>& parsed, std::optional<PortUrl>* url,
                 std::string* text)
{
    if (LooksLikeUrl(name)) {
        *text = name;
        *url = parsed ? parsed->url() : std::nullopt;
        return true;
    }
    const std::optional<int> n = parsed ? parsed->comNumber() : std::nullopt;
    const std::optional<std::string> line = n ? ComPortFileLine(*n) : std::nullopt;
    if (!line)
        return false;
    *text = *line;
    *url = ParsePortUrl(*line);
    return true;
}

std::unique_ptr<Transport> StreamTransportOf(const PortUrl& url, const std::string& traceName)
{
    switch (url.kind) {
    case PortKind::Tcp:
        return std::make_unique<RtuStreamTransport>(url, traceName);
    case PortKind::Rfc2217:
        return std::make_unique<Rfc2217Transport>(url, traceName);
    case PortKind::ModbusTcp:
        return std::make_unique<ModbusTcpTransport>(url, traceName);
    }
    return nullptr;
}

}  // namespace

QByteArray PduBytes(const QModbusPdu& pdu)
{
    QByteArray frame;
    QDataStream stream(&frame, QIODevice::WriteOnly);
    stream << pdu;
    return frame;
}

std::unique_ptr<Transport> OpenTransport(const std::string& portName, PortFailure* failure)
{
    const std::string name = WithoutPrefix(portName);
    const std::optional<PortName> parsed = PortName::parse(name);
    // 0: no COMn.
    const int number = parsed ? parsed->comNumber().value_or(0) : 0;
    std::optional<PortUrl> url;
    std::string urlText;
    if (NetworkPort(name, parsed, &url, &urlText)) {
        failure->path = urlText;
        failure->network = true;
        if (!url) {
            failure->reason =
                "not a port URL (tcp://HOST:PORT, rfc2217://HOST:PORT or modbus-tcp://HOST[:PORT])";
            return nullptr;
        }
        // The trace names the port as the messages do: a COMn of the run's
        // own folder by its URL.
        return StreamTransportOf(*url, number ? PortUrlName(number).value_or(name) : name);
    }
    // "COM3" -> the device of COM3; a path is taken as it is.
    std::string path;
    if (number)
        path = ComPortPath(number);
    else if (parsed && parsed->form() == PortName::Form::Path)
        path = parsed->text();
    if (path.empty()) {
        failure->reason = "no such port";
        return nullptr;
    }
    return OpenSerialTransport(path, name, failure);
}

}  // namespace pravik::modbus
