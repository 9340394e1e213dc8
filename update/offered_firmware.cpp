#include "update/offered_firmware.h"

#include "update/update_mode.h"

#include "loader/include/fwlink.h"

namespace pravik {

std::optional<OfferedFirmware> LookUpOfferedFirmware(DeviceKind kind)
{
    if (Fwl_Load(FWL_SOURCE_STORE, ImageIdentifier(kind).toLatin1().constData(), nullptr) != 0)
        return std::nullopt;
    FwlProgInfo info{};
    if (Fwl_GetProgInfo(&info) != 0)
        return std::nullopt;
    return OfferedFirmware{info.major, info.minor, info.build, info.serialFrom, info.serialTo};
}

}  // namespace pravik
