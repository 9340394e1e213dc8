// The firmware the loader's image store offers for a device kind: the
// version shown beside the device's own, the version written into the header
// of configuration files, and the serial window of the update offer.
#pragma once

#include "device/device_info.h"
#include "model/device_catalogue.h"

#include <optional>

namespace pravik {

// Loads the kind's image into the loader (replacing whatever it held) and
// returns its program information; nothing when the store has no valid
// image for the kind (kinds 2 and 3 have none). Safe to call from several
// threads: the look-ups take turns.
std::optional<OfferedFirmware> LookUpOfferedFirmware(DeviceKind kind);

}  // namespace pravik
