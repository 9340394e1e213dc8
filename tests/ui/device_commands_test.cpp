// The device commands pressed in the window against the virtual device on a
// pseudo-terminal: what the status bar, the boxes and the pages show.
#include "tests/support/wire_peer.h"
#include "tests/ui/window_under_test.h"

#include "ui/progress_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace pravik;
using namespace pravik::testing;

namespace {

constexpr int Port = 7;

// The window set to talk to COM7 at 115200 bit/s, address 0 (any device).
class DeviceCommands : public ::testing::Test {
  protected:
    void start(const QStringList& simArguments)
    {
        m_sim = std::make_unique<SimPeer>(m_ports, Port, QStringList{"--speed", "115200"} + simArguments);
        ASSERT_TRUE(m_sim->ready());
        const QString settings = Settings({{"numerRS", Port}, {"predkoscRS", 7}, {"adresMB", 0}});
        m_window = std::make_unique<WindowUnderTest>(QStringList{}, &settings);
        ASSERT_EQ(m_window->panel().linkTarget().port, Port);
    }
    QString task() { return m_window->panel().statusPanel(1); }
    QString result() { return m_window->panel().statusPanel(3); }

    PortsFolder m_ports;
    std::unique_ptr<SimPeer> m_sim;
    std::unique_ptr<WindowUnderTest> m_window;
};

TEST_F(DeviceCommands, ReadAdoptsTheDeviceAndFillsThePages)
{
    start({"--kind", "6", "--serial", "0A17:0042", "--used", "2048", "--memory", "4096"});
    WindowUnderTest& w = *m_window;
    w.click("OdczytYXP");
    EXPECT_EQ(w.prompter().texts(), QStringList{});
    EXPECT_EQ(task(), QStringLiteral("Device registers reading"));
    EXPECT_EQ(result(), QStringLiteral("DONE"));
    EXPECT_EQ(w.panel().image().kind(), 6);
    EXPECT_EQ(w.find<QComboBox>("cbTypUrzadzenia")->currentIndex(), 6);
    EXPECT_TRUE(w.panel().windowTitle().endsWith(QStringLiteral("[Data Logger I + 2·ER]")));
    EXPECT_EQ(w.find<QLabel>("Seryjny")->text(), QStringLiteral("0A17 P 042"));
    EXPECT_TRUE(w.find<QLabel>("wersja")->text().startsWith(QStringLiteral("3.34  ( b.1")));
    EXPECT_EQ(w.find<QLabel>("Pamiec")->text(), QStringLiteral("4096"));
    EXPECT_EQ(w.find<QProgressBar>("Zajete")->value(), 50);
    EXPECT_TRUE(w.find<QPushButton>("OdczytYXP")->isEnabled());
    EXPECT_FALSE(w.panel().findChild<TDialog*>()->isVisible());
}

TEST_F(DeviceCommands, EditedValueGoesToTheDeviceAndComesBack)
{
    start({"--kind", "19"});
    WindowUnderTest& w = *m_window;
    w.click("OdczytYXP");
    ASSERT_EQ(result(), QStringLiteral("DONE"));
    w.find<QSpinBox>("Jasnosc")->setValue(35);
    w.find<QLineEdit>("NazwaKanalu")->setText(QStringLiteral("Boiler"));

    w.click("ZapisYXP");
    EXPECT_EQ(w.prompter().texts(), QStringList{});
    EXPECT_EQ(task(), QStringLiteral("Device registers writing"));
    EXPECT_EQ(result(), QStringLiteral("DONE"));

    w.find<QSpinBox>("Jasnosc")->setValue(70);
    w.find<QLineEdit>("NazwaKanalu")->clear();
    w.click("OdczytYXP");
    EXPECT_EQ(w.find<QSpinBox>("Jasnosc")->value(), 35);
    EXPECT_EQ(w.find<QLineEdit>("NazwaKanalu")->text(), QStringLiteral("Boiler"));
}

TEST_F(DeviceCommands, ClockAndLockRunFromTheirButtons)
{
    start({"--kind", "0"});
    WindowUnderTest& w = *m_window;
    w.prompter().answers = {Operator::Answer::Yes};
    w.click("Synchro");
    ASSERT_EQ(w.prompter().boxes.size(), 1u);
    EXPECT_TRUE(w.prompter().boxes[0].text.startsWith(QStringLiteral("Reversing device clock")));
    EXPECT_EQ(w.prompter().boxes[0].defaultButton, Operator::Answer::No);
    EXPECT_EQ(task(), QStringLiteral("Clock synchronization"));
    EXPECT_EQ(result(), QStringLiteral("DONE"));

    w.click("Blokada");
    EXPECT_EQ(task(), QStringLiteral("Locking write to device registers"));
    EXPECT_EQ(result(), QStringLiteral("DONE"));

    // Locked now: a write is refused with the device's own explanation.
    w.click("ZapisYXP");
    EXPECT_TRUE(w.prompter().texts().last().startsWith(QStringLiteral("Write to registers is locked !\r\n")));
    EXPECT_EQ(result(), QStringLiteral("ERROR"));
    EXPECT_TRUE(w.find<QPushButton>("ZapisYXP")->isEnabled());
}

TEST_F(DeviceCommands, EraseDisablesTheCommandsAndEnablesThemAfterAnError)
{
    start({"--kind", "0", "--in-menu", "--erase-not-ready-at", "30"});
    WindowUnderTest& w = *m_window;
    QStringList enabledDuringError;
    w.prompter().answers = {Operator::Answer::Yes, Operator::Answer::Ok};
    w.prompter().onBox = [&](const ScriptedPrompter::Box& box) {
        if (box.text.startsWith(QStringLiteral("An error occur")))
            for (const char* name :
                 {"ustawienia", "OdczytYXP", "ZapisYXP", "odczytPliku", "zapisPliku", "Zamknij"})
                if (w.find<QWidget>(name)->isEnabled())
                    enabledDuringError << QLatin1String(name);
    };
    w.click("Kasuj");
    ASSERT_EQ(w.prompter().boxes.size(), 3u);
    EXPECT_EQ(w.prompter().boxes[2].text,
              QStringLiteral("An error occur when erasing memory!\r\nDevice not ready"));
    EXPECT_EQ(enabledDuringError, QStringList{});
    EXPECT_EQ(task(), QStringLiteral("Logger memory erasing"));
    EXPECT_EQ(result(), QStringLiteral("ERROR"));
    for (const char* name :
         {"ustawienia", "OdczytYXP", "ZapisYXP", "odczytPliku", "zapisPliku", "Zamknij", "Kasuj"})
        EXPECT_TRUE(w.find<QWidget>(name)->isEnabled()) << name;
    EXPECT_FALSE(w.panel().findChild<TDialog*>()->isVisible());
}

TEST_F(DeviceCommands, NoBoxOpensOverTheProgressDialog)
{
    // An error in the middle of a read, an erase that fails, one that
    // succeeds: each box comes with the dialog out of the way, and the
    // dialog does not come back once the task is over.
    const struct {
        QStringList sim;
        const char* button;
        std::deque<Operator::Answer> answers;
        const char* lastBox;
    } cases[] = {
        {{"--kind", "19", "--exception", "40:2"}, "OdczytYXP", {}, "Device error: Modbus exception"},
        {{"--kind", "0", "--in-menu", "--erase-not-ready-at", "30"},
         "Kasuj",
         {Operator::Answer::Yes, Operator::Answer::Ok},
         "An error occur when erasing memory!"},
        {{"--kind", "0", "--in-menu", "--erase-step", "50"},
         "Kasuj",
         {Operator::Answer::Yes, Operator::Answer::Ok},
         "Device memory erased."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastBox);
        m_window.reset();
        m_sim.reset();
        start(c.sim);
        WindowUnderTest& w = *m_window;
        auto* dialog = w.panel().findChild<TDialog*>();
        int shown = 0;
        QObject::connect(dialog, &TDialog::shownChanged, [&](bool on) { shown += on ? 1 : 0; });
        QStringList coveredBoxes;
        w.prompter().answers = c.answers;
        w.prompter().onBox = [&](const ScriptedPrompter::Box& box) {
            if (dialog->isVisible())
                coveredBoxes << box.text;
        };
        w.click(c.button);
        ASSERT_FALSE(w.prompter().boxes.empty());
        EXPECT_TRUE(w.prompter().boxes.back().text.startsWith(QLatin1String(c.lastBox)))
            << w.prompter().boxes.back().text.toStdString();
        EXPECT_GE(shown, 1) << "the task never showed its dialog";
        EXPECT_EQ(coveredBoxes, QStringList{});
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(w.panel().op().dialogShown());
    }
}

// Needs a register link that ends a transfer as soon as its port goes away;
// a link that waits on the dead port instead would hang this test, so it is
// switched off until the link does.
TEST_F(DeviceCommands, PortThatVanishesDuringAReadEndsInAnErrorAndTheWindowStaysUsable)
{
    start({"--kind", "19", "--pace"});
    WindowUnderTest& w = *m_window;
    // Pull the device once the configuration is being read.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (m_sim && task() == QLatin1String("Device registers reading")) {
            m_sim.reset();
            watch.stop();
        }
    });
    watch.start();
    w.click("OdczytYXP");
    ASSERT_EQ(m_sim, nullptr) << "the read ended before the device was pulled";
    EXPECT_EQ(result(), QStringLiteral("ERROR"));
    ASSERT_FALSE(w.prompter().texts().isEmpty());
    EXPECT_FALSE(w.prompter().texts().last().isEmpty());
    EXPECT_FALSE(w.panel().findChild<TDialog*>()->isVisible());
    EXPECT_TRUE(w.find<QPushButton>("OdczytYXP")->isEnabled());

    // The device is back: the next read goes through.
    m_sim = std::make_unique<SimPeer>(m_ports, Port, QStringList{"--speed", "115200", "--kind", "19"});
    ASSERT_TRUE(m_sim->ready());
    w.click("OdczytYXP");
    EXPECT_EQ(result(), QStringLiteral("DONE"));
}

// The program's language and the device's are two lists that start alike;
// the settings file keeps the program's, whatever the device list shows.
TEST(ProgramLanguage, TheSavedLanguageIsTheOneChosenForTheProgram)
{
    constexpr int english = 1;
    constexpr int french = 2;
    constexpr int german = 4;
    PortsFolder ports;
    SimPeer sim(ports, Port,
                {"--speed", "115200", "--kind", "19", "--set", QStringLiteral("65527=%1").arg(french)});
    ASSERT_TRUE(sim.ready());

    const QString first = Settings({{"numerRS", Port}, {"predkoscRS", 7}, {"jezyk", english}});
    QString saved;
    {
        WindowUnderTest w({}, &first);
        w.pick("JezykPravik", german);
        EXPECT_EQ(w.find<QComboBox>("JezykYXP")->currentIndex(), english);
        w.close();
        saved = w.settingsText();
    }
    EXPECT_TRUE(saved.contains(QStringLiteral("jezyk=%1").arg(german))) << saved.toStdString();

    WindowUnderTest again({}, &saved);
    EXPECT_EQ(again.find<QComboBox>("JezykPravik")->currentIndex(), german);
    // A read brings the device's own language into the device list.
    again.click("OdczytYXP");
    ASSERT_EQ(again.panel().statusPanel(3), QStringLiteral("DONE"));
    EXPECT_EQ(again.find<QComboBox>("JezykYXP")->currentIndex(), french);
    EXPECT_EQ(again.find<QComboBox>("JezykPravik")->currentIndex(), german);
    again.close();
    EXPECT_TRUE(again.settingsText().contains(QStringLiteral("jezyk=%1").arg(german)))
        << again.settingsText().toStdString();
}

// Every register of this device holds its number plus 823: a kind 10 logger
// with outputs on firmware 3.5F whose every configuration value is out of
// range.
TEST(UntrustedDevice, GarbageRegistersNeverBreakTheWindow)
{
    if (!HavePymodbus())
        GTEST_SKIP() << "needs socat and python3-pymodbus";
    PortsFolder ports;
    PymodbusPeer peer(ports, Port, 115200, 823);
    ASSERT_TRUE(peer.ready());
    const QString settings = Settings({{"numerRS", Port}, {"predkoscRS", 7}, {"adresMB", 0}});
    WindowUnderTest w({}, &settings);
    w.click("OdczytYXP");
    EXPECT_EQ(w.panel().image().kind(), 10);
    EXPECT_EQ(w.panel().statusPanel(1), QStringLiteral("Device registers reading"));
    for (const char* page : {"KonfWe", "KonfWyj", "UstawieniaRej", "OpcjeInter", "Informacje"})
        w.showPage(page);
    for (QComboBox* list : w.panel().findChildren<QComboBox*>())
        EXPECT_LT(list->currentIndex(), list->count()) << list->objectName().toStdString();
    EXPECT_LE(w.find<QProgressBar>("Zajete")->value(), 100);
    // And it can be written back as it stands.
    w.click("ZapisYXP");
    EXPECT_EQ(w.panel().statusPanel(1), QStringLiteral("Device registers writing"));
}

}  // namespace
