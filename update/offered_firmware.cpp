#include "update/offered_firmware.h"

#include "update/update_rules.h"

#include "loader/include/fwlink.h"

#include <mutex>

namespace pravik {

std::optional<OfferedFirmware> LookUpOfferedFirmware(DeviceKind kind)
{
    // The loader holds one image for the whole process; benches on threads
    // of their own look up one after another.
    static std::mutex loaderImage;
    const std::lock_guard lock(loaderImage);
    if (Fwl_Load(FWL_SOURCE_STORE, ImageIdentifier(kind).toLatin1().constData(), nullptr) != 0)
        return std::nullopt;
    FwlProgInfo info{};
    if (Fwl_GetProgInfo(&info) != 0)
        return std::nullopt;
    return OfferedFirmware{info.major, info.minor, info.build, info.serialFrom, info.serialTo};
}

}  // namespace pravik
