// What the main window does for a configuration-file load beyond what every
// device task shows through the operator (kind list, channel count, device
// page, device language list, the editor's pending edits). The main window
// fills these in, tests record them; every call has a default that does
// nothing.
#pragma once

#include "model/config_image.h"
#include "model/register_map.h"

namespace pravik {

class ConfigurationFileView : public ConfigurationReadHook {
  public:
    // Brings the per-channel check boxes and source lists in line with the
    // channel count and the channels' input types.
    virtual void RefreshChannelBoxes() {}
    // Repaints the main window at once (the task keeps the thread busy).
    virtual void repaintWindow() {}
    // Shows the device-wide settings of the image: recorded and averaged
    // channels, recording mode, trigger, period, backlight, device language,
    // brightness and contrast.
    virtual void showDeviceSettings(const ConfigImage& /*image*/) {}
    // Shows the current channel in the editor when the editor works on a
    // single channel, then records the editor's state for change detection.
    virtual void showChannelAndSnapshot() {}

    // After a decode from a file (see ConfigurationReadHook).
    void outputTimesRead(bool /*fourDigits*/) override {}
    void configurationRead() override {}
};

}  // namespace pravik
