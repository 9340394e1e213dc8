// The limits the channel editor applies while the user types: after every
// change of a limited field, a value beyond its limit is replaced at once by
// the limit's text, so such a value never reaches the image by typing.
#pragma once

#include "model/device_catalogue.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace pravik {

enum class LimitedField : std::uint8_t {
    Range,  // KanalLow, KanalHigh, Threshold1, Hysteresis1, Threshold2, Hysteresis2
    ExtHigh,
    ExtLowBias,
};

// What decides a field's limit: the selected kind, the input category of the
// selected input type and the editor's current channel (1 to 10).
struct LimitContext {
    DeviceKind kind;
    InputCat category;
    int channel;
};

// The text that replaces the field's text, or nothing when the text is within
// the limit (or the field has none in this context). A text that is not a
// number counts as the limit's default, which lies beyond the upper limit, so
// an emptied range field becomes "+9999".
std::optional<std::string_view> LimitReplacement(LimitedField field, const LimitContext& context,
                                                 std::string_view text);

// The numbers the editor holds a field's text within in a context: the upper
// limit, and the lower one where the field has it (else the field's digits
// decide). Nothing when the field has no limit there.
struct EditorLimit {
    long long upper;
    std::optional<long long> lower;
};
std::optional<EditorLimit> EditorLimitOf(LimitedField field, const LimitContext& context);

}  // namespace pravik
