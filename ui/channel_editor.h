// The channel editor on the page `KonfWe`, as far as the rest of the window
// needs it: which boxes can be ticked, a channel shown in the fields and
// stored back, and the device-wide settings gathered before a write or a
// save.
//
// This is the place the full editor grows into: change detection and the
// question before storing (SposobKonfClick, NrKanaluChange, EditorChanged,
// ConfirmApply), the per-category field set-up, masks and limits of the
// channel values (TypWejsciaChange and the decimal point). The window calls
// only the members below, under these names.
#pragma once

#include "model/config_image.h"

namespace pravik {

class KonfWePage;
class KonfWyjPage;
class OpcjeInterPage;
class UstawieniaRejPage;

class ChannelEditor {
  public:
    ChannelEditor(ConfigImage& image, KonfWePage& inputs, KonfWyjPage& outputs, UstawieniaRejPage& recording,
                  OpcjeInterPage& options);

    // The mode radio group was clicked, or the user leaves the page. For
    // now the current channel stays; the mode decides which kan boxes can
    // be ticked.
    void SposobKonfClick();
    // Another channel number in single-channel mode: the edits of the
    // current channel are stored and the new one is shown.
    void NrKanaluChange();
    // An AktKan box was clicked: the averaging boxes follow.
    void ZmianaAkt();
    // The input type changed: the fields that depend on it are set up.
    void TypWejsciaChange();

    // Stores the fields into the channels the editor stands for and the
    // other pages into the device-wide settings.
    void ApplyEditor(int target);
    // Loads slot 0 to 9 into the fields.
    void ShowChannel(int slot);
    // Brings the per-channel boxes and source lists in line with the channel
    // count and the channels' input types.
    void RefreshChannelBoxes();
    // Shows the image's device-wide settings on their pages.
    void ShowDeviceSettings();
    // After a read or a load: the current channel in the fields, the boxes,
    // the device-wide settings.
    void ConfigurationRead();
    // The output time fields after their blocks were read: 4 or 3 digits.
    void OutputTimesRead(bool fourDigits);
    // The firmware hint of the output time fields on or off.
    void showOutputTimeHints(bool shown);

    // The editor's part of selecting a kind: its input types, the reset of
    // the fields and, with outputs, of the alarm and output settings; then
    // channel 1.
    void KindSelected(DeviceKind kind);

  private:
    // One slot from the fields that show it faithfully: type, name, unit,
    // decimal point, filter, range and alarms.
    void collectChannel(int slot);
    // kan boxes by the mode: ticked in "all channels", the current one in
    // "single channel", free to tick in "selected channels".
    void applyModeToKanBoxes();
    bool measurable(int channel) const;

    ConfigImage& m_image;
    KonfWePage& m_inputs;
    KonfWyjPage& m_outputs;
    UstawieniaRejPage& m_recording;
    OpcjeInterPage& m_options;
};

}  // namespace pravik
