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

const QString Refusal = QStringLiteral("Invalid input value.\r\nUse escape key to abandon changes.");

class MaskedEditTest : public testing::Test {
  protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        for (MaskedEdit* edit : {high, low}) {
            layout->addWidget(edit);
            edit->setEditMask(QStringLiteral("#000,0;0;_"));
            edit->setReporter([this](const QString& message) { reported << message; });
        }
        high->setFieldText(QStringLiteral("+1000"));
        low->setFieldText(QStringLiteral("+0000"));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        high->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(high->hasFocus());
    }

    QWidget window;
    MaskedEdit* high = new MaskedEdit(&window);
    MaskedEdit* low = new MaskedEdit(&window);
    QStringList reported;
};

}  // namespace

TEST_F(MaskedEditTest, ShowsTextsRightAlignedAndKeepsDigitsAcrossMasks)
{
    EXPECT_EQ(high->displayText(), QStringLiteral("+100,0"));
    EXPECT_EQ(high->fieldText(), QStringLiteral("+1000"));
    EXPECT_EQ(high->fieldNumber(), 1000);

    high->setEditMask(QStringLiteral("#00,00;0;_"));  // two decimals now
    EXPECT_EQ(high->displayText(), QStringLiteral("+10,00"));
    EXPECT_EQ(high->fieldText(), QStringLiteral("+1000"));

    high->setEditMask(QStringLiteral("0,00;0;_"));
    high->setFieldText(QStringLiteral("12"));
    EXPECT_EQ(high->displayText(), QStringLiteral("_,12"));
    EXPECT_EQ(high->fieldText(), QStringLiteral("12"));
    EXPECT_FALSE(high->isComplete());
    high->setFieldText(QStringLiteral("000"));
    EXPECT_EQ(high->displayText(), QStringLiteral("0,00"));
    EXPECT_TRUE(high->isComplete());
}

TEST_F(MaskedEditTest, TypingFillsThePositionsAroundTheComma)
{
    high->setCursorPosition(0);
    QTest::keyClicks(high, QStringLiteral("-0005"));
    EXPECT_EQ(high->displayText(), QStringLiteral("-000,5"));
    EXPECT_EQ(high->fieldText(), QStringLiteral("-0005"));
    EXPECT_EQ(high->fieldNumber(), -5);

    high->setCursorPosition(0);
    QTest::keyClicks(high, QStringLiteral("+1234"));
    EXPECT_EQ(high->fieldNumber(), 1234);  // +123,4

    // A limit that replaces the text while the user types leaves the caret.
    high->setCursorPosition(2);
    high->setFieldText(QStringLiteral("+9999"));
    EXPECT_EQ(high->displayText(), QStringLiteral("+999,9"));
    EXPECT_EQ(high->cursorPosition(), 2);
}

TEST_F(MaskedEditTest, LeavingWithAMissingDigitIsRefusedUntilEscape)
{
    high->end(false);
    QTest::keyClick(high, Qt::Key_Backspace);
    EXPECT_EQ(high->displayText(), QStringLiteral("+100,_"));
    EXPECT_FALSE(high->isComplete());

    QTest::keyClick(high, Qt::Key_Tab);
    EXPECT_EQ(reported, QStringList{Refusal});
    EXPECT_TRUE(high->hasFocus());
    EXPECT_FALSE(low->hasFocus());

    low->setFocus(Qt::MouseFocusReason);  // a click elsewhere is refused as well
    EXPECT_EQ(reported.size(), 2);
    EXPECT_TRUE(high->hasFocus());

    QTest::keyClick(high, Qt::Key_Escape);
    EXPECT_EQ(high->displayText(), QStringLiteral("+100,0"));  // the text it had when entered
    QTest::keyClick(high, Qt::Key_Tab);
    EXPECT_TRUE(low->hasFocus());
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(MaskedEditTest, CompleteEditsLeaveAndAHiddenFieldIsNotHeld)
{
    high->setCursorPosition(0);
    QTest::keyClicks(high, QStringLiteral("+0042"));
    QTest::keyClick(high, Qt::Key_Tab);
    EXPECT_TRUE(low->hasFocus());
    EXPECT_EQ(high->fieldText(), QStringLiteral("+0042"));

    // Escape in the next field brings back its own entry text only.
    low->setCursorPosition(0);
    QTest::keyClicks(low, QStringLiteral("-9"));
    QTest::keyClick(low, Qt::Key_Escape);
    EXPECT_EQ(low->fieldText(), QStringLiteral("+0000"));

    low->end(false);
    QTest::keyClick(low, Qt::Key_Backspace);
    low->hide();  // the page arranges itself: nobody can type into it now
    EXPECT_FALSE(low->hasFocus());
    EXPECT_TRUE(reported.isEmpty());
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
