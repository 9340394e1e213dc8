// Small conversions between the editor's fields and the model's values.
#pragma once

#include "model/value_scaling.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pravik {

// Texts of the records and of the model are Latin-1.
inline QString FromLatin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A record's padded text as an edit field shows it: without the padding
// blanks at its end, so that the field's length limit leaves room to type.
// Storing pads it again, so nothing changes by showing and storing.
inline QString Unpadded(std::string_view text)
{
    const std::size_t end = text.find_last_not_of(' ');
    return FromLatin1(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

inline std::string ToLatin1(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The number a field's text stores (0 when it is not a number).
inline std::int16_t NumberOf(const QString& text)
{
    return FieldNumber(ToLatin1(text));
}

// A text with fewer digits than its mask has digit positions, filled with
// zeros after its sign, so that the field shows it complete: "99" in
// "00,0;0;_" is "099" (09,9).
inline QString FilledToMask(QString text, const QString& mask)
{
    const qsizetype digits = mask.section(QLatin1Char(';'), 0, 0).count(QLatin1Char('0'));
    const bool sign = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'));
    const qsizetype first = sign ? 1 : 0;
    while (text.size() - first < digits)
        text.insert(first, QLatin1Char('0'));
    return text;
}

inline QString TextOf(int value, ValueFormat format)
{
    return FromLatin1(ValueText(value, format));
}

// A list's selection as a stored byte. A list without a selection (it could
// not show the value a device or a file gave) stores the value it was given,
// so that a value nobody touched goes back unchanged.
inline std::uint8_t SelectionOr(int index, std::uint8_t kept)
{
    return index < 0 ? kept : static_cast<std::uint8_t>(std::min(index, 255));
}

// A number the program put into a field and the value it stands for. A
// field shows the nearest number it can hold for a value beyond it (the
// largest its digits hold, or its limit), so the two differ only for such
// values.
struct ShownValue {
    int shown = 0;
    int value = 0;
};

// What a field stores: while it still holds the number it was shown, the
// value that number stands for, so that a value nobody touched goes back
// unchanged; otherwise its own number.
inline int Untouched(const std::optional<ShownValue>& shown, int number)
{
    return shown && shown->shown == number ? shown->value : number;
}

// The item a list shows for a stored index: none (-1) when the list has no
// such item.
inline int ShownIndex(int value, std::size_t items)
{
    return value >= 0 && static_cast<std::size_t>(value) < items ? value : -1;
}

}  // namespace pravik
