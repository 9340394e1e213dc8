/*
 * Turns the device list's markup into drawable runs and fonts. ParseMarkup finds tags with one
 * regular expression and keeps a stack of font states (face and colour) and a count of open bold
 * tags. The text between tags becomes a run with the current state, and it is merged into the
 * previous run when face, colour and weight match. Attribute reads the tags' quoted values, and
 * MarkupColor resolves their colour names. MarkupFont turns a run into a QFont, falling back to a
 * fixed-pitch family that FixedWidthFamilies finds once. PlainText joins the runs' texts.
 */
#include "ui/markup_text.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace pravik {

namespace {

// Pairs a classic colour name with its Qt colour; MarkupColor compares the names without regard to
// case.
struct NamedColor {
    const char* name;
    Qt::GlobalColor color;
};

constexpr std::array<NamedColor, 16> ClassicColors{{
    {"clBlack", Qt::black},
    {"clMaroon", Qt::darkRed},
    {"clGreen", Qt::darkGreen},
    {"clOlive", Qt::darkYellow},
    {"clNavy", Qt::darkBlue},
    {"clPurple", Qt::darkMagenta},
    {"clTeal", Qt::darkCyan},
    {"clGray", Qt::darkGray},
    {"clSilver", Qt::lightGray},
    {"clRed", Qt::red},
    {"clLime", Qt::green},
    {"clYellow", Qt::yellow},
    {"clBlue", Qt::blue},
    {"clFuchsia", Qt::magenta},
    {"clAqua", Qt::cyan},
    {"clWhite", Qt::white},
}};

// One level of the font stack. The bottom level is default-constructed, so its empty face and
// invalid colour stand for the widget's own font and text colour.
struct FontState {
    QString face;
    QColor color;
};

QString Attribute(const QString& attributes, const QString& name)
{
    // The \b keeps the name from matching inside a longer word: for name "face", ` typeface="X"
    // face="Arial"` gives Arial, not X. Only the first match counts, a value cannot hold a double
    // quote, and a missing attribute gives a null, empty string.
    const QRegularExpression pattern(QStringLiteral("\\b%1\\s*=\\s*\"([^\"]*)\"").arg(name),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(attributes);
    return m.hasMatch() ? m.captured(1) : QString();
}

// A plain substring test, so "Courier New" and any family with "mono" in it count as fixed-width
// names.
bool NamesFixedWidthFace(const QString& face)
{
    return face.contains(QLatin1String("Courier"), Qt::CaseInsensitive) ||
           face.contains(QLatin1String("Mono"), Qt::CaseInsensitive);
}

// Asks what the families really resolve to on this system; the TypeWriter hint steers Qt's
// fallback towards a fixed-pitch face.
bool IsFixedPitch(const QStringList& families)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::TypeWriter);
    return QFontInfo(font).fixedPitch();
}

// The families of a fixed-width font that really resolves to a fixed-pitch
// face: the system's fixed font, else the first fixed-pitch family the font
// database holds. Looked up once; the fonts do not change during a run.
const QStringList& FixedWidthFamilies()
{
    static const QStringList Families = [] {
        QStringList system = QFontDatabase::systemFont(QFontDatabase::FixedFont).families();
        if (IsFixedPitch(system))
            return system;
        // The database's own flag is not trusted alone: each candidate must also resolve to a
        // fixed-pitch font. If no family passes both tests, the system list is returned anyway.
        const QStringList all = QFontDatabase::families();
        for (const QString& family : all)
            if (QFontDatabase::isFixedPitch(family) && IsFixedPitch({family}))
                return QStringList{family};
        return system;
    }();
    return Families;
}

}  // namespace

std::vector<MarkupRun> ParseMarkup(const QString& markup)
{
    // Group 1 is the slash of a closing tag, group 2 the tag name, and group 3 the attributes,
    // which must start with whitespace. So "<b>" matches, but "<br>" and "<FONTX>" do not and stay
    // text.
    static const QRegularExpression Tag(QStringLiteral("<(/?)(FONT|B)(\\s[^<>]*)?>"),
                                        QRegularExpression::CaseInsensitiveOption);
    std::vector<MarkupRun> runs;
    // The bottom state is never popped, and the bold count never goes below zero, so surplus
    // closing tags are ignored.
    std::vector<FontState> fonts{FontState{}};
    int bold = 0;
    // Adjacent tags leave no empty runs. Because runs in equal state are merged,
    // "<B>a</B><B>b</B>" gives one bold run "ab".
    const auto add = [&](const QString& text) {
        if (text.isEmpty())
            return;
        const FontState& f = fonts.back();
        if (!runs.empty() && runs.back().face == f.face && runs.back().color == f.color &&
            runs.back().bold == (bold > 0)) {
            runs.back().text += text;
            return;
        }
        runs.push_back(MarkupRun{text, f.face, f.color, bold > 0});
    };

    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = Tag.globalMatch(markup); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The text before a tag takes the state from before that tag; the tag changes only what
        // follows it.
        add(markup.mid(at, m.capturedStart() - at));
        at = m.capturedEnd();
        const bool closing = !m.captured(1).isEmpty();
        const bool isFont = m.captured(2).compare(QLatin1String("FONT"), Qt::CaseInsensitive) == 0;
        if (isFont && closing) {
            if (fonts.size() > 1)
                fonts.pop_back();
        } else if (isFont) {
            // A nested FONT inherits the outer face and colour and overrides only what it names.
            // For example, in `<FONT color="clRed">x<FONT face="Courier New">y</FONT></FONT>`, y
            // is red in Courier New. An unknown colour name keeps the outer colour.
            FontState next = fonts.back();
            const QString face = Attribute(m.captured(3), QStringLiteral("face"));
            if (!face.isEmpty())
                next.face = face;
            const QColor color = MarkupColor(Attribute(m.captured(3), QStringLiteral("color")));
            if (color.isValid())
                next.color = color;
            fonts.push_back(next);
        } else {
            bold = closing ? std::max(0, bold - 1) : bold + 1;
        }
    }
    // The text after the last tag is kept with whatever tags are still open.
    add(markup.mid(at));
    return runs;
}

QString PlainText(const QString& markup)
{
    QString text;
    for (const MarkupRun& run : ParseMarkup(markup))
        text += run.text;
    return text;
}

// Classic names are tried first, then QColor's own parsing. So "CLRED" gives red, and "#ff0000" or
// "red" go through QColor.
QColor MarkupColor(const QString& name)
{
    for (const NamedColor& c : ClassicColors)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return QColor(c.color);
    const QColor color(name);
    return color.isValid() ? color : QColor();
}

QFont MarkupFont(const QFont& base, const MarkupRun& run)
{
    QFont font = base;
    // Weight is always applied, even when the run keeps base's family.
    font.setBold(run.bold);
    if (run.face.isEmpty())
        return font;
    // A family the database does not hold leaves base's family in place.
    if (QFontDatabase::hasFamily(run.face))
        font.setFamily(run.face);
    // A face that names a fixed-width font must come out fixed-width, or the
    // role words no longer line up: fontconfig may stand in another face for
    // it, proportional or one Qt does not know as fixed-pitch.
    if (NamesFixedWidthFace(run.face) && !QFontInfo(font).fixedPitch()) {
        // The whole family list is set with the TypeWriter hint, so fontconfig's substitutions
        // still lean towards fixed pitch.
        font.setFamilies(FixedWidthFamilies());
        font.setStyleHint(QFont::TypeWriter);
    }
    return font;
}

}  // namespace pravik
