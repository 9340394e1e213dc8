// The configuration in the image and the device kinds, as readable text.
#pragma once

#include "model/config_image.h"

#include <QString>

namespace pravik::cli {

// "Data Logger  mV,RTD,TC + 2·ER": the role word and the kind's inputs.
QString KindText(DeviceKind kind);

// Every setting the register map moves for the image's kind, channel count
// and features, one per line, grouped by device, outputs and channels.
QString ConfigurationText(const ConfigImage& image);

}  // namespace pravik::cli
