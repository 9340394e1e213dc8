// Configurations as TOML text: every field of the configuration under its
// field-table key, written for a person to read and edit, and read back
// through the same checks a setting typed in the channel editor meets.
//
// The layout, as written:
//
//   [device]                      optional; each of its keys optional
//   kind = 19                     the device kind (0 to 21)
//   channels = 8                  the channel count
//   features = ["outputs", ...]   the firmware features the fields follow
//   firmware = "3.40"             the firmware it came from, and its build
//   firmware_build = 977
//   serial = "1234 P 5601"        the device it was read from
//
//   [logger]                      one table per key prefix: [logger],
//   recording_period = "10 sec."  [output.1], [channel.3] ...; the keys in
//   [channel.3]                   them make the field keys exactly
//   display_low = -12.5           ("channel.3.display_low")
//   alarm1.threshold = { stored = 32000 }
//
//   [registers]                   words no field explains, register = word
//   0x0104 = 1
//
// Numbers are TOML numbers with the field's decimals (or strings as typed,
// "60 s"), choices their English entry names (or stored values), texts
// strings, channel sets arrays of channel numbers (or "1 2 5"). A value the
// configuration holds outside its field's range is written as
// { stored = N } and read back as it is, never clamped; read-only fields are
// written as comments. [registers] carries the register words of the
// configuration's register writes that no settable field covers (the input
// type of a position that fixes it, a five-channel kind's register file
// header count from before its save), so that image -> text -> image gives the same register
// writes, and a register file -> text -> register file the same bytes.
#pragma once

#include "device/register_link.h"
#include "model/config_image.h"
#include "model/field_table.h"
#include "model/firmware_features.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pravik {

// A text longer than this is refused before it is parsed; a full
// configuration is a few tens of kilobytes.
inline constexpr std::size_t MaxConfigurationTomlSize = 1024 * 1024;

// The [device] table: where the configuration came from.
struct TomlHeader {
    std::optional<DeviceKind> kind;
    std::optional<int> channels;
    std::optional<FirmwareFeatures> features;
    std::optional<FirmwareVersion> firmware;
    std::optional<std::string> serial;  // UTF-8, as the device page shows it
};

// The configuration as TOML. kind, channels and features in the header come
// from the image, firmware and serial from origin (left out where not
// given). extraRegisters are written into [registers] beside the words no
// field explains (a register file's header words).
std::string ConfigurationToml(const ConfigImage& image, const TomlHeader& origin = {},
                              std::span<const RegisterEntry> extraRegisters = {});

enum class TomlProblemKind : std::uint8_t {
    TooLarge,         // longer than MaxConfigurationTomlSize
    Syntax,           // not TOML (detail: the parser's description), duplicate keys included
    UnknownKey,       // no field has that key (nearest: the closest keys)
    NoSuchField,      // a field, but not on this kind, channel count or firmware
    ReadOnly,         // see FieldSettable
    WrongType,        // e.g. a boolean for a number (detail: what the field takes)
    NotANumber,       // or more decimals than the field has
    OutOfRange,       // detail: the allowed range
    UnknownChoice,    // detail: the choices
    TooLong,          // detail: the length
    BadCharacter,     // a character the device cannot hold
    UnknownChannel,   // a channel past the channel count
    OtherKind,        // the header names another kind (value: its number)
    BadHeader,        // a [device] key missing its form, or unknown
    UnknownRegister,  // a [registers] key the configuration does not write
    FieldRegister,    // a [registers] key a settable field covers (detail: the field's key)
};

struct TomlProblem {
    TomlProblemKind kind = TomlProblemKind::Syntax;
    int line = 1;  // 1-based, of the key or value at fault
    int column = 1;
    std::string key;     // the dotted key, where there is one
    std::string value;   // the value as the text has it, where it matters
    std::string detail;  // see TomlProblemKind
    std::string low;     // OutOfRange: the allowed range, with the field's decimals
    std::string high;    // OutOfRange: its top; TooLong: the length
    std::vector<std::string> nearest;
};

struct TomlReading {
    std::vector<TomlProblem> problems;  // in the text's order; nothing was applied when any
    TomlHeader header;
    std::vector<Field> fields;             // the fields set, in the order they were applied
    std::vector<RegisterEntry> registers;  // the [registers] words, in the text's order

    bool ok() const { return problems.empty(); }
};

// Reads a TOML text, full or naming only some fields, and applies it over the
// image: a header's kind must be the image's (else OtherKind); its channel
// count and features are taken, then the [registers] words, then every
// field through ParseFieldText and SetField (a { stored = N } value through
// StoreField). Every problem is found before anything is applied: the image
// changes only when there is none. After 100 problems the rest of the text
// is not looked at.
TomlReading ApplyConfigurationToml(std::string_view text, ConfigImage& image);

// Only the header, and the problems of parsing (for a load that must ask
// about another kind before it applies the fields).
TomlReading ReadConfigurationTomlHeader(std::string_view text);

// The register file records of an image a text was applied to: the header
// records (marked with the text's firmware, else fallback), the register
// writes, and the text's [registers] words over both.
std::vector<RegisterEntry> TomlRegisterRecords(const ConfigImage& image, const TomlReading& reading,
                                               FirmwareVersion fallback);

// The bytes of a register file holding records.
QByteArray RegisterRecordBytes(std::span<const RegisterEntry> records);

// A register file as TOML: decoded for the kind it names into an image with
// the given features, the header words that differ from a save's in
// [registers]. exact tells whether the file's records are the ones the text
// gives back (true for any file a save wrote with those features).
struct RegisterFileText {
    std::string text;
    bool exact = false;
};
std::optional<RegisterFileText> RegisterFileToml(std::span<const std::uint8_t> bytes,
                                                 FirmwareFeatures features, const TomlHeader& origin = {});

// A problem as the person reads it, in the interface language:
// "Line 3, column 7: channel.2.filter: 9 is out of range 0 to 5".
QString TomlProblemText(const TomlProblem& problem);

}  // namespace pravik
