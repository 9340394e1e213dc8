/*
 * Builds the Markdown page by probing the field table rather than describing it by hand. For each
 * row and each of the 22 kinds it makes a fresh ConfigImage, selects the kind, and asks
 * FieldExists(), RangeOf() (through RangeText()) and FieldRegisters(), channel by channel and
 * input type by input type. A default image has every firmware feature, so the kinds column shows
 * the widest set. Range texts collect in a map from text to kinds: a single range is printed
 * alone, and several are each followed by their kinds. Registers are gathered only for channel 1
 * and output 1.
 */
#include "model/field_document.h"

#include "model/field_table.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace pravik {

namespace {

// Four hex digits with a prefix: 0x12 gives "0x0012".
std::string Hex(Register reg)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", reg);
    return text;
}

// "0-3, 5, 7-9".
std::string KindList(const std::set<int>& kinds)
{
    // Walks the sorted set and extends a run while each value is one more than the last. A run of
    // two is written "5, 6"; a run of three or more is written "7-9".
    std::string text;
    for (auto it = kinds.begin(); it != kinds.end();) {
        const int first = *it;
        int last = first;
        while (++it != kinds.end() && *it == last + 1)
            last = *it;
        if (!text.empty())
            text += ", ";
        text += std::to_string(first);
        if (last != first)
            text += (last == first + 1 ? ", " : "-") + std::to_string(last);
    }
    return text;
}

std::string TypeText(const FieldRow& row)
{
    switch (row.type) {
    case FieldType::Number:
        // A channel-relative number is stored without its decimal point, scaled by the channel's
        // decimals.
        return row.unit == "channel" ? "number, channel's decimals" : "number";
    case FieldType::Choice:
        return "choice";
    case FieldType::Text:
        return "text";
    case FieldType::ChannelSet:
        return "channel set";
    }
    return {};
}

std::string UnitText(const FieldRow& row)
{
    if (row.unit == "channel")
        return "channel's unit";
    return std::string(row.unit);
}

// The range of a field on an image, as the page writes it.
std::string RangeText(const Field& field, const ConfigImage& image)
{
    const FieldRow& row = RowOf(field.id);
    const FieldRange range = RangeOf(field, image);
    // Brightness gives "0..100 in steps of 5"; a choice lists its entries, e.g. "0 until full, 1
    // cyclic"; a name gives "up to 9 characters".
    switch (row.type) {
    case FieldType::Number: {
        std::string text = std::to_string(range.min) + ".." + std::to_string(range.max);
        if (range.step != 1)
            text += " in steps of " + std::to_string(range.step);
        return text;
    }
    case FieldType::Choice: {
        // Input types differ by kind and position, so the page names them instead of listing them.
        if (field.id == FieldId::InputType)
            return "the input types of the position";
        std::string text;
        for (const ChoiceEntry& e : ChoicesOf(field, image))
            text += (text.empty() ? "" : ", ") + std::to_string(e.value) + " " + std::string(e.name);
        return text;
    }
    case FieldType::Text:
        return "up to " + std::to_string(range.max) + " characters";
    case FieldType::ChannelSet:
        return "channels 1 to the channel count";
    }
    return {};
}

// A field of the row on channel 1 and output 1.
Field FirstField(const FieldRow& row)
{
    // Matches what WellFormed() accepts. Output rows take output 1. Channel rows, and the alarm
    // source (an output row that also has a channel), take channel 1. Every other number is 0.
    return {row.id, row.scope == FieldScope::Output ? 1 : 0,
            row.scope == FieldScope::Channel || row.id == FieldId::AlarmSource ? 1 : 0};
}

std::string Escaped(std::string text)
{
    // A pipe would end the table cell. The search resumes two bytes on, past the inserted
    // backslash and pipe, so the escaped pipe is not found again.
    for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2))
        text.replace(at, 1, "\\|");
    return text;
}

}  // namespace

std::string FieldsDocument()
{
    std::string page =
        "# Configuration fields\n"
        "\n"
        "<!-- Written by pravik-fields-doc from the field table (model/field_table.cpp);\n"
        "     regenerate with: build/bin/pravik-fields-doc > docs/fields.md -->\n"
        "\n"
        "Every setting of a configuration as `pravikctl read` prints it and `--json` and `diff`\n"
        "name it. `{o}` is an output (1 or 2), `{n}` a channel (1 to the channel count). Kinds\n"
        "are those on which the field exists with every firmware feature; \"features\" names\n"
        "what the firmware must offer besides. Numbers are stored as integers: a value shown\n"
        "with the channel's decimals is the integer without its decimal point (100.0 with one\n"
        "decimal is 1000). A range is where the channel editor's limits and the register file\n"
        "check both allow a value; where it differs between kinds or input types, each range\n"
        "is followed by the kinds that have it. Registers are those of channel 1 and output 1;\n"
        "a channel block is 0x10 registers further per channel, an alarm slot 8, an RTD\n"
        "connection register 0x10, output 2's block 0x10.\n"
        "\n"
        "| key | section, label | kinds | type | unit | range | registers | notes |\n"
        "|---|---|---|---|---|---|---|---|\n";
    for (const FieldRow& row : FieldRows()) {
        const Field field = FirstField(row);
        std::set<int> kinds;
        std::map<std::string, std::set<int>> ranges;
        std::set<Register> registers;
        for (int k = 0; k < KindCount; ++k) {
            // A fresh image per kind, so input types set while probing one kind never carry into
            // the next.
            ConfigImage image;
            image.SelectKind(DeviceKind(k));
            bool exists = false;
            // Channel fields visit each channel of the kind. Other fields keep channel 0 and leave
            // through the break below once the field exists.
            for (int n = 1; n <= image.channelCount() || (n == 1 && row.scope != FieldScope::Channel); ++n) {
                Field f = field;
                if (f.channel != 0)
                    f.channel = n;
                if (!FieldExists(f, image))
                    continue;
                exists = true;
                // The number of input types offered at this position; max() below still runs one
                // pass when the list is empty.
                const int types = int(ChoicesOf({FieldId::InputType, 0, n}, image).size());
                for (int t = 0; t < std::max(types, 1); ++t) {
                    // Every input type is tried because extension and bias ranges depend on the
                    // channel's input category.
                    image.slot(n - 1).inputType = std::uint8_t(t);
                    ranges[RangeText(f, image)].insert(k);
                }
                // Back to type 0, so later channels and registers see the image's default type.
                image.slot(n - 1).inputType = 0;
                // Only channel 1's registers, as the page's header text says, or those of the
                // single pass of a field without a channel.
                if (n == 1 || f.channel == 0)
                    for (const Register r : FieldRegisters(f, image))
                        registers.insert(r);
                if (f.channel == 0)
                    break;
            }
            if (exists)
                kinds.insert(k);
        }
        std::string range;
        // The map is ordered by text, so the variants appear in text order. Kinds are named only
        // when more than one variant exists.
        for (const auto& [text, where] : ranges)
            range +=
                (range.empty() ? "" : "; ") + text + (ranges.size() > 1 ? " (" + KindList(where) + ")" : "");
        std::string regs;
        for (const Register r : registers)
            regs += (regs.empty() ? "" : ", ") + Hex(r);
        const std::string section = row.scope == FieldScope::Device   ? "Device"
                                    : row.scope == FieldScope::Output ? "Output {o}"
                                                                      : "Channel {n}";
        const std::string cells[] = {"`" + std::string(row.key) + "`",
                                     section + ", " + std::string(row.label),
                                     KindList(kinds),
                                     TypeText(row),
                                     UnitText(row),
                                     Escaped(range),
                                     regs,
                                     Escaped(std::string(row.note))};
        // Each cell is written as "| cell " and the row is closed by a final "|".
        for (const std::string& cell : cells)
            page.append("| ").append(cell).append(" ");
        page += "|\n";
    }
    return page;
}

}  // namespace pravik
