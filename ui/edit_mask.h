// An edit mask in the notation the program's field rules use, translated for
// Qt's line edits.
//
// The notation: "#000,0;0;_" is the mask "#000,0", the literal flag '0' and
// the blank character '_'. In the mask '#' is a digit, sign or blank, '0' a
// required digit, '9' an optional digit, '\' makes the next character a
// literal, and every other character is a literal shown in the field (the
// comma). The literals are not part of the field's text (every mask of the
// program says so with its flag '0'), so the text of the shown "+100,0" is
// "+1000".
//
// Qt differs: its required digit is '9' (its '0' is an optional digit), the
// blank character follows a single ';', and QLineEdit::text() keeps the
// literals while it drops the blanks. Everything that crosses between the two
// goes through this class.
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace pravik {

class EditMask {
  public:
    // An empty mask stands for a plain field.
    EditMask() = default;
    explicit EditMask(QStringView mask);

    bool isEmpty() const { return m_positions.empty(); }
    // The mask for QLineEdit::setInputMask; empty for a plain field.
    QString inputMask() const;
    QChar blank() const { return m_blank; }
    // Number of positions the field shows, literals included.
    int length() const { return static_cast<int>(m_positions.size()); }
    // True for a position that shows a fixed character (the comma).
    bool isLiteral(int position) const;

    // The field's text from what the line edit shows (displayText()): the
    // characters of the non-literal positions in order, blanks left out.
    QString textFromDisplay(QStringView displayed) const;
    // What the field shows for a text: the text's characters right-aligned
    // in the non-literal positions, blanks before them, literals in place
    // ("+1000" in "#000,0" shows "+100,0", "12" in "0,00" shows "_,12").
    // Characters beyond the positions are cut off at the end.
    QString displayFromText(QStringView text) const;
    // True when every required position holds a character.
    bool isComplete(QStringView displayed) const;

  private:
    enum class Slot { Literal, DigitOrSign, RequiredDigit, OptionalDigit };
    struct Position {
        Slot slot;
        QChar literal;
    };
    std::vector<Position> m_positions;
    QChar m_blank = QLatin1Char('_');
};

}  // namespace pravik
