// The catalogue of the 22 device kinds: what each kind is, which inputs it
// measures, how many channels and outputs it has, and the code that
// identifies it. Every other piece of the program asks these functions
// instead of testing kind numbers itself.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pravik {

// Index of a device kind: its position in the device list, 0 to 21.
using DeviceKind = std::uint8_t;
inline constexpr int KindCount = 22;

// Identification byte plus 0x100 (older firmware) or 0x200.
using DeviceCode = std::uint16_t;

enum class Role : std::uint8_t { Logger, Indicator };

// Which input-type list a kind offers. The two five-channel kinds have their
// inputs fixed by channel position instead.
enum class InputList : std::uint8_t {
    Current,
    Rtd,
    FixedLayoutA,  // kind 2: 2 RTD + 2 voltage + supply voltage
    FixedLayoutB,  // kind 3: 4 current + supply voltage
    Voltage,
    MillivoltTc,
    CurrentVoltage,
    MillivoltRtdTc,
};

// What an input type means for editing and transfer (see InputCategory()).
enum InputCat : std::uint8_t {
    CatFixedLayout = 0,
    CatInactive = 1,
    CatCurrent = 2,
    CatRtd = 3,
    CatVoltage = 4,
    CatMillivolt = 5,
    CatThermocouple = 6,
    CatRtdWithUnit = 7,
};

struct KindRow {
    Role role;
    std::string_view inputsText;  // the device list entry after the role word; <B></B> marks bold
    std::uint8_t channels;        // 8, or 5 for the fixed layouts
    InputList inputs;
    std::uint8_t outputs;  // 0 or 2
    DeviceCode code;
};

// The entry of an input-type list that means "channel not measured". It is a
// message identifier (shown translated); every other entry is a fixed text.
inline constexpr std::string_view InactiveEntry = "inact.";

struct InputListInfo {
    std::span<const std::string_view> entries;  // index 0 first
    std::string_view summary;                   // shown beside the type selector, never translated
};

// A channel position of a fixed-layout kind: its type list and, where the
// position fixes the input, the index that is always selected (-1 = free).
struct FixedPosition {
    std::span<const std::string_view> entries;
    int fixedIndex;
};

// The row of a kind. A kind above 21 gets the row of kind 0.
const KindRow& KindInfo(DeviceKind kind);
const InputListInfo& InputListOf(DeviceKind kind);
// Position 1 to 5 of kind 2 or 3; positions beyond 5 count as 5. Any other
// kind gives its own list, nothing fixed.
FixedPosition FixedLayoutPosition(DeviceKind kind, int position);

bool HasCurrentInputs(DeviceKind kind);
bool HasVoltageInputs(DeviceKind kind);
bool IsRtdKind(DeviceKind kind);
bool IsMillivoltTcKind(DeviceKind kind);
bool IsMillivoltRtdTcKind(DeviceKind kind);
bool HasOutputs(DeviceKind kind);
bool IsLogger(DeviceKind kind);
// Kinds 2 and 3, whose channel inputs are fixed by position.
bool IsFixedLayoutKind(DeviceKind kind);

// type is the index in the kind's input-type list; 0 or less is inactive.
// A kind above 21 gives CatFixedLayout.
InputCat InputCategory(DeviceKind kind, int type);

DeviceCode DeviceCodeOf(DeviceKind kind);
// The kind with that code; a code no kind has gives kind 0.
DeviceKind KindFromDeviceCode(DeviceCode code);
// Only the low 8 bits of the argument count.
bool IsValidIdentificationByte(unsigned byte);

}  // namespace pravik
