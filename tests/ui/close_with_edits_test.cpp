// Closing the window while the configuration on screen holds edits that
// were neither sent to a device nor saved: the close asks (send, discard,
// stay); with nothing pending it closes as it always has.
#include "tests/support/wire_peer.h"
#include "tests/ui/window_under_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace pravik;
using namespace pravik::testing;

namespace {

using Answer = Prompter::PendingEdits;

// Both tests compare the close question against this exact text.
const QString Question = QStringLiteral(
    "Changes to the configuration on screen were neither sent to the device nor saved to a file.\r\n"
    "Send them to the device before closing?");

// Closes through the button and tells whether the window went.
bool Closes(WindowUnderTest& w)
{
    // Closing goes through the window's close; the panel's visibility afterwards tells whether the
    // close went through.
    w.close();
    return !w.panel().isVisible();
}

// What the user does before closing, and whether that leaves edits pending.
struct Scenario {
    const char* name;
    // The steps get the window and the path of the register file written at the start of the test.
    std::function<void(WindowUnderTest&, const QString& file)> steps;
    bool pending;
};

void Rename(WindowUnderTest& w, const char* name)
{
    // Finds the channel name field by its object name and replaces its text.
    w.find<QLineEdit>("NazwaKanalu")->setText(QLatin1String(name));
}

TEST(CloseWithEdits, OnlyEditsNeitherSentNorSavedMakeTheCloseAsk)
{
    QTemporaryDir dir;
    const Scenario scenarios[] = {
        {"fresh start", [](WindowUnderTest&, const QString&) {}, false},
        {"another kind picked", [](WindowUnderTest& w, const QString&) { w.pick("cbTypUrzadzenia", 6); },
         false},
        {"a file loaded",
         [](WindowUnderTest& w, const QString& file) {
             w.prompter().openName = file;
             // Yes takes the kind stored in the file.
             w.prompter().answers = {Operator::Answer::Yes};  // take the file's kind
             w.click("odczytPliku");
         },
         false},
        {"an edit saved to a file",
         [](WindowUnderTest& w, const QString& file) {
             Rename(w, "Kiln");
             // The save goes to a new name, so the source file stays as the other scenarios expect
             // it.
             w.prompter().saveName = file + QStringLiteral(".copy.dlc");
             w.click("zapisPliku");
         },
         false},
        {"an edit taken back",
         [](WindowUnderTest& w, const QString&) {
             auto* brightness = w.find<QSpinBox>("Jasnosc");
             const int shown = brightness->value();
             // Picks 40 when the shown value is already 35, so the spinner really changes before
             // it is set back.
             brightness->setValue(shown == 35 ? 40 : 35);
             brightness->setValue(shown);
         },
         false},
        {"a channel name typed", [](WindowUnderTest& w, const QString&) { Rename(w, "Kiln"); }, true},
        {"a display value changed",
         [](WindowUnderTest& w, const QString&) { w.find<QSpinBox>("Jasnosc")->setValue(35); }, true},
        {"a file loaded, then edited",
         [](WindowUnderTest& w, const QString& file) {
             w.prompter().openName = file;
             w.prompter().answers = {Operator::Answer::Yes};
             w.click("odczytPliku");
             Rename(w, "Kiln");
         },
         true},
        {"a channel edited, then another shown",
         [](WindowUnderTest& w, const QString&) {
             w.pick("cbTypUrzadzenia", 6);
             Rename(w, "Kiln");
             // Yes stores the edit into channel 1 when channel 2 is shown; it still counts as
             // pending, since it was neither sent nor saved.
             w.prompter().answers = {Operator::Answer::Yes};  // apply to channel 1
             ShowChannel(w, 2);
         },
         true},
    };
    // A register file of kind 6 with a name in channel 1.
    const QString file = dir.filePath(QStringLiteral("boiler.dlc"));
    {
        // Writes, once, the kind-6 file with "Boiler" in channel 1; the later scenarios load it or
        // save copies of it.
        WindowUnderTest w;
        w.pick("cbTypUrzadzenia", 6);
        Rename(w, "Boiler");
        w.prompter().saveName = file;
        w.click("zapisPliku");
        ASSERT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
    }
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        WindowUnderTest w;
        s.steps(w, file);
        EXPECT_EQ(w.panel().editsPending(), s.pending);
        // Only the message boxes raised by the close are counted.
        const auto before = w.prompter().boxes.size();
        // Asked, the default answer stays; not asked, the window goes.
        EXPECT_EQ(Closes(w), !s.pending);
        EXPECT_EQ(w.prompter().boxes.size() - before, s.pending ? 1u : 0u);
        if (s.pending) {
            EXPECT_EQ(w.prompter().boxes.back().text, Question);
            EXPECT_EQ(w.prompter().sendCaption, QStringLiteral("Send to device"));
            EXPECT_TRUE(w.panel().editsPending()) << "looking at the edits changed them";
            EXPECT_TRUE(w.settingsText().isEmpty()) << "a window that stays writes no settings";
            // Discard lets the second close go through with the edits dropped.
            w.prompter().pendingEditsAnswers = {Answer::Discard};
            EXPECT_TRUE(Closes(w));
        }
        // Every window that closed must have written its settings.
        EXPECT_FALSE(w.settingsText().isEmpty());
    }
}

// The same port number is given to the simulated peer and to the window's numerRS setting.
constexpr int Port = 7;

class CloseWithEditsOnTheLine : public ::testing::Test {
  protected:
    void start(const QStringList& simArguments)
    {
        // The peer is started on the port inside the ports folder before the window exists, so the
        // window finds it when it opens the line.
        m_sim = std::make_unique<SimPeer>(m_ports, Port, QStringList{"--speed", "115200"} + simArguments);
        ASSERT_TRUE(m_sim->ready());
        m_window = std::make_unique<WindowUnderTest>(QStringList{}, &m_settings);
    }

    const QString m_settings = Settings({{"numerRS", Port}, {"predkoscRS", 7}, {"adresMB", 0}});
    PortsFolder m_ports;
    std::unique_ptr<SimPeer> m_sim;
    std::unique_ptr<WindowUnderTest> m_window;
};

// "Send" runs the normal write: the device holds the edit afterwards and the
// window goes; a device read and a write leave nothing pending.
TEST_F(CloseWithEditsOnTheLine, SendWritesTheEditsToTheDeviceAndCloses)
{
    // Kind 19 lets the device read fill the brightness spinner and the channel name.
    start({"--kind", "19"});
    WindowUnderTest& w = *m_window;
    w.click("OdczytYXP");
    ASSERT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
    EXPECT_FALSE(w.panel().editsPending()) << "a device read is what is kept";
    w.click("ZapisYXP");
    ASSERT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
    EXPECT_FALSE(w.panel().editsPending()) << "a device write is what is kept";

    w.find<QSpinBox>("Jasnosc")->setValue(35);
    Rename(w, "Boiler");
    // Send runs the normal register write before the window closes.
    w.prompter().pendingEditsAnswers = {Answer::Send};
    EXPECT_TRUE(Closes(w));
    EXPECT_EQ(w.prompter().texts(), QStringList{Question});
    EXPECT_EQ(w.panel().statusPanel(1), QStringLiteral("Device registers writing"));
    EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));

    // A new window reads the device again, which proves the edits reached it.
    WindowUnderTest again({}, &m_settings);
    again.click("OdczytYXP");
    ASSERT_EQ(again.panel().statusPanel(3), QStringLiteral("DONE"));
    EXPECT_EQ(again.find<QSpinBox>("Jasnosc")->value(), 35);
    EXPECT_EQ(again.find<QLineEdit>("NazwaKanalu")->text(), QStringLiteral("Boiler"));
    EXPECT_TRUE(Closes(again));
}

// A send that fails says why as every write does, and the window stays with
// the edits still on screen.
TEST_F(CloseWithEditsOnTheLine, FailedSendKeepsTheWindowAndItsEdits)
{
    // The locked option makes the device refuse register writes.
    start({"--kind", "19", "--locked"});
    WindowUnderTest& w = *m_window;
    w.click("OdczytYXP");
    ASSERT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
    Rename(w, "Boiler");
    w.prompter().pendingEditsAnswers = {Answer::Send};
    EXPECT_FALSE(Closes(w));
    // Two boxes are shown: the close question and the error from the failed write.
    ASSERT_EQ(w.prompter().boxes.size(), 2u);
    EXPECT_TRUE(w.prompter().boxes[1].text.startsWith(QStringLiteral("Write to registers is locked !\r\n")));
    EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("ERROR"));
    EXPECT_EQ(w.find<QLineEdit>("NazwaKanalu")->text(), QStringLiteral("Boiler"));
    EXPECT_TRUE(w.panel().editsPending());
    // The close button stays enabled, so the user can try again.
    EXPECT_TRUE(w.find<QWidget>("Zamknij")->isEnabled());
}

}  // namespace
