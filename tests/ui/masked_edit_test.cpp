// The masked edit field as a real widget: typing into its mask, refusing to
// be left incomplete, and Escape.
#include "ui/masked_edit.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace pravik;

namespace {

// The exact message the reporter gets each time focus is refused; the refusal test compares lists
// against it whole, so the wording and the \r\n break must stay as they are.
const QString Refusal = QStringLiteral("Invalid input value.\r\nUse escape key to abandon changes.");

// Two masked fields in one window, high added to the layout before low, so Tab from the high field
// lands on the low one.
class MaskedEditTest : public testing::Test {
  protected:
    void SetUp() override
    {
        // The layout is given m_window as its parent, which makes both edits its laid-out
        // children.
        auto* layout = new QVBoxLayout(&m_window);
        for (MaskedEdit* edit : {m_high, m_low}) {
            layout->addWidget(edit);
            // The comma exists only in the display: the field text "+1000" is shown as "+100,0",
            // and fieldText gives it back without the comma.
            edit->setEditMask(QStringLiteral("#000,0;0;_"));
            // Refusals go into m_reported instead of a box, so tests can count them; none expected
            // means the list stays empty.
            edit->setReporter([this](const QString& message) { m_reported << message; });
        }
        m_high->setFieldText(QStringLiteral("+1000"));
        m_low->setFieldText(QStringLiteral("+0000"));
        // The window must be active before focus is set, because the fixture asserts hasFocus
        // right after and the tests send keys to the focused field.
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_high->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(m_high->hasFocus());
    }

    QWidget m_window;
    // Built with m_window as parent, which is declared first and so already exists; the window
    // deletes both edits when it goes.
    MaskedEdit* m_high = new MaskedEdit(&m_window);
    MaskedEdit* m_low = new MaskedEdit(&m_window);
    QStringList m_reported;
};

}  // namespace

TEST_F(MaskedEditTest, ShowsTextsRightAlignedAndKeepsDigitsAcrossMasks)
{
    EXPECT_EQ(m_high->displayText(), QStringLiteral("+100,0"));
    EXPECT_EQ(m_high->fieldText(), QStringLiteral("+1000"));
    EXPECT_EQ(m_high->fieldNumber(), 1000);

    // A new mask keeps the digits and moves only the comma: "+1000" reads "+10,00" under two
    // decimals.
    m_high->setEditMask(QStringLiteral("#00,00;0;_"));  // two decimals now
    EXPECT_EQ(m_high->displayText(), QStringLiteral("+10,00"));
    EXPECT_EQ(m_high->fieldText(), QStringLiteral("+1000"));

    m_high->setEditMask(QStringLiteral("0,00;0;_"));
    // A short text fills from the right: "12" takes the last two of three digit places, leaving
    // "_,12", which counts as incomplete.
    m_high->setFieldText(QStringLiteral("12"));
    EXPECT_EQ(m_high->displayText(), QStringLiteral("_,12"));
    EXPECT_EQ(m_high->fieldText(), QStringLiteral("12"));
    EXPECT_FALSE(m_high->isComplete());
    m_high->setFieldText(QStringLiteral("000"));
    EXPECT_EQ(m_high->displayText(), QStringLiteral("0,00"));
    EXPECT_TRUE(m_high->isComplete());
}

TEST_F(MaskedEditTest, TypingFillsThePositionsAroundTheComma)
{
    m_high->setCursorPosition(0);
    // Typing from position 0 steps over the comma, so "-0005" ends up as "-000,5" and the number
    // is the digits without the comma, -5.
    QTest::keyClicks(m_high, QStringLiteral("-0005"));
    EXPECT_EQ(m_high->displayText(), QStringLiteral("-000,5"));
    EXPECT_EQ(m_high->fieldText(), QStringLiteral("-0005"));
    EXPECT_EQ(m_high->fieldNumber(), -5);

    m_high->setCursorPosition(0);
    QTest::keyClicks(m_high, QStringLiteral("+1234"));
    EXPECT_EQ(m_high->fieldNumber(), 1234);  // +123,4

    // A limit that replaces the text while the user types leaves the caret.
    m_high->setCursorPosition(2);
    // A replacement while editing must not move the caret from 2.
    m_high->setFieldText(QStringLiteral("+9999"));
    EXPECT_EQ(m_high->displayText(), QStringLiteral("+999,9"));
    EXPECT_EQ(m_high->cursorPosition(), 2);
}

TEST_F(MaskedEditTest, LeavingWithAMissingDigitIsRefusedUntilEscape)
{
    // The caret goes to the end without selecting, so Backspace clears only the last digit.
    m_high->end(false);
    QTest::keyClick(m_high, Qt::Key_Backspace);
    EXPECT_EQ(m_high->displayText(), QStringLiteral("+100,_"));
    EXPECT_FALSE(m_high->isComplete());

    QTest::keyClick(m_high, Qt::Key_Tab);
    EXPECT_EQ(m_reported, QStringList{Refusal});
    EXPECT_TRUE(m_high->hasFocus());
    EXPECT_FALSE(m_low->hasFocus());

    // A focus change made in code is refused like Tab, adding a second report.
    m_low->setFocus(Qt::MouseFocusReason);  // a click elsewhere is refused as well
    EXPECT_EQ(m_reported.size(), 2);
    EXPECT_TRUE(m_high->hasFocus());

    // Escape restores the text held on entry; after that Tab leaves without a new report.
    QTest::keyClick(m_high, Qt::Key_Escape);
    EXPECT_EQ(m_high->displayText(), QStringLiteral("+100,0"));  // the text it had when entered
    QTest::keyClick(m_high, Qt::Key_Tab);
    EXPECT_TRUE(m_low->hasFocus());
    EXPECT_EQ(m_reported.size(), 2);
}

TEST_F(MaskedEditTest, CompleteEditsLeaveAndAHiddenFieldIsNotHeld)
{
    m_high->setCursorPosition(0);
    QTest::keyClicks(m_high, QStringLiteral("+0042"));
    QTest::keyClick(m_high, Qt::Key_Tab);
    EXPECT_TRUE(m_low->hasFocus());
    EXPECT_EQ(m_high->fieldText(), QStringLiteral("+0042"));

    // Escape in the next field brings back its own entry text only.
    m_low->setCursorPosition(0);
    // Escape in the low field restores its own "+0000", not what the high field held.
    QTest::keyClicks(m_low, QStringLiteral("-9"));
    QTest::keyClick(m_low, Qt::Key_Escape);
    EXPECT_EQ(m_low->fieldText(), QStringLiteral("+0000"));

    m_low->end(false);
    QTest::keyClick(m_low, Qt::Key_Backspace);
    // Hidden while incomplete, the field gives up focus and reports nothing.
    m_low->hide();  // the page arranges itself: nobody can type into it now
    EXPECT_FALSE(m_low->hasFocus());
    EXPECT_TRUE(m_reported.isEmpty());
}
