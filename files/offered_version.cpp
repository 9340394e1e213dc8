#include "files/offered_version.h"

namespace pravik {

FirmwareVersion OfferedFirmwareVersion(DeviceKind /*kind*/)
{
    return {};
}

}  // namespace pravik
