// Channel values as the editor shows and reads them.
//
// A value with d decimals is kept as the shown number without its decimal
// comma (100,0 with one decimal is 1000), signed 16-bit. The edit fields show
// such numbers through masks in the notation "#000,0;0;_": '#' a digit, sign
// or blank, '0' a required digit, ',' a fixed comma that is not part of the
// field's text, ";0;" literals not kept in the text, '_' the character shown
// for an empty position. A field's text is its characters without the
// literals: "+1000" for the shown +100,0.
//
// Every function here takes any 16-bit value or text without complaint; a
// value beyond what a field's digits can hold is shown as the nearest value
// the field can hold.
#pragma once

#include "model/device_catalogue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pravik {

// How a value is written into a field: with or without a sign, and with at
// least that many digits, zero-filled after the sign.
enum class ValueFormat : std::uint8_t {
    Signed2,    // +05, -05: RTD bias in tenths
    Signed3,    // +012: sensor bias
    Signed4,    // +1000, -0050: display range, thresholds, hystereses
    Unsigned3,  // 012: range extensions; output times of older firmware
    Unsigned4,  // 0042: output times
};

// The text of a value in a format; values the format's digits cannot hold
// are written as the nearest one they can (-32768 as Signed4 gives -9999, a
// negative value as Unsigned3 gives 000).
std::string ValueText(int value, ValueFormat format);

// A text read as a whole decimal number with an optional leading sign and
// nothing else; nothing when it is not one. Very long numbers saturate far
// beyond any field's range instead of overflowing.
std::optional<long long> ReadNumber(std::string_view text);

// The number a field stores: the text read as a number, 0 when it is not
// one, kept within the signed 16-bit range.
std::int16_t FieldNumber(std::string_view text);

// Masks of the channel fields.
inline constexpr std::string_view MaskHundredths = "0,00;0;_";    // extensions of current and voltage inputs
inline constexpr std::string_view MaskTenths = "00,0;0;_";        // extensions of millivolt inputs
inline constexpr std::string_view MaskBiasTenths2 = "#0,0;0;_";   // RTD bias
inline constexpr std::string_view MaskBiasWhole = "#000;0;_";     // thermocouple bias
inline constexpr std::string_view MaskBiasTenths3 = "#00,0;0;_";  // RTD bias of kinds 19 and 21
inline constexpr std::string_view MaskOutputTime4 = "0000;0;_";
inline constexpr std::string_view MaskOutputTime3 = "000;0;_";

// The mask of the range fields (and of the two extension fields of kind 2
// channels 3 and 4) for a decimal point index 0 to 3 ("0", "0,0", "0,00",
// "0,000"), and the field length. An index other than 1, 2 or 3 gives the
// mask of 0; the length is 5 below index 1, else 6.
struct DecimalPointMask {
    std::string_view mask;
    int maxLength;
};
DecimalPointMask MaskForDecimalPoint(int index);

// Unit texts the editor fixes for some inputs (Latin-1: the degree sign is
// the byte 0xB0).
inline constexpr std::string_view DegreesCelsius = "\xB0"
                                                   "C";
inline constexpr std::string_view Volts = "V";

// Brightness and contrast in percent: kept within 0 to 100 and rounded down
// to a multiple of 5 (73 gives 70).
int RoundedPercent(int value);

// Which channel field the ExtLowBias field edits on a kind for an input
// category: the sensor bias on the millivolt kinds for every category but
// the millivolt one (the inactive one included), else the lower extension
// (which also holds the bias of RTD inputs and the Lo value of the voltage
// channels of kind 2).
enum class BiasTarget : std::uint8_t { ExtLowBias, SensorBias };
BiasTarget ExtLowBiasTarget(DeviceKind kind, InputCat category);

}  // namespace pravik
