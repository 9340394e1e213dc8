#include "cli/printable_text.h"

#include <cstdio>

namespace pravik::cli {

namespace {

struct ShortEscape {
    char16_t character;
    const char* escape;
};

constexpr ShortEscape ShortEscapes[] = {
    {u'\a', "\\a"}, {u'\b', "\\b"}, {u'\t', "\\t"}, {u'\n', "\\n"},
    {u'\v', "\\v"}, {u'\f', "\\f"}, {u'\r', "\\r"},
};

QString Escaped(QChar c)
{
    for (const ShortEscape& e : ShortEscapes)
        if (c.unicode() == e.character)
            return QString::fromLatin1(e.escape);
    return QStringLiteral("\\x") +
           QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString Escape(const QString& text, bool keepLayout)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const bool layout = keepLayout && (c == u'\n' || c == u'\t');
        if (c.category() == QChar::Other_Control && !layout)
            out += Escaped(c);
        else if (!keepLayout && c == u'\\')
            out += QStringLiteral("\\\\");
        else
            out += c;
    }
    return out;
}

}  // namespace

QString PrintableText(const QString& text)
{
    return Escape(text, false);
}

QString PrintableMessage(const QString& text)
{
    return Escape(text, true);
}

void PrintError(const QString& text)
{
    std::fputs(PrintableMessage(text).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

}  // namespace pravik::cli
