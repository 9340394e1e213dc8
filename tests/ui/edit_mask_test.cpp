/*
 * Checks how EditMask turns a mask string into a Qt input mask, and how it maps between stored
 * text and the shown text. Stored text holds only the non-literal characters and is shown
 * right-aligned. It also checks when a shown text counts as complete, which positions are
 * literals, and the blank character. Every test runs table cases, or single calls, against a
 * freshly built EditMask.
 */
#include "ui/edit_mask.h"

#include <gtest/gtest.h>

using namespace pravik;

TEST(EditMask, TranslatesToQtInputMasks)
{
    // Judging by the cases, the digits 0 and 9 swap places in the Qt mask, and a mask with no
    // blank field gets "_".
    const struct {
        const char* mask;
        const char* qt;
    } cases[] = {
        {"#000,0;0;_", "#999,9;_"}, {"#0000;0;_", "#9999;_"}, {"0,00;0;_", "9,99;_"},
        {"#0,0;0;_", "#9,9;_"},     {"0000;0;_", "9999;_"},   {"99;0; ", "00; "},
        {"0\\0;0;_", "9\\0;_"},     {"#000", "#999;_"},       {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditMask(QString::fromLatin1(c.mask)).inputMask(), QString::fromLatin1(c.qt)) << c.mask;
}

TEST(EditMask, TextIsTheNonLiteralCharactersAndShowsRightAligned)
{
    const struct {
        const char* mask;
        const char* text;
        const char* shown;
        bool complete;
    } cases[] = {
        {"#000,0;0;_", "+1000", "+100,0", true},
        {"#000,0;0;_", "-0005", "-000,5", true},
        {"#000,0;0;_", "+9999", "+999,9", true},
        {"#00,00;0;_", "+1234", "+12,34", true},  // the same stored 1234 with two decimals
        {"#0000;0;_", "+1234", "+1234", true},
        {"0,00;0;_", "000", "0,00", true},
        {"0,00;0;_", "012", "0,12", true},
        {"#0,0;0;_", "+00", "+0,0", true},
        {"#000;0;_", "+012", "+012", true},
        {"#000,0;0;_", "1000", "_100,0", true},  // the sign position may stay blank
        {"#000,0;0;_", "12", "___1,2", false},
        {"0,00;0;_", "", "_,__", false},
        {"0,00;0;_", "12345", "1,23", true},  // cut off at the end
    };
    for (const auto& c : cases) {
        const EditMask mask(QString::fromLatin1(c.mask));
        // The text fills positions from the right, so "12" under "#000,0" becomes "___1,2", with
        // blanks padding the left.
        const QString shown = mask.displayFromText(QString::fromLatin1(c.text));
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.mask << ' ' << c.text;
        EXPECT_EQ(mask.isComplete(shown), c.complete) << c.mask << ' ' << c.text;
        // Only texts that fit are round-tripped; "12345" under "0,00" is cut to "1,23" and cannot
        // come back whole.
        if (QString::fromLatin1(c.text).size() <= shown.size()) {
            EXPECT_EQ(mask.textFromDisplay(shown), QString::fromLatin1(c.text)) << c.mask << ' ' << c.text;
        }
    }
}

TEST(EditMask, DisplayedBlanksAreNotPartOfTheText)
{
    const EditMask mask(u"#000,0;0;_");
    EXPECT_EQ(mask.textFromDisplay(u"+1_3,4"), QStringLiteral("+134"));
    EXPECT_FALSE(mask.isComplete(u"+1_3,4"));
    EXPECT_EQ(mask.textFromDisplay(u"____,_"), QString());
    EXPECT_FALSE(mask.isComplete(u"____,_"));
    // A blank is accepted at the sign position '#' but not at the digit '0' positions.
    EXPECT_TRUE(mask.isComplete(u"_123,4"));  // '#' may stay blank
    EXPECT_FALSE(mask.isComplete(u"+12"));    // shorter than the mask
    // Positions index the shown text: under "#000,0", position 4 is the comma, 3 is a digit and 6
    // lies past the six-character field.
    EXPECT_TRUE(mask.isLiteral(4));
    EXPECT_FALSE(mask.isLiteral(3));
    EXPECT_FALSE(mask.isLiteral(6));
    // The third field of the mask gives the blank character.
    EXPECT_EQ(EditMask(u"00;0;*").blank(), QLatin1Char('*'));
}
