// "Find devices..." on the interface page against a bus of virtual devices
// on a pseudo-terminal: the dialog's list filling while the search runs,
// Stop, the commands held meanwhile, and the line of a device taken back to
// the page.
#include "tests/support/wire_peer.h"
#include "tests/ui/window_under_test.h"

#include "ui/scan_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace pravik;
using namespace pravik::testing;

namespace {

constexpr int Port = 23;

QStringList Bus(const QString& speed, const QStringList& devices)
{
    QStringList args{QStringLiteral("--speed"), speed};
    for (const QString& d : devices)
        args << QStringLiteral("--device") << d;
    return args;
}

class FindDevices : public ::testing::Test {
  protected:
    // The window on COM23 at the speed of that item, address 0, in English.
    void start(const QStringList& bus, int speedIndex)
    {
        m_bus = std::make_unique<SimPeer>(m_ports, Port, bus);
        ASSERT_TRUE(m_bus->ready());
        const QString settings =
            Settings({{"numerRS", Port}, {"predkoscRS", speedIndex}, {"adresMB", 0}, {"jezyk", 1}});
        m_window = std::make_unique<WindowUnderTest>(QStringList{}, &settings);
        ASSERT_EQ(m_window->panel().linkTarget().port, Port);
    }

    // Presses the page's button; the dialog it opened.
    ScanDialog* open()
    {
        m_window->click("findDevices");
        return m_window->panel().findChild<ScanDialog*>();
    }

    template <typename Widget> static Widget* in(ScanDialog* d, const char* name)
    {
        return d->findChild<Widget*>(QLatin1String(name));
    }

    static QStringList row(ScanDialog* d, int n)
    {
        QStringList texts;
        const QTreeWidgetItem* item = in<QTreeWidget>(d, "scanFound")->topLevelItem(n);
        for (int c = 0; item && c < item->columnCount(); ++c)
            texts << item->text(c);
        return texts;
    }

    // The commands a task holds, each with whether it is enabled.
    std::vector<bool> commands()
    {
        std::vector<bool> on;
        for (const char* name :
             {"ustawienia", "OdczytYXP", "ZapisYXP", "odczytPliku", "zapisPliku", "Zamknij"})
            on.push_back(m_window->find<QWidget>(name)->isEnabled());
        return on;
    }

    PortsFolder m_ports;
    std::unique_ptr<SimPeer> m_bus;
    std::unique_ptr<WindowUnderTest> m_window;
};

const std::vector<bool> AllOn(6, true);
const std::vector<bool> AllOff(6, false);

TEST_F(FindDevices, TheListFillsWhileTheSearchRunsStopEndsItAndADoubleClickTakesTheLine)
{
    // Two devices share address 9; 17 tells a kind, version and serial.
    start(Bus("115200", {"3:19", "9:19", "9:7", "17:7:3.10:BEEF0123"}), 7);
    WindowUnderTest& w = *m_window;
    ScanDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Preset from the page, and searching at once.
    EXPECT_EQ(in<TComPortComboBox>(dialog, "scanPort")->SelectedPort(), Port);
    EXPECT_EQ(in<QComboBox>(dialog, "scanSpeed")->currentText(), QStringLiteral("115200"));
    EXPECT_TRUE(dialog->scanning());
    EXPECT_EQ(commands(), AllOff);
    EXPECT_FALSE(in<QPushButton>(dialog, "scanStart")->isEnabled());

    auto* list = in<QTreeWidget>(dialog, "scanFound");
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() == 3; }, 30000));
    // The walk goes on to 199: these came while it runs. The bar stands at
    // least at 17, the address of the last device found; the search tells
    // the next address only once it asks it.
    EXPECT_TRUE(dialog->scanning());
    EXPECT_EQ(commands(), AllOff);
    auto* bar = in<QProgressBar>(dialog, "scanProgress");
    EXPECT_GE(bar->value(), 17);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() > 17; }, 10000));
    EXPECT_TRUE(in<QLabel>(dialog, "scanState")
                    ->text()
                    .startsWith(QStringLiteral("Searching: 115200 bit/s, address ")));
    EXPECT_EQ(row(dialog, 0)[0], QStringLiteral("3"));
    EXPECT_EQ(row(dialog, 0)[2], QStringLiteral("Data Logger mV,RTD,TC + 2·ER"));
    EXPECT_EQ(row(dialog, 1), (QStringList{"9", "115200", "several devices (collision)", "", ""}));
    EXPECT_EQ(row(dialog, 2),
              (QStringList{"17", "115200", "Data Logger RTD + 2·ER", "3.10  ( b.1 )", "BEEF P 123"}));

    const auto pressed = std::chrono::steady_clock::now();
    QTest::mouseClick(in<QPushButton>(dialog, "scanStop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->scanning(); }, 10000));
    // The request under way ends it (52 ms at this speed), not the walk.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(1000));
    EXPECT_EQ(in<QLabel>(dialog, "scanState")->text(), QStringLiteral("Search stopped."));
    EXPECT_EQ(commands(), AllOn);
    EXPECT_TRUE(in<QPushButton>(dialog, "scanStart")->isEnabled());
    EXPECT_EQ(list->topLevelItemCount(), 3);

    // A collision is no line to take.
    QPointer<ScanDialog> guard(dialog);
    const QPoint collision = list->visualItemRect(list->topLevelItem(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, collision);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, collision);
    EXPECT_EQ(w.find<QSpinBox>("adresMB")->value(), 0);
    ASSERT_TRUE(guard);
    // A double click reaches the list as a click and then the double click.
    const QPoint device17 = list->visualItemRect(list->topLevelItem(2)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, device17);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, device17);
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 5000));
    EXPECT_EQ(w.panel().linkTarget().port, Port);
    EXPECT_EQ(w.panel().linkTarget().speed, 115200);
    EXPECT_EQ(w.panel().linkTarget().slave, 17);
    EXPECT_EQ(commands(), AllOn);
    EXPECT_EQ(w.prompter().texts(), QStringList{});

    // The window's tasks reach the device at the line taken.
    w.click("OdczytYXP");
    EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
    EXPECT_EQ(w.panel().image().kind(), 7);
}

TEST_F(FindDevices, EverySpeedFindsTheDeviceAndUseTakesItsSpeed)
{
    start(Bus("57600", {"5:2:3.34:00010002"}), 3);
    WindowUnderTest& w = *m_window;
    ScanDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(in<QComboBox>(dialog, "scanSpeed")->currentText(), QStringLiteral("9600"));
    QPointer<ScanDialog> guard(dialog);
    dialog->stopScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->scanning(); }, 10000));
    EXPECT_EQ(commands(), AllOn);

    auto* speeds = in<QComboBox>(dialog, "scanSpeed");
    speeds->setCurrentIndex(speeds->count() - 1);
    EXPECT_EQ(speeds->currentText(), QStringLiteral("all speeds"));
    in<QSpinBox>(dialog, "scanFrom")->setValue(4);
    in<QSpinBox>(dialog, "scanTo")->setValue(8);
    QTest::mouseClick(in<QPushButton>(dialog, "scanStart"), Qt::LeftButton);
    EXPECT_TRUE(dialog->scanning());
    EXPECT_EQ(commands(), AllOff);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->scanning(); }, 30000));
    EXPECT_EQ(in<QLabel>(dialog, "scanState")->text(), QStringLiteral("Search finished."));
    auto* bar = in<QProgressBar>(dialog, "scanProgress");
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(bar->maximum(), 8 * 6);
    auto* list = in<QTreeWidget>(dialog, "scanFound");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(row(dialog, 0), (QStringList{"5", "57600", "Data Logger I", "3.34  ( b.1 )", "0001 P 002"}));

    // The one device is selected: "Use" takes it.
    auto* use = in<QPushButton>(dialog, "scanUse");
    ASSERT_TRUE(use->isEnabled());
    QTest::mouseClick(use, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 5000));
    EXPECT_EQ(w.find<QComboBox>("Transmisja")->currentText(), QStringLiteral("57600"));
    EXPECT_EQ(w.panel().linkTarget().slave, 5);
    EXPECT_EQ(w.panel().linkTarget().port, Port);
}

// Nothing at the page's speed: the line under the bar says what was tried
// and what to try next.
TEST_F(FindDevices, NothingFoundSaysWhatWasTriedAndWhatNext)
{
    start(Bus("57600", {"5:2"}), 3);
    ScanDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->scanning(); }, 30000));
    EXPECT_EQ(in<QLabel>(dialog, "scanState")->text(),
              QStringLiteral("No device found.\nTried COM%1 at 9600 bit/s, addresses 1-199, time-out 71 ms.\n"
                             "Next, search at all speeds.")
                  .arg(Port));
    // Every speed tried: what is left is the line itself.
    in<QComboBox>(dialog, "scanSpeed")->setCurrentIndex(in<QComboBox>(dialog, "scanSpeed")->count() - 1);
    in<QSpinBox>(dialog, "scanFrom")->setValue(6);
    in<QSpinBox>(dialog, "scanTo")->setValue(8);
    QTest::mouseClick(in<QPushButton>(dialog, "scanStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->scanning(); }, 30000));
    EXPECT_EQ(
        in<QLabel>(dialog, "scanState")->text(),
        QStringLiteral("No device found.\nTried COM%1 at 1200-115200 bit/s, addresses 6-8, time-out 52-217 "
                       "ms.\nCheck that the devices are switched on and wired to this port.")
            .arg(Port));
}

TEST_F(FindDevices, ClosingDuringTheSearchWaitsForItsEndAndKeepsThePage)
{
    start(Bus("115200", {"150:19"}), 7);
    WindowUnderTest& w = *m_window;
    ScanDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    QPointer<ScanDialog> guard(dialog);
    ASSERT_TRUE(dialog->scanning());
    QTest::mouseClick(in<QPushButton>(dialog, "scanClose"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 10000));
    EXPECT_EQ(commands(), AllOn);
    EXPECT_EQ(w.panel().linkTarget().slave, 0);
    EXPECT_EQ(w.prompter().texts(), QStringList{});
}

TEST_F(FindDevices, APortThatVanishesEndsTheSearchWithTheErrorAndWhatWasFound)
{
    start(Bus("115200", {"1:19"}), 7);
    WindowUnderTest& w = *m_window;
    ScanDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    auto* list = in<QTreeWidget>(dialog, "scanFound");
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() == 1; }, 10000));
    m_bus->kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->scanning(); }, 10000));
    EXPECT_EQ(in<QLabel>(dialog, "scanState")->text(), QStringLiteral("Search ended with an error."));
    EXPECT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(commands(), AllOn);
    ASSERT_EQ(w.prompter().boxes.size(), 1u);
    EXPECT_TRUE(w.prompter().texts()[0].contains(QStringLiteral("the port failed")))
        << w.prompter().texts()[0].toStdString();
}

}  // namespace
