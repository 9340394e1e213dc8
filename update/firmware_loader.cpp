#include "update/firmware_loader.h"

#include "device/port_name.h"
#include "loader/include/fwlink.h"
#include "loader/include/fwlink_ports.h"

#include <optional>
#include <string>

namespace pravik {

int FwlinkLoader::load(const QString& imageIdentifier)
{
    return Fwl_Load(FWL_SOURCE_STORE, imageIdentifier.toLatin1().constData(), nullptr);
}

int FwlinkLoader::connect(int port, std::uint8_t speedChoice)
{
    if (port < 0 || port > 255)
        return FWL_PORT_OPEN_FAILED;
    // A port the run knows by its device path or URL is opened by that name;
    // any other number is COM<port> of the ports folder.
    const std::optional<std::string> name = PortUrlName(port);
    Fwl_NamePort(static_cast<std::uint8_t>(port), name ? name->c_str() : nullptr);
    return Fwl_Connect(static_cast<std::uint8_t>(port), speedChoice);
}

int FwlinkLoader::updatePage(int page)
{
    if (page < 0 || page > 0xFFFF)
        return FWL_PAGE_RANGE;
    return Fwl_UpdatePage(static_cast<std::uint16_t>(page));
}

void FwlinkLoader::close()
{
    Fwl_Close();
}

}  // namespace pravik
