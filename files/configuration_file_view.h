// What the main window shows or does while a configuration file is saved or
// loaded. The file operations call these at the moments the window must
// follow; the main window fills them in, tests record them. Every call has a
// default that does nothing to the window.
#pragma once

#include "model/config_image.h"
#include "model/register_map.h"

namespace pravik {

class ConfigurationFileView : public ConfigurationReadHook {
  public:
    // Commits the pending edits of the current channel to the image, without
    // asking.
    virtual void ApplyEditor() {}
    // Makes kind the selected kind and arranges the window for it. The
    // default changes the image alone.
    virtual void SelectKind(ConfigImage& image, DeviceKind kind) { image.SelectKind(kind); }
    // The device list shows kind.
    virtual void ShowKind(DeviceKind /*kind*/) {}
    // The channel-count label shows count.
    virtual void ShowChannelCount(int /*count*/) {}
    // Empties the device information page.
    virtual void ClearDevicePage() {}
    // Brings the per-channel check boxes and source lists in line with the
    // channel count and the channels' input types.
    virtual void RefreshChannelBoxes() {}
    // The device-language selector becomes a drop-down list and is enabled.
    virtual void EnableDeviceLanguage() {}
    // Repaints the main window at once (the task keeps the thread busy).
    virtual void Repaint() {}
    // Shows the device-wide settings of the image: recorded and averaged
    // channels, recording mode, trigger, period, backlight, device language,
    // brightness and contrast.
    virtual void ShowDeviceSettings(const ConfigImage& /*image*/) {}
    // Shows the current channel in the editor when the editor works on a
    // single channel, then records the editor's state for change detection.
    virtual void ShowChannelAndSnapshot() {}

    // After a decode from a file (see ConfigurationReadHook).
    void OutputTimesRead(bool /*fourDigits*/) override {}
    void ConfigurationRead() override {}
};

}  // namespace pravik
