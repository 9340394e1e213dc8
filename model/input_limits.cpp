#include "model/input_limits.h"

#include "model/value_scaling.h"

namespace pravik {

namespace {

using Condition = bool (*)(const LimitContext&);

struct Bound {
    long long whenNotNumber;  // the value a text that is not a number counts as
    long long limit;
    std::string_view text;
};

// A limit of one field in the contexts its condition holds. A row without a
// lower bound has lower.text empty.
struct LimitRow {
    LimitedField field;
    Condition applies;
    Bound upper;
    Bound lower;
};

bool Always(const LimitContext&)
{
    return true;
}

bool Kind2VoltageChannel(const LimitContext& c)
{
    return c.kind == 2 && (c.channel == 3 || c.channel == 4);
}

bool MillivoltKind(const LimitContext& c)
{
    return IsMillivoltTcKind(c.kind) || IsMillivoltRtdTcKind(c.kind);
}

bool MillivoltInput(const LimitContext& c)
{
    return MillivoltKind(c) && c.category == CatMillivolt;
}

constexpr Bound NoBound{0, 0, {}};
constexpr Bound FourDigits{99999, 9999, "+9999"};

// The rows of each field are tried top to bottom; the first whose condition
// holds decides, and a field without a matching row has no limit.
constexpr LimitRow Limits[] = {
    {LimitedField::Range, Always, FourDigits, NoBound},

    {LimitedField::ExtHigh, Kind2VoltageChannel, FourDigits, NoBound},
    {LimitedField::ExtHigh,
     [](const LimitContext& c) { return !MillivoltKind(c); },
     {999, 199, "199"},
     NoBound},
    {LimitedField::ExtHigh, MillivoltInput, {999, 199, "199"}, NoBound},

    {LimitedField::ExtLowBias,
     [](const LimitContext& c) { return HasCurrentInputs(c.kind) || c.kind == 3; },
     {999, 399, "399"},
     NoBound},
    {LimitedField::ExtLowBias,
     [](const LimitContext& c) { return HasVoltageInputs(c.kind); },
     {999, 199, "199"},
     NoBound},
    {LimitedField::ExtLowBias, MillivoltInput, {999, 99, "99"}, NoBound},
    {LimitedField::ExtLowBias, MillivoltKind, {999, 299, "+299"}, {-999, -299, "-299"}},
    {LimitedField::ExtLowBias, Kind2VoltageChannel, FourDigits, NoBound},
    {LimitedField::ExtLowBias, Always, {999, 99, "+99"}, {-999, -99, "-99"}},
};

// The row that decides the field's limit in the context, if any.
const LimitRow* RowOf(LimitedField field, const LimitContext& context)
{
    for (const LimitRow& row : Limits)
        if (row.field == field && row.applies(context))
            return &row;
    return nullptr;
}

}  // namespace

std::optional<std::string_view> LimitReplacement(LimitedField field, const LimitContext& context,
                                                 std::string_view text)
{
    const LimitRow* row = RowOf(field, context);
    if (!row)
        return std::nullopt;
    const std::optional<long long> number = ReadNumber(text);
    if (number.value_or(row->upper.whenNotNumber) > row->upper.limit)
        return row->upper.text;
    if (!row->lower.text.empty() && number.value_or(row->lower.whenNotNumber) < row->lower.limit)
        return row->lower.text;
    return std::nullopt;
}

std::optional<EditorLimit> EditorLimitOf(LimitedField field, const LimitContext& context)
{
    const LimitRow* row = RowOf(field, context);
    if (!row)
        return std::nullopt;
    EditorLimit limit{row->upper.limit, std::nullopt};
    if (!row->lower.text.empty())
        limit.lower = row->lower.limit;
    return limit;
}

}  // namespace pravik
