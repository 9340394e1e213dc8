// Small conversions between the editor's fields and the model's values.
#pragma once

#include "model/value_scaling.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

inline QString TextOf(int value, ValueFormat format)
{
    return FromLatin1(ValueText(value, format));
}

// A list's selection as a stored byte: no selection stores item 0.
inline std::uint8_t IndexByte(int index)
{
    return static_cast<std::uint8_t>(std::clamp(index, 0, 255));
}

// The item a list shows for a stored index: none (-1) when the list has no
// such item.
inline int ShownIndex(int value, std::size_t items)
{
    return value >= 0 && static_cast<std::size_t>(value) < items ? value : -1;
}

}  // namespace pravik
