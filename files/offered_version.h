// The version of the firmware image the program offers for a device kind.
// A saved register file is marked with it, and a loaded one is compared
// against it to tell a file from newer firmware.
#pragma once

#include "model/device_catalogue.h"
#include "model/firmware_features.h"

namespace pravik {

// Version word and build of the firmware the image store holds for kind;
// 0 and 0 while the program carries no firmware images.
FirmwareVersion OfferedFirmwareVersion(DeviceKind kind);

}  // namespace pravik
