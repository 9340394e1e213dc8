#include "update/offered_firmware.h"

#include <fwlink.h>

#include <cstdio>

namespace pravik {

std::optional<OfferedFirmware> LookUpOfferedFirmware(DeviceKind kind)
{
    // The image identifier is the kind's device code in four hexadecimal digits.
    char identifier[8];
    std::snprintf(identifier, sizeof identifier, "%04X", unsigned{DeviceCodeOf(kind)});
    if (Fwl_Load(FWL_SOURCE_STORE, identifier, nullptr) != 0)
        return std::nullopt;
    FwlProgInfo info{};
    if (Fwl_GetProgInfo(&info) != 0)
        return std::nullopt;
    return OfferedFirmware{info.major, info.minor, info.build, info.serialFrom, info.serialTo};
}

}  // namespace pravik
