/*
 * Holds the catalogue as constant tables: one row per kind, the type lists that each InputList
 * names, the five positions of the two fixed layouts, and the bands that sort a list's types into
 * categories. Every lookup checks the kind against KindCount first. An unknown kind therefore
 * takes kind 0's row in KindInfo() and everything built on it, gives false from the yes-or-no
 * questions, and gives CatFixedLayout from InputCategory(). Questions about inputs go from the
 * kind to its row, from the row's InputList to Lists, Categories or FixedPositions.
 */
#include "model/device_catalogue.h"

#include <array>
#include <cstddef>

namespace pravik {

namespace {

using L = InputList;
constexpr Role Log = Role::Logger;
constexpr Role Ind = Role::Indicator;

// A row's position is its DeviceKind. KindFromDeviceCode() returns the first row whose code
// matches. IsValidIdentificationByte() compares only the low bytes, and several rows share one.
constexpr std::array<KindRow, KindCount> Kinds{{
    {Log, "<B>I</B> ", 8, L::Current, 0, 0x017A},
    {Log, "<B>RTD</B> ", 8, L::Rtd, 0, 0x016B},
    {Log, "<B>2·RTD + 2·U + Ubat</B>", 5, L::FixedLayoutA, 0, 0x0168},
    {Log, "<B>4·I + Ubat</B> ", 5, L::FixedLayoutB, 0, 0x0164},
    {Ind, "<B>I</B> ", 8, L::Current, 0, 0x019C},
    {Ind, "<B>RTD</B> ", 8, L::Rtd, 0, 0x0162},
    {Log, "<B>I</B> + 2·ER", 8, L::Current, 2, 0x027A},
    {Log, "<B>RTD</B> + 2·ER", 8, L::Rtd, 2, 0x026B},
    {Ind, "<B>I</B> + 2·ER", 8, L::Current, 2, 0x029C},
    {Ind, "<B>RTD</B> + 2·ER", 8, L::Rtd, 2, 0x0262},
    {Log, "<B>I</B> + 2·REL", 8, L::Current, 2, 0x0258},
    {Log, "<B>RTD</B> + 2·REL", 8, L::Rtd, 2, 0x0257},
    {Ind, "<B>I</B> + 2·REL", 8, L::Current, 2, 0x0256},
    {Ind, "<B>RTD</B> + 2·REL", 8, L::Rtd, 2, 0x0255},
    {Log, "<B>U</B> + 2·REL", 8, L::Voltage, 2, 0x0259},
    {Ind, "<B>U</B> + 2·REL", 8, L::Voltage, 2, 0x025B},
    {Log, "<B>mV,TC</B> + 2·REL", 8, L::MillivoltTc, 2, 0x025A},
    {Ind, "<B>mV,TC</B> + 2·REL", 8, L::MillivoltTc, 2, 0x025C},
    {Log, "<B>I,U</B> + 2·ER", 8, L::CurrentVoltage, 2, 0x0250},
    {Log, "<B>mV,RTD,TC</B> + 2·ER", 8, L::MillivoltRtdTc, 2, 0x0251},
    {Ind, "<B>I,U</B> + 2·ER", 8, L::CurrentVoltage, 2, 0x0252},
    {Ind, "<B>mV,RTD,TC</B> + 2·ER", 8, L::MillivoltRtdTc, 2, 0x0253},
}};

// Index 0 of every list except those of layout A, so type 0 is the entry InputCategory() treats as
// CatInactive.
constexpr std::string_view In = InactiveEntry;
constexpr std::string_view CurrentEntries[] = {In, "0-20 mA", "4-20 mA"};
constexpr std::string_view RtdEntries[] = {In, "PT 100", "PT 500", "PT 1000"};
constexpr std::string_view VoltageEntries[] = {In, "0-5 V", "1-5 V", "0-10 V", "2-10 V"};
constexpr std::string_view MillivoltTcEntries[] = {In,       "80 mV",  "120 mV", "tc - K", "tc - S", "tc - J",
                                                   "tc - T", "tc - N", "tc - R", "tc - B", "tc - E"};
constexpr std::string_view CurrentVoltageEntries[] = {In,      "0-20 mA", "4-20 mA", "0-5 V",
                                                      "1-5 V", "0-10 V",  "2-10 V"};
constexpr std::string_view MillivoltRtdTcEntries[] = {
    In,       "60 mV",  "75 mV",  "100 mV", "150 mV", "PT 100", "PT 500", "PT 1000",
    "tc - K", "tc - S", "tc - J", "tc - T", "tc - N", "tc - R", "tc - B", "tc - E"};
// The fixed layouts: kind 2 has no inactive entry; the voltage positions add
// their ranges to the thermometer list.
constexpr std::string_view LayoutARtd[] = {"PT 500", "PT 1000"};
// Repeats the RTD entries so that the voltage positions' fixed indexes 2 and 3 land on "0-10 V"
// and "0-30 V".
constexpr std::string_view LayoutAVolt[] = {"PT 500", "PT 1000", "0-10 V", "0-30 V"};
constexpr std::string_view LayoutBCurrent[] = {In, "0-20 mA", "4-20 mA"};
// Index 3, "0-30 V", is the input that position 5 of kind 3 fixes.
constexpr std::string_view LayoutBSupply[] = {In, "0-20 mA", "4-20 mA", "0-30 V"};

// Indexed by InputList.
constexpr std::array<InputListInfo, 8> Lists{{
    {CurrentEntries, "0-20/4-20 mA"},
    {RtdEntries, "PT-100/500/1000"},
    {LayoutARtd, "2·PT-500/1000  +  2·0-10 V  +  0-30 V"},
    {LayoutBCurrent, "4·0-20/4-20 mA  +  0-30 V"},
    {VoltageEntries, "0-5/1-5/0-10/2-10 V"},
    {MillivoltTcEntries, "60/75/100/150 mV,   TC-K/S/J/T/N/R/B/E"},
    {CurrentVoltageEntries, "0-20/4-20 mA,   0-5/1-5/0-10/2-10 V"},
    {MillivoltRtdTcEntries, "60/75/100/150 mV,   PT-100/500/1000,   TC-K/S/J/T/N/R/B/E"},
}};

// Positions 1 to 5 of the two fixed layouts.
constexpr std::array<std::array<FixedPosition, 5>, 2> FixedPositions{{
    {{{LayoutARtd, -1}, {LayoutARtd, -1}, {LayoutAVolt, 2}, {LayoutAVolt, 2}, {LayoutAVolt, 3}}},
    {{{LayoutBCurrent, -1},
      {LayoutBCurrent, -1},
      {LayoutBCurrent, -1},
      {LayoutBCurrent, -1},
      {LayoutBSupply, 3}}},
}};

// Category of the types 1 and above of each list: a type belongs to the last
// band whose first type it has reached. The fixed layouts ignore the type.
struct CategoryBand {
    // The lowest type of the band; a type stays in this band until it reaches the next band's
    // firstType.
    int firstType;
    InputCat category;
};
struct CategoryRow {
    // Only the first count bands are read; the rest are zero-initialised.
    std::array<CategoryBand, 3> bands;
    std::size_t count;
};
// Rows follow the InputList order. Example: for MillivoltRtdTc, type 6 reaches band 5 but not 8,
// so it is CatRtdWithUnit, matching its PT entries at 5 to 7; type 9 reaches 8 and is
// CatThermocouple.
constexpr std::array<CategoryRow, 8> Categories{{
    {{{{1, CatCurrent}}}, 1},
    {{{{1, CatRtd}}}, 1},
    {{{{1, CatFixedLayout}}}, 1},
    {{{{1, CatFixedLayout}}}, 1},
    {{{{1, CatVoltage}}}, 1},
    {{{{1, CatMillivolt}, {3, CatThermocouple}}}, 2},
    {{{{1, CatCurrent}, {3, CatVoltage}}}, 2},
    {{{{1, CatMillivolt}, {5, CatRtdWithUnit}, {8, CatThermocouple}}}, 3},
}};

// DeviceKind is unsigned, so only the upper bound can fail.
bool Known(DeviceKind kind)
{
    return kind < KindCount;
}

// Passing the same list twice asks about that one list.
bool ListIs(DeviceKind kind, InputList a, InputList b)
{
    return Known(kind) && (Kinds[kind].inputs == a || Kinds[kind].inputs == b);
}

}  // namespace

const KindRow& KindInfo(DeviceKind kind)
{
    // A kind of 22 or more gets kind 0's row, so a valid reference always comes back.
    return Kinds[Known(kind) ? kind : 0];
}

const InputListInfo& InputListOf(DeviceKind kind)
{
    // The enum's value is the index into Lists, whose rows follow the enum's order.
    return Lists[static_cast<std::size_t>(KindInfo(kind).inputs)];
}

FixedPosition FixedLayoutPosition(DeviceKind kind, int position)
{
    // Any other kind gets its whole list with -1, so every entry can be chosen.
    if (!IsFixedLayoutKind(kind))
        return {InputListOf(kind).entries, -1};
    // Clamped into 1 to 5: position 0 acts as 1 and position 7 as 5.
    const int p = position < 1 ? 1 : (position > 5 ? 5 : position);
    // Kind 2 takes the first layout; the only other kind that reaches this line is kind 3.
    return FixedPositions[kind == 2 ? 0 : 1][static_cast<std::size_t>(p - 1)];
}

bool HasCurrentInputs(DeviceKind kind)
{
    return ListIs(kind, L::Current, L::CurrentVoltage);
}

bool HasVoltageInputs(DeviceKind kind)
{
    return ListIs(kind, L::Voltage, L::CurrentVoltage);
}

bool IsRtdKind(DeviceKind kind)
{
    return ListIs(kind, L::Rtd, L::Rtd);
}

bool IsMillivoltTcKind(DeviceKind kind)
{
    return ListIs(kind, L::MillivoltTc, L::MillivoltTc);
}

bool IsMillivoltRtdTcKind(DeviceKind kind)
{
    return ListIs(kind, L::MillivoltRtdTc, L::MillivoltRtdTc);
}

bool IsFixedLayoutKind(DeviceKind kind)
{
    return ListIs(kind, L::FixedLayoutA, L::FixedLayoutB);
}

bool HasOutputs(DeviceKind kind)
{
    return Known(kind) && Kinds[kind].outputs > 0;
}

bool IsLogger(DeviceKind kind)
{
    return Known(kind) && Kinds[kind].role == Role::Logger;
}

InputCat InputCategory(DeviceKind kind, int type)
{
    // Tested before the type, so a fixed-layout kind gives CatFixedLayout even for type 0.
    if (!Known(kind) || IsFixedLayoutKind(kind))
        return CatFixedLayout;
    if (type <= 0)
        return CatInactive;
    const CategoryRow& row = Categories[static_cast<std::size_t>(Kinds[kind].inputs)];
    // Starts from the first band and moves to each later band whose firstType the type reaches;
    // the bands ascend, so the last one reached wins.
    InputCat category = row.bands[0].category;
    for (std::size_t i = 1; i < row.count; ++i)
        if (type >= row.bands[i].firstType)
            category = row.bands[i].category;
    return category;
}

DeviceCode DeviceCodeOf(DeviceKind kind)
{
    return KindInfo(kind).code;
}

DeviceKind KindFromDeviceCode(DeviceCode code)
{
    // A linear scan in kind order.
    for (std::size_t k = 0; k < Kinds.size(); ++k)
        if (Kinds[k].code == code)
            return static_cast<DeviceKind>(k);
    // Kind 0 is also the answer for kind 0's own code, so the caller cannot tell it from an
    // unknown code.
    return 0;
}

bool IsValidIdentificationByte(unsigned byte)
{
    // An argument such as 0x17A is compared as 0x7A.
    const unsigned low = byte & 0xFFu;
    for (const KindRow& row : Kinds)
        if ((row.code & 0xFFu) == low)
            return true;
    return false;
}

}  // namespace pravik
