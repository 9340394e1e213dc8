// The one main of the test programs that need Qt's event loop (timers,
// processes, serial ports): an application object for the whole run, then
// every test. Built twice: with PRAVIK_TEST_WIDGETS for the window tests,
// which get a widget application on Qt's offscreen platform unless the
// caller chose another. For those, PRAVIK_TEST_FONT_SIZE (points) stands in
// for a desktop whose system font has that size: what boxes, dialogs and
// other windows start from.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#ifdef PRAVIK_TEST_WIDGETS
#include <QApplication>
#include <QFont>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    // Configuration reads keep backups under $XDG_DATA_HOME: the tests' go to
    // a folder of this run (the tools they start inherit it), never to the
    // user's own.
    QTemporaryDir dataHome;
    if (dataHome.isValid())
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
#ifdef PRAVIK_TEST_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
#ifdef PRAVIK_TEST_WIDGETS
    if (const int points = qEnvironmentVariableIntValue("PRAVIK_TEST_FONT_SIZE"); points > 0) {
        QFont font = QApplication::font();
        font.setPointSize(points);
        QApplication::setFont(font);
    }
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
