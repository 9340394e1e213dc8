// How the channel editor arranges its fields for the input of the channel it
// shows: which fields exist, their masks, start texts and labels, the decimal
// point and the unit. The editor is first brought to a common state, which
// the member defaults below describe, and then adjusted by the input category
// of the selected type, or on the two five-channel kinds by the channel's
// position in their fixed layout.
//
// Labels are message identifiers (shown translated); masks use the notation
// of value_scaling.h; texts are Latin-1.
#pragma once

#include "model/device_catalogue.h"
#include "model/value_scaling.h"

#include <span>
#include <string_view>

namespace pravik {

inline constexpr std::string_view LabelUpperExtension = "Upper extension:";
inline constexpr std::string_view LabelLowerExtension = "Lower extension:";
inline constexpr std::string_view LabelBias = "Bias:";
inline constexpr std::string_view LabelHiValue = "Hi value:";
inline constexpr std::string_view LabelLoValue = "Lo value:";
inline constexpr std::string_view LabelHiGraph = "Hi graph:";
inline constexpr std::string_view LabelLoGraph = "Lo graph:";

// ExtHigh or ExtLowBias with its label.
struct ExtensionSetup {
    bool visible = true;  // the field and its label
    std::string_view mask = MaskHundredths;
    std::string_view text = "000";
    std::string_view label;
    // Takes the decimal point's mask like the range fields (kind 2 channels
    // 3 and 4); mask above is then the one of the setup's decimal point.
    bool followsDecimalPoint = false;
};

struct InputSetup {
    bool optionsEnabled = true;  // grpInputOptions
    bool typeEnabled = true;     // TypWejscia
    // The type list of a fixed-layout position, and the index selected in
    // it; an empty list keeps the kind's list and -1 keeps the selection.
    std::span<const std::string_view> typeList{};
    int typeIndex = -1;
    int decimalPoint = 1;  // Przecinek index
    bool decimalPointEnabled = true;
    bool unitVisible = true;  // Jednostka, given the text below
    bool unitEnabled = true;
    std::string_view unitText{};
    bool temperatureUnitVisible = false;  // cbJednostka, always set to degrees C
    bool rtdConnectionVisible = false;    // cbPodlaczenieRTD and its label, always set to 3-wire
    ExtensionSetup extHigh{.label = LabelUpperExtension};
    ExtensionSetup extLowBias{.label = LabelLowerExtension};
    int trigger = -1;  // Zezwolenie: -1 keeps the selection
    bool triggerEnabled = true;
    bool modeEnabled = true;  // SposobKonf
    int channelCount = 8;
    std::string_view highLabel = LabelHiValue;  // lblKanalHigh
    std::string_view lowLabel = LabelLoValue;   // lblKanalLow
    BiasTarget biasTarget = BiasTarget::ExtLowBias;
};

// The common state adjusted for the category. The fixed-layout category of
// kinds 2 and 3 gives the setup of the channel position (1 to 5, others
// counted as the nearest); on a kind without a fixed layout it gives the
// common state.
InputSetup SetupInputCategory(DeviceKind kind, InputCat category, int position);

// The setup of a position of the fixed layout of kind 2 or 3.
InputSetup SetupFixedChannel(DeviceKind kind, int position);

// The labels of the range and extension fields as a language change sets
// them, from the kind, the editor's channel and the selected input type.
// extHigh is empty where it keeps its text.
struct FieldLabels {
    std::string_view high;
    std::string_view low;
    std::string_view extLowBias;
    std::string_view extHigh;
};
FieldLabels KindDependentLabels(DeviceKind kind, int channel, int typeIndex);

}  // namespace pravik
