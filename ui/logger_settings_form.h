// The device-wide settings (`LoggerSettings`) as the pages show them:
// recorded and averaged channels, write mode, trigger and period on
// `UstawieniaRej`; backlight, brightness, contrast and device language on
// `OpcjeInter`; the two outputs and the channels' alarm sources on
// `KonfWyj`.
#pragma once

#include "model/config_image.h"

namespace pravik {

class KonfWyjPage;
class OpcjeInterPage;
class UstawieniaRejPage;

struct DeviceSettingsPages {
    UstawieniaRejPage& recording;
    OpcjeInterPage& options;
    KonfWyjPage& outputs;
};

// Shows the image's settings. A value a list cannot show (read from a
// device or a file) leaves that list without a selection; a number beyond a
// field's range is shown at the range's end.
void ShowLoggerSettings(const ConfigImage& image, const DeviceSettingsPages& pages);

// Stores the pages into the image. A list without a selection keeps the
// value the image holds.
void CollectLoggerSettings(ConfigImage& image, const DeviceSettingsPages& pages);

// The output time fields take 4 digits, or 3 for firmware before 3.34.
void SetOutputTimeDigits(const KonfWyjPage& outputs, int digits);

}  // namespace pravik
