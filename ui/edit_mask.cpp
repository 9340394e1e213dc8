/*
 * Parses the program's mask notation into one Position per shown character and converts between
 * that notation and Qt's. inputMask builds the Qt mask; textFromDisplay and displayFromText map
 * between the field's text and what the line edit shows; isComplete checks the required digits.
 * All of them walk m_positions index by index, so position i of a displayed string is position i
 * of the mask.
 */
#include "ui/edit_mask.h"

namespace pravik {

namespace {

// Characters with a meaning in Qt's input masks; a literal among them is
// escaped.
constexpr QStringView QtMaskMeta = u"AaNnXx90DdHhBb#><!\\[]{}";

bool Empty(QChar c, QChar blank)
{
    return c == blank || c == QLatin1Char(' ');
}

}  // namespace

EditMask::EditMask(QStringView mask)
{
    qsizetype i = 0;
    for (; i < mask.size() && mask[i] != QLatin1Char(';'); ++i) {
        const QChar c = mask[i];
        // A trailing backslash has no next character, so it falls through and is kept as a literal
        // backslash.
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            m_positions.push_back({Slot::Literal, mask[++i]});
            continue;
        }
        switch (c.unicode()) {
        case '#':
            m_positions.push_back({Slot::DigitOrSign, {}});
            break;
        case '0':
            m_positions.push_back({Slot::RequiredDigit, {}});
            break;
        case '9':
            m_positions.push_back({Slot::OptionalDigit, {}});
            break;
        default:
            m_positions.push_back({Slot::Literal, c});
        }
    }
    // After the mask: the literal flag (literals are never kept in the text
    // here), then the blank character.
    const qsizetype flagEnd = mask.indexOf(QLatin1Char(';'), i + 1);
    // For "#000,0;0;_" the loop stops at the ';' at index 6, the next ';' is at 8, and the blank
    // is the character at 9; a mask with no second ';', or with nothing after it, keeps '_'.
    if (i < mask.size() && flagEnd >= 0 && flagEnd + 1 < mask.size())
        m_blank = mask[flagEnd + 1];
}

QString EditMask::inputMask() const
{
    if (m_positions.empty())
        return {};
    QString qt;
    for (const Position& p : m_positions) {
        switch (p.slot) {
        case Slot::DigitOrSign:
            qt += QLatin1Char('#');
            break;
        case Slot::RequiredDigit:
            qt += QLatin1Char('9');
            break;
        case Slot::OptionalDigit:
            qt += QLatin1Char('0');
            break;
        case Slot::Literal:
            // A literal that is itself a Qt mask character is escaped, so that Qt shows it instead
            // of treating it as an input slot.
            if (QtMaskMeta.contains(p.literal))
                qt += QLatin1Char('\\');
            qt += p.literal;
            break;
        }
    }
    return qt + QLatin1Char(';') + m_blank;
}

bool EditMask::isLiteral(int position) const
{
    return position >= 0 && position < length() &&
           m_positions[static_cast<std::size_t>(position)].slot == Slot::Literal;
}

QString EditMask::textFromDisplay(QStringView displayed) const
{
    if (m_positions.empty())
        return displayed.toString();
    QString text;
    // Stops at whichever ends first, the mask or the displayed string.
    for (std::size_t i = 0; i < m_positions.size() && static_cast<qsizetype>(i) < displayed.size(); ++i) {
        const QChar c = displayed[static_cast<qsizetype>(i)];
        if (m_positions[i].slot != Slot::Literal && !Empty(c, m_blank))
            text += c;
    }
    return text;
}

QString EditMask::displayFromText(QStringView text) const
{
    if (m_positions.empty())
        return text.toString();
    qsizetype free = 0;
    for (const Position& p : m_positions)
        free += p.slot == Slot::Literal ? 0 : 1;
    // Traced for "5" in "#000,0": five free positions, one character and four blanks, so the
    // result is "____,5".
    const QStringView chars = text.left(free);
    qsizetype blanks = free - chars.size();
    qsizetype next = 0;
    QString shown;
    for (const Position& p : m_positions) {
        if (p.slot == Slot::Literal)
            shown += p.literal;
        else if (blanks > 0) {
            shown += m_blank;
            --blanks;
        } else
            shown += chars[next++];
    }
    return shown;
}

bool EditMask::isComplete(QStringView displayed) const
{
    for (std::size_t i = 0; i < m_positions.size(); ++i) {
        if (m_positions[i].slot != Slot::RequiredDigit)
            continue;
        const auto at = static_cast<qsizetype>(i);
        // If the displayed string is shorter than the mask, each required position past its end
        // counts as unfilled.
        if (at >= displayed.size() || Empty(displayed[at], m_blank))
            return false;
    }
    return true;
}

}  // namespace pravik
