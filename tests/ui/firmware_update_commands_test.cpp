// The firmware update pressed in the window against the virtual device: the
// device starts as a Modbus device (or in its bootloader), logs every
// request it hears and dumps its flash when the bootloader quits. What the
// window showed is sampled while the update runs, from the same event
// processing that lets the user press `Anuluj`; what happened is checked
// from the device's side.
//
// The bootloader answers within 35 ms windows, so these tests run alone and
// check pages and flash, never how often a request had to go out.
#include "tests/support/update_test_files.h"
#include "tests/support/wire_peer.h"
#include "tests/ui/window_under_test.h"

#include "ui/progress_dialog.h"
#include "ui/update_commands.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace pravik;
using namespace pravik::testing;

namespace {

constexpr int Port = 9;
constexpr const char* NoAnswerCheck = "Check that the device is switched on and wired to this port, and that "
                                      "its RS485 speed and address are as above.";

const QString ManualReset =
    QStringLiteral("If device will not reset automatically\r\nthen perform manual reset.");
const QString Programming = QStringLiteral("Programming device...");
const QStringList Commands{"ustawienia", "OdczytYXP", "ZapisYXP",  "odczytPliku",
                           "zapisPliku", "Importuj",  "Eksportuj", "Zamknij"};

// What the progress dialog showed at one moment of the update.
struct DialogState {
    bool visible;
    int height;
    QString label;
    int value;
    int maximum;
    bool cancelEnabled;
    bool commandsEnabled;  // any command of the window
};

class WindowUpdate : public ::testing::Test {
  public:
    void startSim(const QStringList& arguments)
    {
        sim = std::make_unique<SimPeer>(
            ports, Port,
            arguments + QStringList{QStringLiteral("--speed"), QStringLiteral("115200"),
                                    QStringLiteral("--request-log"), path("requests.log"),
                                    QStringLiteral("--boot-log"), path("boot.log"),
                                    QStringLiteral("--boot-flash-dump"), path("flash.bin"),
                                    QStringLiteral("--boot-write-reply"), QStringLiteral("xyzFO")});
        ASSERT_TRUE(sim->ready());
    }
    // The window on COM9 at 115200 bit/s, address 0; the update's fixed
    // pauses are only recorded.
    void openWindow(const QStringList& arguments = {})
    {
        const QString settings = Settings({{"numerRS", Port}, {"predkoscRS", 7}, {"adresMB", 0}});
        window = std::make_unique<WindowUnderTest>(arguments, &settings);
        ASSERT_EQ(window->panel().linkTarget().port, Port);
        window->panel().updateCommands().update().setSleep([this](int ms) { sleeps << ms; });
        dialog = window->panel().findChild<TDialog*>();
        ASSERT_NE(dialog, nullptr);
    }
    // Reads the device, which offers the update when its firmware is older
    // than the program's.
    void readDevice()
    {
        window->click("OdczytYXP");
        ASSERT_EQ(window->panel().statusPanel(3), QStringLiteral("DONE"))
            << window->prompter().texts().join(QLatin1Char('|')).toStdString();
    }
    // Presses `Bootloaduj`; while the update runs every change of the dialog
    // is recorded and then handed to the hook.
    void pressUpdate(const std::function<void(const DialogState&)>& hook = {})
    {
        QTimer sampler;
        sampler.setInterval(0);
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const DialogState now = state();
            if (states.empty() || now.label != states.back().label || now.value != states.back().value ||
                now.cancelEnabled != states.back().cancelEnabled || now.visible != states.back().visible)
                states.push_back(now);
            if (hook)
                hook(now);
        });
        sampler.start();
        window->click("Bootloaduj");
        sampler.stop();
    }
    DialogState state() const
    {
        bool commands = false;
        for (const QString& name : Commands)
            commands = commands || window->find<QWidget>(name.toLatin1().constData())->isEnabled();
        return {dialog->isVisible(),
                dialog->height(),
                dialog->findChild<QLabel*>(QStringLiteral("akcja"))->text(),
                postep()->value(),
                postep()->maximum(),
                dialog->findChild<QPushButton*>(QStringLiteral("Anuluj"))->isEnabled(),
                commands};
    }
    QProgressBar* postep() const { return dialog->findChild<QProgressBar*>(QStringLiteral("Postep")); }
    QString label(const char* name) const { return window->find<QLabel>(name)->text(); }
    bool updateEnabled() const { return window->find<QPushButton>("Bootloaduj")->isEnabled(); }
    void expectCommandsBack() const
    {
        for (const QString& name : Commands)
            EXPECT_TRUE(window->find<QWidget>(name.toLatin1().constData())->isEnabled())
                << name.toStdString();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->height(), TDialog::LabelOnly);
    }

    QString path(const char* name) const { return work.filePath(QString::fromLatin1(name)); }
    // Modbus writes the device heard (function 6 or 16).
    QStringList modbusWrites() const
    {
        return Lines(path("requests.log")).filter(QRegularExpression(QStringLiteral("^\\d+ (6|16) ")));
    }
    QStringList bootRequests() const { return Lines(path("boot.log")); }
    // Ends the device; its logs and flash dump are complete afterwards.
    void stopSim() { sim.reset(); }
    // Every page of the image went to the device, the bootloader was quit,
    // and the flash holds the image with the last four pages erased.
    void expectFlashHolds(const QString& identifier, int total)
    {
        const QStringList boot = bootRequests();
        EXPECT_EQ(boot.filter(QStringLiteral("quit")).size(), 1);
        const QStringList pages = boot.filter(QRegularExpression(QStringLiteral("^[WE] ")));
        ASSERT_FALSE(pages.isEmpty());
        const QString lastPage = QString::number(total - 1, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        EXPECT_TRUE(pages.last().startsWith(QStringLiteral("W ") + lastPage)) << pages.last().toStdString();

        const QByteArray expected = ImageBytes(identifier, work.path());
        ASSERT_EQ(expected.size(), qsizetype{total} * 256);
        QFile dump(path("flash.bin"));
        ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
        const QByteArray flash = dump.readAll();
        ASSERT_EQ(flash.size(), qsizetype{total + 4} * 256);
        EXPECT_TRUE(flash.left(qsizetype{total} * 256) == expected);
        EXPECT_EQ(flash.mid(qsizetype{total} * 256), QByteArray(qsizetype{4} * 256, char(0xFF)));
    }

    PortsFolder ports;
    QTemporaryDir work;
    std::unique_ptr<SimPeer> sim;
    std::unique_ptr<WindowUnderTest> window;
    TDialog* dialog = nullptr;
    QList<int> sleeps;
    std::vector<DialogState> states;
};

TEST_F(WindowUpdate, ButtonUpdatesTheDeviceWhileTheDialogCountsThePages)
{
    startSim({"--kind", "0", "--version", "2.00", "--build", "964", "--serial", "1234:0567"});
    openWindow();
    EXPECT_FALSE(updateEnabled());
    readDevice();
    ASSERT_TRUE(updateEnabled());
    const QString offered = label("wersjaBoot");
    EXPECT_EQ(offered, QStringLiteral("2.38  ( b.1 )"));

    pressUpdate();
    EXPECT_EQ(window->prompter().texts(), QStringList{});
    EXPECT_EQ(window->panel().statusPanel(1), QStringLiteral("Updating software"));
    EXPECT_EQ(window->panel().statusPanel(3), QStringLiteral("DONE"));
    EXPECT_EQ(sleeps, QList<int>{500});

    // While the device is asked to restart and the loader waits for its
    // bootloader, the user can cancel; once pages are written, not. Every
    // command of the window is off meanwhile.
    bool waited = false;
    int counted = 0;
    int last = 0;
    for (const DialogState& s : states) {
        if (!s.visible)
            continue;
        EXPECT_EQ(s.height, TDialog::WithButton);
        EXPECT_EQ(s.maximum, 508);
        EXPECT_FALSE(s.commandsEnabled);
        if (s.label == ManualReset) {
            waited = true;
            EXPECT_TRUE(s.cancelEnabled);
            EXPECT_EQ(s.value, 0);
        } else if (s.label == Programming) {
            EXPECT_FALSE(s.cancelEnabled);
            EXPECT_GE(s.value, last);
            last = s.value;
            ++counted;
        }
    }
    EXPECT_TRUE(waited);
    EXPECT_GT(counted, 2);  // the bar moved page by page while it was shown
    EXPECT_EQ(postep()->value(), 508);
    expectCommandsBack();

    // The device runs what was offered; in normal operation nothing newer is
    // offered now.
    EXPECT_EQ(label("wersja"), offered);
    EXPECT_FALSE(updateEnabled());

    const QStringList writes = modbusWrites();
    EXPECT_EQ(writes, (QStringList{QStringLiteral("255 16 FFFD 3 = 4D36 9696 8000"),
                                   QStringLiteral("255 16 FFFD 3 = 1234 0567 0200")}));
    stopSim();
    expectFlashHolds(QStringLiteral("017A"), 508);
}

// Firmware before 2.00 build 964 loses the logger memory in an update: the
// user is warned, and Cancel (the default) leaves the device as it was.
TEST_F(WindowUpdate, EraseWarningCancelledLeavesTheDeviceUntouched)
{
    startSim({"--kind", "0", "--version", "1.90", "--build", "900"});
    openWindow();
    readDevice();
    ASSERT_TRUE(updateEnabled());
    int dialogShown = 0;
    QObject::connect(dialog, &TDialog::shownChanged, [&](bool shown) { dialogShown += shown ? 1 : 0; });

    pressUpdate();
    const auto& boxes = window->prompter().boxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(
        QStringLiteral("During the firmware update device memory WILL BE DELETED.\r\n")));
    EXPECT_EQ(boxes[0].buttons, Operator::Buttons::OkCancel);
    EXPECT_EQ(boxes[0].icon, Operator::Icon::Warning);
    EXPECT_EQ(boxes[0].defaultButton, Operator::Answer::Cancel);

    EXPECT_EQ(dialogShown, 0);
    EXPECT_TRUE(updateEnabled());
    expectCommandsBack();
    EXPECT_EQ(modbusWrites(), QStringList{});
    stopSim();
    EXPECT_EQ(bootRequests(), QStringList{});
}

// A device that refuses the restart request never answers as a bootloader:
// the wait ends by the dialog's button, by closing the dialog, or by closing
// the main window, quietly, and the device was never programmed.
TEST_F(WindowUpdate, WaitForTheBootloaderEndsWhenTheUserCancels)
{
    struct Case {
        const char* name;
        std::function<void(TDialog&, TPanel&)> cancel;
        bool windowCloses;
    };
    const Case cases[] = {
        {"Anuluj pressed",
         [](TDialog& d, TPanel&) {
             QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Anuluj")), Qt::LeftButton);
         },
         false},
        {"dialog closed", [](TDialog& d, TPanel&) { d.close(); }, false},
        {"main window closed", [](TDialog&, TPanel& p) { p.close(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("boot.log"));
        states.clear();
        startSim({"--kind", "0", "--version", "2.00", "--build", "964", "--exception", "65533:4"});
        openWindow();
        window->find<QCheckBox>("BootZwolnij")->setChecked(true);
        readDevice();
        ASSERT_TRUE(updateEnabled());

        bool cancelled = false;
        pressUpdate([&](const DialogState& s) {
            if (!cancelled && s.visible && s.label == ManualReset && s.cancelEnabled) {
                cancelled = true;
                c.cancel(*dialog, window->panel());
            }
        });
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(window->prompter().texts(), QStringList{});
        EXPECT_EQ(window->panel().statusPanel(3), QStringLiteral("ERROR"));
        EXPECT_TRUE(updateEnabled());
        expectCommandsBack();
        EXPECT_EQ(window->panel().isVisible(), !c.windowCloses);
        if (c.windowCloses) {
            EXPECT_TRUE(window->settingsText().contains(QStringLiteral("numerRS=%1").arg(Port)));
        }
        stopSim();
        EXPECT_EQ(bootRequests(), QStringList{});
        window.reset();
    }
}

// The window is closed while pages are being written: the update goes on
// to the last page, then the window closes as usual.
TEST_F(WindowUpdate, CloseDuringProgrammingWaitsForTheLastPage)
{
    startSim({"--kind", "0", "--version", "2.00", "--build", "964"});
    openWindow();
    readDevice();
    ASSERT_TRUE(updateEnabled());

    std::optional<bool> closedAtOnce;
    bool visibleAfterClose = false;
    int closedAtPage = 0;
    pressUpdate([&](const DialogState& s) {
        if (!closedAtOnce && s.label == Programming && s.value >= 20) {
            closedAtPage = s.value;
            closedAtOnce = window->panel().close();
            visibleAfterClose = window->panel().isVisible();
        }
    });
    ASSERT_TRUE(closedAtOnce.has_value());
    EXPECT_FALSE(*closedAtOnce);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_LT(closedAtPage, 508);

    EXPECT_EQ(window->panel().statusPanel(3), QStringLiteral("DONE"));
    EXPECT_EQ(postep()->value(), 508);
    EXPECT_FALSE(window->panel().isVisible());
    EXPECT_TRUE(window->settingsText().contains(QStringLiteral("numerRS=%1").arg(Port)));
    stopSim();
    expectFlashHolds(QStringLiteral("017A"), 508);
}

// Started with "aktualizuj7": the button is on at once and writes kind 7's
// image to a device that answers only in its bootloader, without asking it
// first. The restart request reports the device's silence; the update goes
// on, and the button stays on for the next device.
TEST_F(WindowUpdate, KindUpdateModeWritesTheFixedKindWithoutIdentification)
{
    startSim({"--kind", "7", "--bootloader"});
    openWindow({QStringLiteral("aktualizuj7")});
    ASSERT_TRUE(updateEnabled());

    pressUpdate();
    EXPECT_EQ(
        window->prompter().texts(),
        QStringList{QStringLiteral("Communication error: Device not responding\r\n\r\nSerial port: COM%1 "
                                   "(%2)\r\nBaud rate: 115200 b/sec.\r\nAddress: 0\r\n\r\n%3")
                        .arg(Port)
                        .arg(sim->linePath(), QLatin1String(NoAnswerCheck))});
    EXPECT_EQ(window->panel().statusPanel(3), QStringLiteral("DONE"));
    EXPECT_EQ(postep()->maximum(), 1020);
    EXPECT_EQ(postep()->value(), 1020);
    EXPECT_TRUE(updateEnabled());
    expectCommandsBack();
    stopSim();
    EXPECT_EQ(Lines(path("requests.log")), QStringList{});
    expectFlashHolds(QStringLiteral("026B"), 1020);
}

// When the update groups are offered: at start-up by the update mode, when
// the user chooses a kind, and when an identification reads the device's
// USB controller version.
TEST(UpdateGroups, StartUpAndKindChoiceFollowTheUpdateMode)
{
    struct Case {
        QStringList arguments;
        bool update;
        bool usb;
        bool usbAfterChoice;  // after the user picks kind 6 (where the list can be used)
    };
    const Case cases[] = {
        {{}, false, false, false},
        {{QStringLiteral("aktualizuj7")}, true, true, true},  // kind 7 records
        {{QStringLiteral("aktualizuj4")}, true, false, false},
        {{QStringLiteral("/fu")}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        WindowUnderTest w(c.arguments);
        EXPECT_EQ(w.find<QPushButton>("Bootloaduj")->isEnabled(), c.update);
        EXPECT_EQ(!w.find<QGroupBox>("UsbUpdateBox")->isHidden(), c.usb);
        if (!w.find<QWidget>("cbTypUrzadzenia")->isEnabled())
            continue;
        // An identification may have offered the update: choosing a kind
        // withdraws it in normal operation only.
        w.find<QPushButton>("Bootloaduj")->setEnabled(true);
        w.find<QGroupBox>("UsbUpdateBox")->show();
        w.pick("cbTypUrzadzenia", 6);
        EXPECT_EQ(w.find<QPushButton>("Bootloaduj")->isEnabled(), c.update);
        EXPECT_EQ(!w.find<QGroupBox>("UsbUpdateBox")->isHidden(), c.usbAfterChoice);
    }
}

TEST(UpdateGroups, ControllerVersionReadDecidesTheUsbGroupAndFileText)
{
    QTemporaryDir program;
    QFile file(program.filePath(QStringLiteral("ftrfb_main_1_3_05.ftd")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case {
        const char* name;
        QStringList arguments;
        const char* usb;
        bool shown;
        QString text;
    };
    const Case cases[] = {
        {"older controller", {}, "0x0203", true, QStringLiteral("VNC1L  v1.3.05")},
        {"newer controller", {}, "0x0306", false, QStringLiteral("VNC1L  v1.3.05")},
        {"any device mode", {QStringLiteral("/fu")}, "0x0306", true, QStringLiteral("VNC1L  v1.3.05")},
        {"second generation, no file", {}, "0x1203", false, QStringLiteral(" not exist")},
        {"no controller", {}, "0", false, QStringLiteral(" not exist")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortsFolder ports;
        SimPeer sim(ports, Port,
                    {"--speed", "115200", "--kind", "6", "--version", "3.34", "--usb", QLatin1String(c.usb)});
        ASSERT_TRUE(sim.ready());
        const QString settings = Settings({{"numerRS", Port}, {"predkoscRS", 7}, {"domyslnyTyp", 6}});
        WindowUnderTest w(c.arguments, &settings);
        w.panel().updateCommands().scanDriverFiles(program.path());
        w.showPage("KonfWe");

        w.click("OdczytYXP");
        ASSERT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
        EXPECT_EQ(!w.find<QGroupBox>("UsbUpdateBox")->isHidden(), c.shown);
        EXPECT_EQ(w.find<QLabel>("WersjaUsbDrv")->text(), c.text);
        // The device page shows the same when it comes into view again.
        w.find<QLabel>("WersjaUsbDrv")->clear();
        w.showPage("Informacje");
        EXPECT_EQ(w.find<QLabel>("WersjaUsbDrv")->text(), c.text);
    }
}

}  // namespace
