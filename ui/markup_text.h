// The small markup of the device list: <FONT face="..." color="...">,
// <B>, and their closing tags, around plain text. An entry is drawn as a
// sequence of runs, each with its own font face, weight and colour.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <vector>

namespace pravik {

struct MarkupRun {
    QString text;
    QString face;  // empty: the widget's own font
    QColor color;  // invalid: the widget's text colour
    bool bold = false;
};

// Splits markup into runs. Tag names and attribute names ignore case; a '<'
// that does not start a known tag is text, and unclosed tags end with the
// text.
std::vector<MarkupRun> ParseMarkup(const QString& markup);

// The text as displayed, without the markup.
QString PlainText(const QString& markup);

// The colour names of the markup: clRed, clBlack and the other classic
// names, or anything QColor understands ("red", "#ff0000"); invalid when
// unknown.
QColor MarkupColor(const QString& name);

// base with the run's face and weight. A face the system does not have
// keeps base's family, unless it names a fixed-width face ("Courier New"):
// such a face always gives a fixed-pitch font, the system's fixed-width font
// when the face is missing or resolves to one that is not fixed-pitch.
QFont MarkupFont(const QFont& base, const MarkupRun& run);

}  // namespace pravik
