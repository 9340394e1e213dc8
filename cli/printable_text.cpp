/*
 * Escapes control characters so that text from a device or a file cannot drive the terminal, and
 * lays out help and table text within a width. One routine, Escape, serves both PrintableText and
 * PrintableMessage. PrintableText also doubles backslashes, and PrintableMessage lets line breaks
 * and tabs through. WrapText breaks text at spaces, RowWithLastCell uses it to wrap a table's last
 * cell beneath its own column, and PrintError sends messages through PrintableMessage to standard
 * error.
 */
#include "cli/printable_text.h"

#include <algorithm>
#include <cstdio>

namespace pravik::cli {

namespace {

struct ShortEscape {
    char16_t character;
    const char* escape;
};

// The C short forms. Any other control character falls back to a hex escape.
constexpr ShortEscape ShortEscapes[] = {
    {u'\a', "\\a"}, {u'\b', "\\b"}, {u'\t', "\\t"}, {u'\n', "\\n"},
    {u'\v', "\\v"}, {u'\f', "\\f"}, {u'\r', "\\r"},
};

QString Escaped(QChar c)
{
    for (const ShortEscape& e : ShortEscapes)
        if (c.unicode() == e.character)
            return QString::fromLatin1(e.escape);
    // The hex is uppercase and zero-padded to at least two digits: ESC gives \x1B and DEL gives
    // \x7F.
    return QStringLiteral("\\x") +
           QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString Escape(const QString& text, bool keepLayout)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Other_Control is the Unicode Cc category: C0, DEL and C1. With keepLayout, newline and
        // tab pass unchanged; without it, a backslash is doubled so that an escape and a literal
        // backslash can be told apart.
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

QStringList WrapText(const QString& text, int width)
{
    // A width below 1 is raised to 1, so each pass of the loop removes at least one character and
    // the loop ends.
    width = std::max(width, 1);
    const auto chopSpaces = [](QString line) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        return line;
    };
    QStringList lines;
    // Trailing spaces are removed first so they never become a line of their own.
    QString rest = chopSpaces(text);
    while (rest.size() > width) {
        // The last space that leaves the line at most width long.
        const qsizetype space = rest.lastIndexOf(QLatin1Char(' '), width);
        // With width 10, "alpha beta gamma" finds the space at index 10 and gives the line "alpha
        // beta".
        const QString line = space > 0 ? chopSpaces(rest.left(space)) : QString();
        // Either no space lies past index 0 within reach, or only spaces come before it, so the
        // word is cut hard at width.
        if (line.isEmpty()) {
            lines << rest.left(width);
            rest.remove(0, width);
        } else {
            lines << line;
            rest.remove(0, space + 1);
        }
        // Spaces at the break are dropped so the next line does not start with them.
        while (rest.startsWith(QLatin1Char(' ')))
            rest.remove(0, 1);
    }
    // The rest, even an empty one, is always appended. An empty text therefore yields one empty
    // line, and lines.first() in RowWithLastCell always exists.
    lines << rest;
    return lines;
}

QString RowWithLastCell(const QString& leading, const QString& last, int width)
{
    // Below this the last cell would be a column of broken words.
    constexpr int narrowestLast = 20;
    constexpr int ownLinesIndent = 4;
    int column = int(leading.size());
    QString text = leading;
    // The last cell moves only when two things hold: less than 20 columns are left, and the cell
    // does not fit beside the leading cells. For example, leading cells 65 wide leave 15, so a
    // 30-character cell goes to lines indented by 4.
    if (width - column < narrowestLast && column + last.size() > width) {
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        text += QLatin1Char('\n');
        column = ownLinesIndent;
        // A blank last cell ends the row right after the leading cells.
        if (last.trimmed().isEmpty())
            return text;
        text += QString(column, QLatin1Char(' '));
    }
    const QStringList lines = WrapText(last, width - column);
    text += lines.first();
    for (qsizetype i = 1; i < lines.size(); ++i)
        text += QLatin1Char('\n') + QString(column, QLatin1Char(' ')) + lines[i];
    // A row whose last cell is empty ends with its last filled cell.
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text + QLatin1Char('\n');
}

void PrintError(const QString& text)
{
    // Flushed at once so the message appears before any later output or exit.
    std::fputs(PrintableMessage(text).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

}  // namespace pravik::cli
