// Texts made safe for a terminal. A channel name or unit comes from a device
// or a file and may hold any byte; written raw, an escape sequence or a
// carriage return in it would command the terminal or hide what was printed.
#pragma once

#include <QString>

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

}  // namespace pravik::cli
