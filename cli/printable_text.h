// Texts made safe for a terminal. A channel name or unit comes from a device
// or a file and may hold any byte; written raw, an escape sequence or a
// carriage return in it would command the terminal or hide what was printed.
#pragma once

#include <QString>
#include <QStringList>

namespace pravik::cli {

// A text from a device or a file: every control character (C0, DEL and the
// C1 range 0x80-0x9F, which terminals may also obey) is written as an escape
// such as \r, \n, \t or \x1B, and a backslash as \\, so the text reads back
// unambiguously.
QString PrintableText(const QString& text);

// A message of the program: line breaks and tabs lay it out and stay as they
// are, every other control character is escaped as above; backslashes stay.
QString PrintableMessage(const QString& text);

// Writes text to standard error as PrintableMessage gives it, at once.
void PrintError(const QString& text);

// The width the help and the tables are laid out for: a terminal's usual.
inline constexpr int TextWidth = 80;

// text in lines of at most width characters, broken at spaces; a word longer
// than a line is cut across lines. Runs of spaces at a break are dropped.
QStringList WrapText(const QString& text, int width);

// A table row: the leading cells, already padded to their columns, then the
// last (long) cell wrapped under its own column, so that no line passes
// width and what follows starts on a row of its own. When the leading cells
// leave too little room for a last cell that does not fit beside them, it
// goes on indented lines of its own.
// Ends with a line end.
QString RowWithLastCell(const QString& leading, const QString& last, int width = TextWidth);

}  // namespace pravik::cli
