/*
 * Turns a configuration image into a commented TOML text, applies such a text back onto an image,
 * and converts a register file's bytes into that text. The writing side runs the device encode
 * against RecordTransfers, an in-memory register side, to find which register words no settable
 * field explains, and lists those under [registers]. The reading side parses the text once, reads
 * the [device] header and refuses a text for another kind. It then collects field entries and
 * register words and applies them to a working copy, which replaces the image only when no problem
 * was found. Problems are gathered through Reader, capped in number, and sorted by line and column
 * before they are returned.
 */
#include "files/configuration_toml.h"

#include "files/register_file_format.h"

#include "device/device_info.h"
#include "localisation/translate.h"
#include "model/register_map.h"
#include "model/registers.h"
#include "model/value_scaling.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace pravik {

namespace {

constexpr std::string_view DeviceTable = "device";
constexpr std::string_view RegistersTable = "registers";
// The only key an inline table on a field may hold: { stored = N } carries a value kept outside
// its field's range. ConfigurationToml writes it and ApplyEntry reads it back.
constexpr std::string_view StoredKey = "stored";
// A header serial longer than this many bytes is refused as a bad header value.
constexpr std::size_t MaxSerialLength = 40;

struct FeatureName {
    FirmwareFeatures feature;
    std::string_view name;
};
// Serves the "features" array both ways. Writing lists, in this order, the names of the features
// the image has. Reading ORs together the bits of the names given, and a name missing from this
// table makes the whole array a bad header value.
constexpr FeatureName FeatureNames[] = {
    {FeatUserChannels, "user_channels"},
    {FeatLanguageRead, "language_read"},
    {FeatLanguageSelect, "language_select"},
    {FeatUpdateErases, "update_erases"},
    {FeatOutputs, "outputs"},
    {FeatFourDigitTimes, "four_digit_times"},
};

// The register side of a configuration in memory: writes are kept in order,
// a read takes the first record of each register and leaves the words of
// registers it does not hold as they are (as the file pseudo-slave does,
// without reporting them).
class RecordTransfers final : public RegisterTransfers {
  public:
    // The records given are what reads answer; RegisterFileToml passes a file's decoded records so
    // that the decode can run against them.
    explicit RecordTransfers(std::vector<RegisterEntry> records = {}) : m_records(std::move(records)) {}

    // The slave argument is ignored. Each register is looked up from the front of the list, so
    // when a register was written twice the first record wins. A word the list lacks keeps
    // whatever the caller put in the buffer, which is how RegisterFileToml gives the channel count
    // a default.
    LinkResult ReadRegisters(std::uint16_t, std::uint16_t start, std::uint16_t count,
                             std::uint16_t* words) override
    {
        for (std::uint16_t i = 0; i < count; ++i) {
            // The cast wraps past 0xFFFF, so a read starting near the top continues at register 0.
            const auto reg = static_cast<std::uint16_t>(start + i);
            const auto found = std::find_if(m_records.begin(), m_records.end(),
                                            [reg](const RegisterEntry& r) { return r.reg == reg; });
            if (found != m_records.end())
                words[i] = found->value;
        }
        return LinkResult::LinkOk;
    }
    // Writes only append and never replace, so the list keeps the encode's order and any
    // duplicates, as a register file holds them.
    LinkResult WriteRegister(std::uint16_t, std::uint16_t reg, std::uint16_t value) override
    {
        m_records.push_back({reg, value});
        return LinkResult::LinkOk;
    }
    LinkResult WriteRegisters(std::uint16_t, std::uint16_t start, std::uint16_t count,
                              const std::uint16_t* words) override
    {
        for (std::uint16_t i = 0; i < count; ++i)
            m_records.push_back({static_cast<std::uint16_t>(start + i), words[i]});
        return LinkResult::LinkOk;
    }
    // Every call on this class returns LinkOk, so this check always passes.
    bool CheckLinkResult(LinkResult result) override { return result == LinkResult::LinkOk; }

    const std::vector<RegisterEntry>& records() const { return m_records; }

  private:
    std::vector<RegisterEntry> m_records;
};

// The configuration's register writes (the encode works on a copy: it marks
// the names it writes).
std::vector<RegisterEntry> EncodedRecords(const ConfigImage& image)
{
    ConfigImage copy = image;
    RecordTransfers transfers;
    // The records come out in the order the encode writes them; UnexplainedWords and
    // RegisterFileToml compare them position by position.
    static_cast<void>(WriteConfiguration(copy, transfers, FILE_PSEUDO_SLAVE));  // in memory: never fails
    return transfers.records();
}

// Puts register words into the image: its own register writes with the words
// replaced, decoded back.
void ApplyRegisterWords(ConfigImage& image, std::span<const RegisterEntry> words)
{
    // With no words there is nothing to replace, so the image is left untouched rather than passed
    // through an encode and a decode.
    if (words.empty())
        return;
    std::vector<RegisterEntry> records = EncodedRecords(image);
    // A word replaces every record of its register, and when the words name one register twice the
    // later one is kept. A word whose register the image does not write is dropped, since the
    // decode only sees the records.
    for (RegisterEntry& r : records)
        for (const RegisterEntry& w : words)
            if (w.reg == r.reg)
                r.value = w.value;
    RecordTransfers transfers(std::move(records));
    // The decode takes the first record of each register, so each register is read with its
    // replaced word.
    static_cast<void>(ReadConfiguration(image, transfers, FILE_PSEUDO_SLAVE));  // in memory: never fails
}

// The registers of the image's settable fields.
std::set<std::uint16_t> SettableRegisters(const ConfigImage& image)
{
    // A set, so a register shared by several settable fields appears once; fields that are not
    // settable add nothing even when they exist.
    std::set<std::uint16_t> registers;
    for (const Field& field : FieldsOf(image))
        if (FieldSettable(field, image))
            for (const Register r : FieldRegisters(field, image))
                registers.insert(static_cast<std::uint16_t>(r));
    return registers;
}

// The register words of the image's writes that no settable field covers,
// less those the image does not decide (the alarm sources of channels past
// the channel count always go out as 0): a word that stays the same when
// every byte of the records is inverted holds nothing of them.
std::vector<RegisterEntry> UnexplainedWords(const ConfigImage& image)
{
    // The inverted copy flips every byte of every channel slot and of the logger record, so every
    // word the encode draws from their contents comes out different.
    ConfigImage inverted = image;
    const auto invert = [](auto& record) {
        auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
        for (std::size_t i = 0; i < sizeof record; ++i)
            bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
    };
    for (int c = 0; c < MaxChannels; ++c)
        invert(inverted.slot(c));
    invert(inverted.logger());
    const std::vector<RegisterEntry> other = EncodedRecords(inverted);

    const std::set<std::uint16_t> covered = SettableRegisters(image);
    const std::vector<RegisterEntry> records = EncodedRecords(image);
    std::vector<RegisterEntry> words;
    // Words are compared by position: a word counts as fixed only when the inverted encode has the
    // same register with the same value at the same index. A settable field's register is left out
    // even when it is not fixed, since the field itself carries it.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const bool fixed =
            i < other.size() && other[i].reg == records[i].reg && other[i].value == records[i].value;
        if (!covered.contains(records[i].reg) && !fixed)
            words.push_back(records[i]);
    }
    return words;
}

// Always four uppercase digits after "0x": register 42 gives shifts 12, 8, 4 and 0, picking 0, 0,
// 2 and A, so "0x002A", a key RegisterOfKey reads back as 42.
std::string HexRegister(std::uint16_t reg)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4)
        text += Digits[(reg >> shift) & 0xF];
    return text;
}

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            static constexpr char Digits[] = "0123456789ABCDEF";
            out += "\\u00";
            out += Digits[c >> 4];
            out += Digits[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out + '"';
}

// What the comment of a field says: its range or choices and its unit.
std::string RangeComment(const Field& field, const ConfigImage& image)
{
    // Every type takes its range from RangeOf but reads it differently: numbers scale min, max and
    // step by the field's decimals, texts use max as a length, and channel sets use it as the
    // highest channel number.
    const FieldRange range = RangeOf(field, image);
    switch (RowOf(field.id).type) {
    case FieldType::Number: {
        const int decimals = FieldDecimals(field, image);
        std::string text =
            ScaledNumberText(range.min, decimals) + " to " + ScaledNumberText(range.max, decimals);
        if (range.step > 1)
            text += " in steps of " + ScaledNumberText(range.step, decimals);
        std::string unit = FieldUnit(field, image);
        // Trailing spaces of the unit are trimmed. A unit of spaces only becomes empty
        // (find_last_not_of gives npos, and npos + 1 is 0), so no unit is appended.
        unit.erase(unit.find_last_not_of(' ') + 1);
        return unit.empty() ? text : text + " " + unit;
    }
    case FieldType::Choice: {
        std::string text;
        // Choice names are quoted and joined with ", ", in the order ChoicesOf gives them.
        for (const ChoiceEntry& e : ChoicesOf(field, image))
            text += (text.empty() ? "" : ", ") + Quoted(e.name);
        return text;
    }
    case FieldType::Text:
        return "up to " + std::to_string(range.max) + " characters";
    case FieldType::ChannelSet:
        return "channels 1 to " + std::to_string(range.max);
    }
    return {};
}

// A comment holds no control character: a unit a device left with one
// shows a question mark there.
std::string CommentText(std::string text)
{
    // Only bytes below 0x20 and 0x7F are replaced; a newline left in a unit would otherwise end
    // the comment and let the rest of it be read as TOML.
    for (char& ch : text)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            ch = '?';
    return text;
}

// The raw bytes of a text field as the image holds them, UTF-8.
std::string RawText(const Field& field, const ConfigImage& image)
{
    // Field channels count from 1, slots from 0. The whole byte range is taken, padding included,
    // so ReadsBack can catch a text whose padding or characters the written text would not
    // reproduce.
    const ChannelSettings& c = image.slot(field.channel - 1);
    if (field.id == FieldId::Name)
        return Utf8OfLatin1(std::string_view(c.name, 9));
    return Utf8OfLatin1(std::string_view(c.unit, sizeof c.unit));
}

// The value as it is written: the text it reads as, a text without the
// spaces that pad it.
std::string WrittenText(const Field& field, const ConfigImage& image)
{
    // A text of spaces only is written as the empty string.
    std::string text = FieldValueText(field, image);
    if (RowOf(field.id).type == FieldType::Text)
        text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Whether setting the field to the text it is written as gives back what
// the image holds: then it is written as that text, else as stored.
bool ReadsBack(const Field& field, const ConfigImage& image)
{
    // Three checks are made on a copy: setting the text succeeds, the field reads the same
    // afterwards, and for texts the raw bytes match as well. When any of them fails,
    // ConfigurationToml writes the field's stored value instead.
    ConfigImage copy = image;
    if (SetFieldText(field, copy, WrittenText(field, image)) != FieldError::None)
        return false;
    if (ReadField(field, copy) != ReadField(field, image))
        return false;
    if (RowOf(field.id).type == FieldType::Text)
        return RawText(field, copy) == RawText(field, image);
    return true;
}

// The value as TOML.
std::string ValueToml(const Field& field, const ConfigImage& image)
{
    // Numbers go out bare, choices and texts quoted; a channel set's space-separated text becomes
    // an array, so "1 3" gives [1, 3] and "none" gives [].
    std::string text = WrittenText(field, image);
    switch (RowOf(field.id).type) {
    case FieldType::Number:
        return text;
    case FieldType::Choice:
    case FieldType::Text:
        return Quoted(text);
    case FieldType::ChannelSet: {
        if (text == "none")
            return "[]";
        std::string list;
        for (const char ch : text)
            list += ch == ' ' ? std::string(", ") : std::string(1, ch);
        return "[" + list + "]";
    }
    }
    return text;
}

// "output.1.alarm_source.3" goes in table "output.1" as "alarm_source.3".
std::pair<std::string, std::string> SplitKey(const std::string& key)
{
    // Output and channel keys are cut at their second dot, every other key at its first; for
    // example "channel.3.display_low" gives "channel.3" and "display_low".
    const std::size_t first = key.find('.');
    std::size_t cut = first;
    if (key.starts_with("output.") || key.starts_with("channel."))
        cut = key.find('.', first + 1);
    return {key.substr(0, cut), key.substr(cut + 1)};
}

std::string KindComment(DeviceKind kind)
{
    // Anything between '<' and '>' in the kind's inputs text is dropped, so "a<b>c" reads "ac" in
    // the comment.
    const KindRow& row = KindInfo(kind);
    std::string inputs;
    bool tag = false;
    for (const char ch : row.inputsText) {
        if (ch == '<')
            tag = true;
        else if (ch == '>')
            tag = false;
        else if (!tag)
            inputs += ch;
    }
    return std::string(row.role == Role::Logger ? "logger" : "indicator") + ", " + inputs;
}

constexpr std::string_view FileComment =
    "# A device configuration. Each key below [logger], [output.N] and [channel.N] makes\n"
    "# a field key (\"channel.3.display_low\"); its comment gives the range or the choices\n"
    "# and the unit. A file may name only some fields: the others stay as they are.\n"
    "# { stored = N } is a value the configuration holds outside its field's range,\n"
    "# kept as it is; read-only fields are comments. [registers] holds the register\n"
    "# words (register = word) no settable field explains, so that the configuration's\n"
    "# register writes, and a register file's bytes, come back exactly.\n";

}  // namespace

// Fields go out in FieldsOf's order, with a new table line each time a field's table differs from
// the previous field's. TOML refuses a table defined twice, so a table's fields must come together
// in that order. Read-only fields are written as comments, so reading the text back never sets
// them.
std::string ConfigurationToml(const ConfigImage& image, const TomlHeader& origin,
                              std::span<const RegisterEntry> extraRegisters)
{
    std::ostringstream out;
    out << FileComment << "\n[" << DeviceTable << "]\n";
    // The kind goes out as its number, which ReadHeader accepts from 0 up to KindCount.
    out << "kind = " << int(image.kind()) << "  # " << KindComment(image.kind()) << '\n';
    out << "channels = " << image.channelCount() << '\n';
    out << "features = [";
    bool first = true;
    for (const FeatureName& f : FeatureNames)
        if (image.has(f.feature)) {
            out << (first ? "" : ", ") << Quoted(f.name);
            first = false;
        }
    out << "]\n";
    // The firmware word and its build are written together, and only when the origin names a
    // firmware.
    if (origin.firmware) {
        out << "firmware = " << Quoted(VersionNumberText(origin.firmware->word)) << '\n';
        out << "firmware_build = " << origin.firmware->build << '\n';
    }
    if (origin.serial)
        out << "serial = " << Quoted(*origin.serial) << '\n';

    std::string table;
    for (const Field& field : FieldsOf(image)) {
        const auto [tableName, name] = SplitKey(FieldKey(field));
        if (tableName != table) {
            out << "\n[" << tableName << "]\n";
            table = tableName;
        }
        const std::string comment = CommentText(RangeComment(field, image));
        if (!FieldSettable(field, image)) {
            // Commented out, so the text shows the value but CollectFields never sees the key.
            out << "# " << name << " = " << ValueToml(field, image) << "  # read only\n";
        } else if (ReadsBack(field, image)) {
            out << name << " = " << ValueToml(field, image) << "  # " << comment << '\n';
        } else {
            // A stored text is its raw bytes, padding included; a stored number is the number
            // ReadField gives, which ApplyEntry clamps to plus or minus 1,000,000 on the way back.
            const std::string stored = RowOf(field.id).type == FieldType::Text
                                           ? Quoted(RawText(field, image))
                                           : std::to_string(ReadField(field, image).number);
            out << name << " = { " << StoredKey << " = " << stored << " }  # out of range, kept as held; "
                << comment << '\n';
        }
    }

    // The unexplained words come first, in encode order. Each extra word replaces the value of a
    // listed word with its register, or is added after them when no such word is listed.
    std::vector<RegisterEntry> words = UnexplainedWords(image);
    for (const RegisterEntry& extra : extraRegisters) {
        const auto same = std::find_if(words.begin(), words.end(),
                                       [&extra](const RegisterEntry& r) { return r.reg == extra.reg; });
        if (same != words.end())
            same->value = extra.value;
        else
            words.push_back(extra);
    }
    // The [registers] table is written only when it holds a word, so a configuration that its
    // settable fields explain fully has none.
    if (!words.empty()) {
        out << "\n[" << RegistersTable << "]\n";
        for (const RegisterEntry& r : words)
            out << HexRegister(r.reg) << " = " << r.value << '\n';
    }
    return out.str();
}

namespace {

// Past this many problems, further ones are dropped and the loops over keys and registers stop
// early.
constexpr std::size_t MaxProblems = 100;
// Keys and values in a report are cut to this many bytes.
constexpr std::size_t MaxShownLength = 80;

// A key or value as a report shows it: at most MaxShownLength bytes, cut
// before a UTF-8 sequence, "..." marking the cut.
std::string Shortened(std::string text)
{
    // A cut that would land inside a UTF-8 sequence moves back to that sequence's first byte,
    // which is dropped with the rest. In a 100-byte text whose byte 80 is a continuation byte and
    // byte 79 a lead byte, bytes 0 to 78 are kept and "..." is added.
    if (text.size() <= MaxShownLength)
        return text;
    std::size_t cut = MaxShownLength;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text + "...";
}

// Collects the problems of one reading, each at its place in the text.
class Reader {
  public:
    // Several Readers may work on one reading; they share its problem list, so the cap counts
    // every problem of the reading.
    explicit Reader(TomlReading& reading) : m_reading(reading) {}

    TomlProblem& last() { return m_reading.problems.back(); }

    // Whether enough problems were found to stop looking: a text of
    // thousands of bad keys is not worth judging key by key.
    bool full() const { return m_reading.problems.size() >= MaxProblems; }

    void problem(TomlProblemKind kind, const toml::source_region& at, std::string key = {},
                 std::string value = {}, std::string detail = {}, std::vector<std::string> nearest = {})
    {
        if (full())
            return;
        TomlProblem p;
        p.kind = kind;
        p.line = std::max(1, int(at.begin.line));
        p.column = std::max(1, int(at.begin.column));
        // Only the key and the value are shortened; the detail and the nearest keys are kept
        // whole.
        p.key = Shortened(std::move(key));
        p.value = Shortened(std::move(value));
        p.detail = std::move(detail);
        p.nearest = std::move(nearest);
        m_reading.problems.push_back(std::move(p));
    }

  private:
    TomlReading& m_reading;
};

// The value as the text has it, for a problem's report.
std::string NodeText(const toml::node& node)
{
    // Values of any other type, such as dates and times, give an empty text.
    if (const auto* s = node.as_string())
        return s->get();
    if (const auto* i = node.as_integer())
        return std::to_string(i->get());
    if (const auto* f = node.as_floating_point()) {
        char text[64];
        const auto r = std::to_chars(text, text + sizeof text, f->get());
        return std::string(text, r.ptr);
    }
    if (const auto* b = node.as_boolean())
        return b->get() ? "true" : "false";
    std::ostringstream out;
    if (const auto* a = node.as_array())
        out << *a;
    else if (const auto* t = node.as_table())
        out << *t;
    // Arrays and tables are printed by toml++ and cut to their first 80 bytes.
    return out.str().substr(0, 80);
}

std::optional<toml::table> Parse(std::string_view text, TomlReading& reading)
{
    Reader report(reading);
    // The size is checked before parsing, so an oversized text is never parsed; its problem
    // carries the limit as its detail.
    if (text.size() > MaxConfigurationTomlSize) {
        report.problem(TomlProblemKind::TooLarge, {}, {}, {}, std::to_string(MaxConfigurationTomlSize));
        return std::nullopt;
    }
    // toml::parse reports an error by throwing and stops at the first one, so a text with broken
    // syntax gives one problem.
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& e) {
        report.problem(TomlProblemKind::Syntax, e.source(), {}, {}, std::string(e.description()));
    }
    return std::nullopt;
}

// "3.40": two groups of hexadecimal digits, as the device page shows them.
std::optional<std::uint16_t> VersionWordOf(std::string_view text)
{
    // One or two hex digits before the dot and exactly two after it: "3.40" gives 0x03 and 0x40,
    // so the word 0x0340. "340", ".40", "3.4" and any text with other characters are refused.
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot > 2 || text.size() - dot - 1 != 2)
        return std::nullopt;
    unsigned major = 0;
    unsigned minor = 0;
    const auto a = std::from_chars(text.data(), text.data() + dot, major, 16);
    const auto b = std::from_chars(text.data() + dot + 1, text.data() + text.size(), minor, 16);
    if (a.ptr != text.data() + dot || b.ptr != text.data() + text.size() || a.ec != std::errc() ||
        b.ec != std::errc())
        return std::nullopt;
    return static_cast<std::uint16_t>(major << 8 | minor);
}

bool PrintableUtf8(std::string_view text)
{
    // Only bytes below 0x20 are refused; every other byte passes as it is.
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

void ReadHeader(const toml::table& root, TomlReading& reading)
{
    Reader report(reading);
    // A text without a [device] table has no header and gives no problem; a "device" key that is
    // not a table is one bad header value.
    const toml::node* node = root.get(DeviceTable);
    if (!node)
        return;
    const toml::table* table = node->as_table();
    if (!table) {
        report.problem(TomlProblemKind::BadHeader, node->source(), std::string(DeviceTable), NodeText(*node));
        return;
    }
    TomlHeader& header = reading.header;
    for (const auto& entry : *table) {
        const toml::key& key = entry.first;
        const toml::node& value = entry.second;
        const std::string name(key.str());
        const std::string full = std::string(DeviceTable) + "." + name;
        const auto bad = [&] {
            report.problem(TomlProblemKind::BadHeader, value.source(), full, NodeText(value));
        };
        // Each check tests integer before it reads number, so a float such as 3.0 is refused even
        // where its value would fit.
        const std::optional<std::int64_t> number = value.value<std::int64_t>();
        const bool integer = value.is_integer();
        if (name == "kind") {
            if (integer && *number >= 0 && *number < KindCount)
                header.kind = static_cast<DeviceKind>(*number);
            else
                bad();
        } else if (name == "channels") {
            if (integer && *number >= 1 && *number <= MaxChannels)
                header.channels = int(*number);
            else
                bad();
        } else if (name == "features") {
            // Every item must be a known feature name: one bad item refuses the whole array and
            // leaves the header's features unset, while an empty array gives an empty set.
            const toml::array* list = value.as_array();
            FirmwareFeatures set = 0;
            bool good = list != nullptr;
            if (list)
                for (const toml::node& item : *list) {
                    const auto* s = item.as_string();
                    const auto* f = s ? std::find_if(std::begin(FeatureNames), std::end(FeatureNames),
                                                     [s](const FeatureName& n) { return n.name == s->get(); })
                                      : std::end(FeatureNames);
                    if (f == std::end(FeatureNames))
                        good = false;
                    else
                        set |= f->feature;
                }
            if (good)
                header.features = set;
            else
                bad();
        } else if (name == "firmware") {
            // The firmware word and its build may come in either order: the word keeps a build
            // already read, and a build read first starts from a default version that the word
            // completes later.
            const std::optional<std::uint16_t> word =
                value.is_string() ? VersionWordOf(value.as_string()->get()) : std::nullopt;
            if (word)
                header.firmware =
                    FirmwareVersion{*word, header.firmware ? header.firmware->build : std::uint16_t(0)};
            else
                bad();
        } else if (name == "firmware_build") {
            if (integer && *number >= 0 && *number <= 0xFFFF) {
                FirmwareVersion version = header.firmware.value_or(FirmwareVersion{});
                version.build = static_cast<std::uint16_t>(*number);
                header.firmware = version;
            } else {
                bad();
            }
        } else if (name == "serial") {
            const auto* s = value.as_string();
            if (s && s->get().size() <= MaxSerialLength && PrintableUtf8(s->get()))
                header.serial = s->get();
            else
                bad();
        } else {
            // Any other key in the header is a bad header value, reported at the key with no value
            // shown.
            report.problem(TomlProblemKind::BadHeader, key.source(), full);
        }
    }
}

// A field named in the text, with its value node.
struct Entry {
    Field field;
    std::string key;
    // Points into the parsed table, so an entry is only good while that table lives, as it does
    // within ApplyConfigurationToml.
    const toml::node* value;
};

// Whether a key is the start of some field key ("channel.3", "output.1.alarm_source").
bool FieldPrefix(const std::string& prefix)
{
    // Every concrete key is built from each row: outputs 1 and 2 for a row with {o}, channels 1 to
    // MaxChannels for a row with {n}, and 0 for a part the row lacks. The prefix is matched with a
    // dot after it, so "out" does not match "output.1".
    for (const FieldRow& row : FieldRows()) {
        const bool output = row.key.find("{o}") != std::string_view::npos;
        const bool channel = row.key.find("{n}") != std::string_view::npos;
        for (int o = output ? 1 : 0; o <= (output ? 2 : 0); ++o)
            for (int n = channel ? 1 : 0; n <= (channel ? MaxChannels : 0); ++n)
                if (FieldKey({row.id, o, n}).starts_with(prefix + "."))
                    return true;
    }
    return false;
}

// Dotted keys are nested tables in TOML, so "channel.3.display_low = 1" at the top and display_low
// under [channel.3] reach the same path. A full field key is taken before any table is walked
// into, so a field's { stored = N } table stays its value.
void CollectFields(const toml::table& table, const std::string& prefix, const ConfigImage& image,
                   std::vector<Entry>& entries, TomlReading& reading)
{
    Reader report(reading);
    for (const auto& [key, value] : table) {
        if (report.full())
            return;
        const std::string path =
            prefix.empty() ? std::string(key.str()) : prefix + "." + std::string(key.str());
        if (prefix.empty() && (key.str() == DeviceTable || key.str() == RegistersTable))
            continue;
        if (const std::optional<Field> field = FieldOfKey(path)) {
            entries.push_back({*field, path, &value});
            continue;
        }
        // A table is walked into only when its path starts some field key; any other key, table or
        // not, is unknown and reported with the nearest field keys.
        if (const toml::table* inner = value.as_table(); inner && FieldPrefix(path)) {
            CollectFields(*inner, path, image, entries, reading);
            continue;
        }
        report.problem(TomlProblemKind::UnknownKey, key.source(), path, {}, {},
                       NearestFieldKeys(path, image));
    }
}

// A key is hexadecimal after "0x" or "0X" and decimal otherwise, with one to five digits: "0x002A"
// and "42" both give 42, while "0x10000" is refused as above 0xFFFF.
std::optional<std::uint16_t> RegisterOfKey(std::string_view key)
{
    unsigned value = 0;
    const bool hex = key.starts_with("0x") || key.starts_with("0X");
    const std::string_view digits = hex ? key.substr(2) : key;
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Three checks, in order: the key must be a register the configuration writes, no settable field
// may cover it, and its value must be an integer from 0 to 65535. Accepted words keep the table's
// order.
void ReadRegisters(const toml::table& root, const ConfigImage& image, TomlReading& reading)
{
    Reader report(reading);
    const toml::node* node = root.get(RegistersTable);
    if (!node)
        return;
    const toml::table* table = node->as_table();
    if (!table) {
        report.problem(TomlProblemKind::WrongType, node->source(), std::string(RegistersTable),
                       NodeText(*node));
        return;
    }
    // What the configuration writes: its register writes, and of the header
    // the channel count word (a five-channel kind's file keeps the count from
    // before its save). The file's start, kind and firmware words follow the
    // [device] table.
    std::set<std::uint16_t> written{RegChannelCount};
    for (const RegisterEntry& r : EncodedRecords(image))
        written.insert(r.reg);
    const std::set<std::uint16_t> covered = SettableRegisters(image);
    for (const auto& [key, value] : *table) {
        if (report.full())
            return;
        const std::string full = std::string(RegistersTable) + "." + std::string(key.str());
        const std::optional<std::uint16_t> reg = RegisterOfKey(key.str());
        if (!reg || !written.contains(*reg)) {
            report.problem(TomlProblemKind::UnknownRegister, key.source(), full);
            continue;
        }
        // The report names the first settable field, in FieldsOf's order, that covers the
        // register, so the reader is pointed to the key to change instead.
        if (covered.contains(*reg)) {
            std::string owner;
            for (const Field& field : FieldsOf(image))
                for (const Register r : FieldRegisters(field, image))
                    if (r == *reg && FieldSettable(field, image) && owner.empty())
                        owner = FieldKey(field);
            report.problem(TomlProblemKind::FieldRegister, key.source(), full, {}, owner);
            continue;
        }
        const std::optional<std::int64_t> word =
            value.is_integer() ? value.value<std::int64_t>() : std::nullopt;
        if (!word || *word < 0 || *word > 0xFFFF) {
            // The bounds are set on the problem just added, so that its text reads "0 to 65535".
            report.problem(TomlProblemKind::OutOfRange, value.source(), full, NodeText(value), "0 to 65535");
            report.last().low = "0";
            report.last().high = "65535";
            continue;
        }
        reading.registers.push_back({*reg, static_cast<std::uint16_t>(*word)});
    }
}

// How the field takes a TOML value as the text ParseFieldText reads, or why
// it does not.
std::optional<std::string> ValueText(const Field& field, const toml::node& node)
{
    // A string passes through for every type; text fields take only strings, and integers suit
    // every type but texts and channel sets.
    const FieldType type = RowOf(field.id).type;
    if (const auto* s = node.as_string())
        return s->get();
    if (type == FieldType::Text)
        return std::nullopt;
    if (const auto* i = node.as_integer(); i && type != FieldType::ChannelSet)
        return std::to_string(i->get());
    if (const auto* f = node.as_floating_point(); f && type == FieldType::Number) {
        const double x = f->get();
        // A non-finite or huge float becomes plus or minus 10^12 written as an integer, so the
        // field's parse gets a plain number instead of "inf", "nan" or a long run of digits. NaN
        // is not above 0, so it goes negative.
        if (!std::isfinite(x) || std::fabs(x) >= 1e12)
            return std::to_string(x > 0 ? 1'000'000'000'000LL : -1'000'000'000'000LL);
        char text[64];
        // Fixed notation, so a value such as 0.5 reads "0.5" and never takes an exponent.
        const auto r = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed);
        return std::string(text, r.ptr);
    }
    if (const auto* a = node.as_array(); a && type == FieldType::ChannelSet) {
        std::string list;
        for (const toml::node& item : *a) {
            const auto* n = item.as_integer();
            if (!n)
                return std::nullopt;
            // Each channel is clamped to -1 through 99 before it becomes text, so 1000 reads "99".
            // An empty array is "none", and a non-integer item makes the whole value the wrong
            // type.
            const long long channel = std::clamp<long long>(n->get(), -1, 99);
            list += (list.empty() ? "" : " ") + std::to_string(channel);
        }
        return list.empty() ? std::string("none") : list;
    }
    return std::nullopt;
}

std::string TakesText(const Field& field)
{
    switch (RowOf(field.id).type) {
    case FieldType::Number:
        return "a number";
    case FieldType::Choice:
        return "a choice's name";
    case FieldType::Text:
        return "a string";
    case FieldType::ChannelSet:
        return "an array of channel numbers";
    }
    return {};
}

// FieldError::None is never a refusal; it falls through to WrongType only so that every path
// returns a kind.
TomlProblemKind KindOf(FieldError error)
{
    switch (error) {
    case FieldError::NoSuchField:
        return TomlProblemKind::NoSuchField;
    case FieldError::ReadOnly:
        return TomlProblemKind::ReadOnly;
    case FieldError::NotANumber:
        return TomlProblemKind::NotANumber;
    case FieldError::OutOfRange:
        return TomlProblemKind::OutOfRange;
    case FieldError::UnknownChoice:
        return TomlProblemKind::UnknownChoice;
    case FieldError::TooLong:
        return TomlProblemKind::TooLong;
    case FieldError::BadCharacter:
        return TomlProblemKind::BadCharacter;
    case FieldError::UnknownChannel:
        return TomlProblemKind::UnknownChannel;
    case FieldError::None:
        break;
    }
    return TomlProblemKind::WrongType;
}

// The detail a field's refusal shows: the range, the choices or the length.
std::string RefusalDetail(const Field& field, const ConfigImage& image, FieldError error)
{
    // Only these errors carry the field's range, choices or length as detail.
    if (error == FieldError::OutOfRange || error == FieldError::UnknownChoice ||
        error == FieldError::TooLong || error == FieldError::UnknownChannel ||
        error == FieldError::NotANumber)
        return RangeComment(field, image);
    return {};
}

// Sets one field from its value node on the working image; a refusal becomes
// a problem at the value.
void ApplyEntry(const Entry& entry, ConfigImage& work, Reader& report)
{
    // The field must exist on the working image and then be settable before its value is looked
    // at. Refusals through refuse also carry the range's bounds, scaled by the field's decimals
    // for numbers and unscaled for every other type.
    const Field& field = entry.field;
    const toml::node& node = *entry.value;
    const auto refuse = [&](FieldError error) {
        report.problem(KindOf(error), node.source(), entry.key, NodeText(node),
                       RefusalDetail(field, work, error));
        const FieldRange range = RangeOf(field, work);
        const int decimals = RowOf(field.id).type == FieldType::Number ? FieldDecimals(field, work) : 0;
        report.last().low = ScaledNumberText(range.min, decimals);
        report.last().high = ScaledNumberText(range.max, decimals);
    };
    if (!FieldExists(field, work))
        return refuse(FieldError::NoSuchField);
    if (!FieldSettable(field, work))
        return refuse(FieldError::ReadOnly);
    if (const toml::table* held = node.as_table()) {
        // { stored = N }: a value kept as it was read.
        const toml::node* stored = held->get(StoredKey);
        FieldValue value;
        const bool text = RowOf(field.id).type == FieldType::Text;
        // The inline table must hold "stored" and nothing else. A text must be a string that
        // converts to Latin-1; a number must be an integer, and it is clamped to plus or minus
        // 1,000,000 before StoreField sees it.
        bool good = stored != nullptr && held->size() == 1;
        if (good && text && stored->is_string()) {
            const std::optional<std::string> latin1 = Latin1OfUtf8(stored->as_string()->get());
            if (!latin1)
                return refuse(FieldError::BadCharacter);
            value.text = *latin1;
        } else if (good && !text && stored->is_integer()) {
            value.number = int(std::clamp<std::int64_t>(stored->as_integer()->get(), -1'000'000, 1'000'000));
        } else {
            good = false;
        }
        if (!good) {
            report.problem(TomlProblemKind::WrongType, node.source(), entry.key, NodeText(node),
                           "{ stored = " + std::string(text ? "\"text\"" : "number") + " }");
            return;
        }
        // A refusal from StoreField shows the unscaled range, since a stored value is the field's
        // raw number.
        if (const FieldError error = StoreField(field, work, value); error != FieldError::None) {
            report.problem(KindOf(error), stored->source(), entry.key, NodeText(*stored));
            const FieldRange range = RangeOf(field, work);
            report.last().low = std::to_string(range.min);
            report.last().high = std::to_string(range.max);
        }
        return;
    }
    const std::optional<std::string> text = ValueText(field, node);
    if (!text) {
        report.problem(TomlProblemKind::WrongType, node.source(), entry.key, NodeText(node),
                       TakesText(field));
        return;
    }
    // Any other value goes through SetFieldText as its text form, so it meets the same checks as
    // the field's text.
    if (const FieldError error = SetFieldText(field, work, *text); error != FieldError::None)
        refuse(error);
}

// Fields whose value decides how others are read go first: the input type
// (ranges) and the decimal point (the scaling of the channel's numbers).
int ApplyOrder(FieldId id)
{
    // The input type gets 0, the decimal point 1 and every other field 2; the stable sort keeps
    // the text's order within each group.
    return id == FieldId::InputType ? 0 : id == FieldId::Decimals ? 1 : 2;
}

}  // namespace

// Only parses and reads the header, so the kind can be settled before any field is checked; syntax
// and header problems are reported, field problems are not.
TomlReading ReadConfigurationTomlHeader(std::string_view text)
{
    TomlReading reading;
    if (const std::optional<toml::table> root = Parse(text, reading))
        ReadHeader(*root, reading);
    return reading;
}

TomlReading ApplyConfigurationToml(std::string_view text, ConfigImage& image)
{
    TomlReading reading;
    const std::optional<toml::table> root = Parse(text, reading);
    if (!root)
        return reading;
    ReadHeader(*root, reading);
    Reader report(reading);
    const TomlHeader& header = reading.header;
    // A header kind other than the image's refuses the whole text, with the problem reported at
    // device.kind, so a text for another kind is only applied once the image has that kind.
    if (header.kind && *header.kind != image.kind()) {
        const toml::node* kind = root->at_path("device.kind").node();
        report.problem(TomlProblemKind::OtherKind, kind ? kind->source() : toml::source_region{},
                       "device.kind", std::to_string(*header.kind));
    }
    // Up to here only syntax, the header and the kind were judged; any problem so far stops the
    // load before a field is looked at.
    if (!reading.ok())
        return reading;

    // Everything is applied to a copy; the image is replaced at the end, and only when no problem
    // was found.
    ConfigImage work = image;
    // A fixed-layout kind keeps its own channel count whatever the header says; any other kind
    // takes the header's count.
    if (header.channels)
        work.setChannelCount(IsFixedLayoutKind(work.kind()) ? KindInfo(work.kind()).channels
                                                            : *header.channels);
    if (header.features)
        work.setFeatures(*header.features);

    std::vector<Entry> entries;
    // Fields are collected and register words read against the working copy with the header
    // already applied.
    CollectFields(*root, {}, work, entries, reading);
    ReadRegisters(*root, work, reading);
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return ApplyOrder(a.field.id) < ApplyOrder(b.field.id);
    });

    // The unexplained words first, so that fields are read as the rest of
    // the configuration has them, and again last, so that they stay.
    std::vector<RegisterEntry> imageWords;
    for (const RegisterEntry& r : reading.registers)
        imageWords.push_back(r);
    ApplyRegisterWords(work, imageWords);
    for (const Entry& entry : entries) {
        ApplyEntry(entry, work, report);
        // Fields are recorded whether or not they were refused; the list is emptied below when any
        // problem was found.
        reading.fields.push_back(entry.field);
    }
    ApplyRegisterWords(work, imageWords);

    // Problems come from several passes, so they are ordered by line and column; problems at one
    // place keep the order they were found in.
    std::stable_sort(reading.problems.begin(), reading.problems.end(),
                     [](const TomlProblem& a, const TomlProblem& b) {
                         return std::pair(a.line, a.column) < std::pair(b.line, b.column);
                     });
    if (!reading.ok()) {
        reading.fields.clear();
        return reading;
    }
    image = work;
    return reading;
}

// Header records for the image's kind and channel count come first, carrying the text's firmware
// or else the fallback, then the encode's records. Each [registers] word then replaces every
// record of its register, header records included, which is how a file's channel count word comes
// back.
std::vector<RegisterEntry> TomlRegisterRecords(const ConfigImage& image, const TomlReading& reading,
                                               FirmwareVersion fallback)
{
    const FirmwareVersion firmware = reading.header.firmware.value_or(fallback);
    const auto header = HeaderRecords(image.kind(), image.channelCount(), firmware);
    std::vector<RegisterEntry> records(header.begin(), header.end());
    const std::vector<RegisterEntry> encoded = EncodedRecords(image);
    records.insert(records.end(), encoded.begin(), encoded.end());
    for (RegisterEntry& r : records)
        for (const RegisterEntry& w : reading.registers)
            if (w.reg == r.reg)
                r.value = w.value;
    return records;
}

// Four bytes per record, low byte first: register 0x1234 with word 0x00FF gives the bytes 34 12 FF
// 00.
QByteArray RegisterRecordBytes(std::span<const RegisterEntry> records)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(records.size()) * qsizetype(RegisterRecordSize));
    for (const RegisterEntry& r : records) {
        bytes.append(char(r.reg & 0xFF));
        bytes.append(char(r.reg >> 8));
        bytes.append(char(r.value & 0xFF));
        bytes.append(char(r.value >> 8));
    }
    return bytes;
}

QString TomlProblemText(const TomlProblem& problem)
{
    const auto q = [](const std::string& text) {
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    };
    const QString key = q(problem.key);
    const QString value = q(problem.value);
    QString what;
    // Each kind fills its own parts: TooLong takes its length from high, and FieldRegister names
    // the owning field from detail.
    switch (problem.kind) {
    case TomlProblemKind::TooLarge:
        what = Fill(Tr("the file is larger than %s bytes"), {q(problem.detail)});
        break;
    case TomlProblemKind::Syntax:
        what = Tr("the text is not valid TOML (or gives a key twice)");
        break;
    case TomlProblemKind::UnknownKey: {
        QStringList nearest;
        for (const std::string& k : problem.nearest)
            nearest << q(k);
        what = nearest.isEmpty()
                   ? Fill(Tr("%s: unknown key"), {key})
                   : Fill(Tr("%s: unknown key; nearest: %s"), {key, nearest.join(QStringLiteral(", "))});
        break;
    }
    case TomlProblemKind::NoSuchField:
        what = Fill(Tr("%s: the field does not exist on this device kind"), {key});
        break;
    case TomlProblemKind::ReadOnly:
        what = Fill(Tr("%s: the field is read only"), {key});
        break;
    case TomlProblemKind::WrongType:
        what = Fill(Tr("%s: wrong type of value %s"), {key, value});
        break;
    case TomlProblemKind::NotANumber:
        what = Fill(Tr("%s: %s is not a number with the field's decimals"), {key, value});
        break;
    case TomlProblemKind::OutOfRange:
        what = Fill(Tr("%s: %s is out of range %s to %s"), {key, value, q(problem.low), q(problem.high)});
        break;
    case TomlProblemKind::UnknownChoice:
        what = Fill(Tr("%s: %s is not one of the field's choices"), {key, value});
        break;
    case TomlProblemKind::TooLong:
        what = Fill(Tr("%s: the text is longer than %s characters"), {key, q(problem.high)});
        break;
    case TomlProblemKind::BadCharacter:
        what = Fill(Tr("%s: the text holds a character the device cannot store"), {key});
        break;
    case TomlProblemKind::UnknownChannel:
        what = Fill(Tr("%s: %s names a channel the device does not have"), {key, value});
        break;
    case TomlProblemKind::OtherKind:
        what = Fill(Tr("%s: the file is for device kind %s"), {key, value});
        break;
    case TomlProblemKind::BadHeader:
        what = Fill(Tr("%s: not a value the file's header takes"), {key});
        break;
    case TomlProblemKind::UnknownRegister:
        what = Fill(Tr("%s: not a register this configuration writes"), {key});
        break;
    case TomlProblemKind::FieldRegister:
        what = Fill(Tr("%s: set it through the field %s"), {key, q(problem.detail)});
        break;
    }
    // Every message is prefixed with the problem's line and column.
    return Fill(Tr("Line %s, column %s: %s"),
                {QString::number(problem.line), QString::number(problem.column), what});
}

std::optional<RegisterFileText> RegisterFileToml(std::span<const std::uint8_t> bytes,
                                                 FirmwareFeatures features, const TomlHeader& origin)
{
    const std::vector<RegisterEntry> records = DecodeRegisterRecords(bytes);
    // A file whose header is not accepted gives no text at all.
    if (!HeaderAccepted(records))
        return std::nullopt;
    ConfigImage image;
    image.SelectKind(KindFromDeviceCode(FileDeviceCode(records)));
    image.setFeatures(features);
    // The channel count as a load takes it.
    RecordTransfers transfers(records);
    // This default stays when the file has no channel count record, since the in-memory read
    // leaves a word it does not find alone.
    std::uint16_t channels = MaxChannels;
    static_cast<void>(transfers.ReadRegisters(FILE_PSEUDO_SLAVE, RegChannelCount, 1, &channels));
    // Only the low byte counts, so a word of 0x0103 gives 3; 0 and anything above MaxChannels give
    // MaxChannels, and a fixed-layout kind takes its own count.
    int count = channels & 0xFF;
    if (IsFixedLayoutKind(image.kind()))
        count = KindInfo(image.kind()).channels;
    else if (count == 0 || count > MaxChannels)
        count = MaxChannels;
    image.setChannelCount(count);
    static_cast<void>(ReadConfiguration(image, transfers, FILE_PSEUDO_SLAVE));  // in memory: never fails

    // The origin's serial is kept, but its firmware is replaced by the firmware the file's records
    // carry.
    TomlHeader header = origin;
    header.firmware = FileFirmwareVersion(records);
    // The canonical records are what a save of the decoded image would write.
    const auto canonicalHeader = HeaderRecords(image.kind(), image.channelCount(), *header.firmware);
    std::vector<RegisterEntry> canonical(canonicalHeader.begin(), canonicalHeader.end());
    const std::vector<RegisterEntry> encoded = EncodedRecords(image);
    canonical.insert(canonical.end(), encoded.begin(), encoded.end());

    // Words of the file that the text would not give back by itself: carried
    // in [registers] where the records are the same registers in the same
    // order, which a save always writes.
    RegisterFileText result;
    std::vector<RegisterEntry> extra;
    // A file whose records differ in count, or in any register at the same place, carries no
    // [registers] table and is never exact. Among the header records only the channel count word
    // is compared; the other header words come from the [device] table.
    bool sameRegisters = canonical.size() == records.size();
    for (std::size_t i = 0; sameRegisters && i < records.size(); ++i) {
        if (canonical[i].reg != records[i].reg)
            sameRegisters = false;
        else if (canonical[i].value != records[i].value &&
                 (i >= HeaderRecordCount || records[i].reg == RegChannelCount))
            extra.push_back(records[i]);
    }
    // A word a settable field covers goes back through its field; a file
    // whose word differs from its field's (a high byte the image cannot hold)
    // does not come back exactly.
    const std::set<std::uint16_t> covered = SettableRegisters(image);
    std::erase_if(extra, [&covered](const RegisterEntry& r) { return covered.contains(r.reg); });
    if (!sameRegisters)
        extra.clear();
    result.text = ConfigurationToml(image, header, extra);

    // Check it: the text read back over the kind's defaults gives the file.
    ConfigImage back;
    // The text is read back over a fresh image of the same kind and features, and rebuilt with an
    // empty fallback, since its header already names the file's firmware.
    back.SelectKind(image.kind());
    back.setFeatures(features);
    const TomlReading reading = ApplyConfigurationToml(result.text, back);
    // The rebuilt records are compared with the bytes of the file's whole records only.
    result.exact = sameRegisters && reading.ok() &&
                   RegisterRecordBytes(TomlRegisterRecords(back, reading, {})) ==
                       QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                  qsizetype(records.size() * RegisterRecordSize));
    return result;
}

}  // namespace pravik
