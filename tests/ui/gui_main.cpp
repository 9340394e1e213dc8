// GUI tests run on Qt's offscreen platform unless told otherwise.
// PRAVIK_TEST_FONT_SIZE (points) stands in for a desktop whose system font
// has that size: what boxes, dialogs and other windows start from.
#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const int points = qEnvironmentVariableIntValue("PRAVIK_TEST_FONT_SIZE"); points > 0) {
        QFont font = QApplication::font();
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
