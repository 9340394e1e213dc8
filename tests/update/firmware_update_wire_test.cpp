// The firmware update end to end: the register link and Fwlink over a
// pseudo-terminal to the virtual device, which starts as a Modbus device (or
// in its bootloader), logs every request it hears and dumps its flash when
// the bootloader quits. What happened is checked from the device's side.
//
// The bootloader answers every page write with five bytes ending in "FO",
// which the loader takes as soon as they are in, so a whole update does not
// wait out a read time-out per page. A page that the loader had to try again
// because the machine was busy still counts once: the tests look at the
// pages and the flash, not at how often a request went out.
#include "tests/support/printers.h"
#include "tests/support/scripted_operator.h"
#include "tests/support/update_test_files.h"
#include "tests/support/wire_peer.h"
#include "tests/update/recording_loader.h"

#include "device/register_link.h"
#include "update/firmware_update.h"
#include "update/offered_firmware.h"
#include "update/update_rules.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace pravik;
using namespace pravik::testing;

namespace {

constexpr int Port = 23;
constexpr int Speed = 115200;

const QString EraseWarning = QStringLiteral(
    "During the firmware update device memory WILL BE DELETED.\r\nBefore this update download all device "
    "data "
    "with use \"Rekora Soft\".\r\n\r\nTo cancel update press \"CANCEL\" button.\r\nTo continue update press "
    "\"OK\" button.");

QStringList Args(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* a : list)
        out << QString::fromLatin1(a);
    return out;
}

class FirmwareUpdateWire : public ::testing::Test {
  public:
    PortsFolder ports;
    QTemporaryDir work;
    ScriptedOperator op;
    ConfigImage image;
    RegisterLink link{op};
    DeviceOperations ops{image, link, op};
    RecordingLoader loader;
    FirmwareUpdate update{image, link, ops, op, &loader};
    QList<int> sleeps;
    LinkTarget target{Port, Speed, 0};
    std::unique_ptr<SimPeer> sim;

    void SetUp() override
    {
        ops.setOfferedFirmwareLookup(LookUpOfferedFirmware);
        update.setSleep([this](int ms) { sleeps << ms; });
    }

    QString path(const char* name) const { return work.filePath(QString::fromLatin1(name)); }

    void startSim(const QStringList& args)
    {
        sim = std::make_unique<SimPeer>(
            ports, Port,
            args + QStringList{QStringLiteral("--speed"), QString::number(Speed),
                               QStringLiteral("--request-log"), path("requests.log"),
                               QStringLiteral("--boot-log"), path("boot.log"),
                               QStringLiteral("--boot-flash-dump"), path("flash.bin"),
                               QStringLiteral("--boot-write-reply"), QStringLiteral("xyzFO")});
        ASSERT_TRUE(sim->ready());
    }
    // Stops the device; its logs and flash dump are complete afterwards.
    void stopSim() { sim.reset(); }

    QStringList modbusRequests() const { return Lines(path("requests.log")); }
    QStringList bootRequests() const { return Lines(path("boot.log")); }
    QByteArray flash() const
    {
        QFile file(path("flash.bin"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every page from 0 to total - 1 went to the loader once, with success,
    // in order.
    void expectAllPagesWritten(int total)
    {
        const QStringList pages = loader.callsOf(QStringLiteral("page"));
        ASSERT_EQ(pages.size(), total);
        for (int page = 0; page < total; ++page)
            ASSERT_EQ(pages[page], QStringLiteral("page %1 = 0").arg(page));
        EXPECT_EQ(loader.calls.last(), QStringLiteral("close"));
    }
    // The device's flash holds the image in the pages written and is erased
    // in the last four.
    void expectFlashHolds(const QString& identifier, int total)
    {
        const QByteArray expected = ImageBytes(identifier, work.path());
        ASSERT_EQ(expected.size(), qsizetype{total} * 256);  // the information page is the last with data
        const QByteArray written = flash();
        ASSERT_EQ(written.size(), qsizetype{total + 4} * 256);
        EXPECT_TRUE(written.left(qsizetype{total} * 256) == expected);
        EXPECT_EQ(written.mid(qsizetype{total} * 256), QByteArray(qsizetype{4} * 256, char(0xFF)));
    }
    int lastIndexOf(const QString& event) const { return int(op.events.lastIndexOf(event)); }
};

TEST_F(FirmwareUpdateWire, OldFirmwareIsWarnedErasedThenUpdatedToTheOfferedImage)
{
    startSim(Args({"--kind", "0", "--version", "1.90", "--build", "900", "--serial", "1234:0567"}));
    op.answers = {Operator::Answer::Ok, Operator::Answer::Ok};  // the warning, then the erase instruction

    EXPECT_TRUE(update.BootloadujClick(target, false));
    EXPECT_FALSE(update.isRunning());
    EXPECT_TRUE(op.errors.isEmpty()) << op.errors.join(QLatin1Char('|')).toStdString();
    const QStringList asked = op.events.filter(QRegularExpression(QStringLiteral("^ask: ")));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], QStringLiteral("ask: ") + EraseWarning);

    // The erase, then the restart into the bootloader, both with the serial
    // number the identification read.
    const QStringList writes = modbusRequests().filter(QStringLiteral(" 16 FFFD 3 = "));
    EXPECT_EQ(writes, (QStringList{QStringLiteral("255 16 FFFD 3 = 4D36 6A6A 8000"),
                                   QStringLiteral("255 16 FFFD 3 = 1234 0567 4000"),
                                   QStringLiteral("255 16 FFFD 3 = 4D36 9696 8000"),
                                   QStringLiteral("255 16 FFFD 3 = 1234 0567 0200")}));
    EXPECT_EQ(sleeps, (QList<int>{1000, 500}));

    EXPECT_EQ(loader.calls.first(), QStringLiteral("load 017A = 0"));
    for (const QString& call : loader.callsOf(QStringLiteral("connect")))
        EXPECT_TRUE(call.startsWith(QStringLiteral("connect 23 0 = "))) << call.toStdString();
    expectAllPagesWritten(508);
    EXPECT_TRUE(op.events.contains(QStringLiteral("range: 508")));
    EXPECT_EQ(op.progressValue, 508);
    EXPECT_LT(lastIndexOf(QStringLiteral("cancel button: off")),
              lastIndexOf(QStringLiteral("label: Programming device...")));
    EXPECT_EQ(op.statePanel, QStringLiteral("DONE"));
    // `wersja` now shows what `wersjaBoot` offered; in normal operation the
    // button stays off.
    EXPECT_TRUE(op.events.contains(QStringLiteral("version: as offered")));
    EXPECT_GT(lastIndexOf(QStringLiteral("capability: update off")),
              lastIndexOf(QStringLiteral("capability: update on")));

    // The device restarted into the written firmware: it reports the offered
    // version, and nothing newer is offered any more.
    op.clearRecord();
    ASSERT_TRUE(ops.identifyTask(target, IdentifyMode::Adopt))
        << op.errors.join(QLatin1Char('|')).toStdString() << "\n"
        << sim->output().toStdString();
    EXPECT_EQ(op.events.filter(QStringLiteral("offered: ")).last(), QStringLiteral("offered: 2.38  ( b.1 )"));
    const QStringList versions = op.events.filter(QStringLiteral("version: 2.38  ( b.1"));
    EXPECT_EQ(versions.size(), 1) << op.events.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(op.events.contains(QStringLiteral("capability: update on")));

    stopSim();
    expectFlashHolds(QStringLiteral("017A"), 508);
    EXPECT_EQ(bootRequests().filter(QStringLiteral("quit")).size(), 1);
}

// Before the update starts: the device is not identified, or the user does
// not confirm the warning. The device is left as it was, the loader is never
// called, no dialog appears and the button is back.
TEST_F(FirmwareUpdateWire, FailedCheckLeavesDeviceAndLoaderUntouched)
{
    using A = Operator::Answer;
    struct Case {
        const char* name;
        QStringList args;
        std::deque<A> answers;
        int questions;  // the warning first, then the erase instruction
        QStringList errors;
    };
    const Case cases[] = {
        {"not identified",
         Args({"--kind", "6", "--exception", "33:2"}),
         {},
         0,
         {QStringLiteral("Device error: Modbus exception (02h - Illegal register address)")}},
        {"warning cancelled",
         Args({"--kind", "0", "--version", "1.99", "--build", "999"}),
         {A::Cancel},
         1,
         {}},
        {"warning confirmed, erase instruction cancelled",
         Args({"--kind", "0", "--version", "2.00", "--build", "963"}),
         {A::Ok, A::Cancel},
         2,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("requests.log"));
        op.clearRecord();
        startSim(c.args);
        op.answers = c.answers;

        EXPECT_FALSE(update.BootloadujClick(target, false));
        const QStringList asked = op.events.filter(QRegularExpression(QStringLiteral("^ask: ")));
        ASSERT_EQ(asked.size(), c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(asked[0], QStringLiteral("ask: ") + EraseWarning);
        }
        EXPECT_EQ(op.errors, c.errors);
        EXPECT_TRUE(modbusRequests().filter(QRegularExpression(QStringLiteral("^\\d+ (6|16) "))).isEmpty());
        EXPECT_TRUE(loader.calls.isEmpty()) << loader.calls.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(op.events.contains(QStringLiteral("dialog: shown")));
        EXPECT_EQ(op.events.mid(op.events.size() - 2),
                  (QStringList{QStringLiteral("commands: on"), QStringLiteral("capability: update on")}));
        EXPECT_TRUE(sleeps.isEmpty());
        stopSim();
    }
}

// Firmware from 2.00 build 964 on keeps the memory: no warning. The device here
// refuses the restart request, so the loader waits for a bootloader that
// never answers until the user cancels; the slow line is asked for on every
// attempt.
TEST_F(FirmwareUpdateWire, CancelWhileWaitingForTheBootloaderClosesTheLoaderQuietly)
{
    startSim(Args({"--kind", "0", "--version", "2.00", "--build", "964", "--exception", "65533:4"}));
    op.cancelAtEvents = 2;

    EXPECT_FALSE(update.BootloadujClick(target, true));
    EXPECT_TRUE(op.events.filter(QRegularExpression(QStringLiteral("^ask: "))).isEmpty());
    EXPECT_TRUE(op.errors.isEmpty()) << op.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(loader.calls, (QStringList{QStringLiteral("load 017A = 0"), QStringLiteral("connect 23 2 = 7"),
                                         QStringLiteral("connect 23 2 = 7"), QStringLiteral("close")}));
    EXPECT_TRUE(op.events.contains(
        QStringLiteral("label: If device will not reset automatically\r\nthen perform manual reset.")));
    EXPECT_FALSE(op.events.contains(QStringLiteral("cancel button: off")));
    EXPECT_EQ(op.statePanel, QStringLiteral("ERROR"));
    EXPECT_EQ(op.events.mid(op.events.size() - 4),
              (QStringList{QStringLiteral("capability: update on"), QStringLiteral("dialog shows: label"),
                           QStringLiteral("dialog: hidden"), QStringLiteral("commands: on")}));
    // Both writes of the restart request went out (and were refused);
    // nothing else was written.
    EXPECT_EQ(modbusRequests().filter(QRegularExpression(QStringLiteral("^\\d+ (6|16) "))).size(), 2);
}

TEST_F(FirmwareUpdateWire, PageFailingSixTimesEndsWithCodeNineAndNoFurtherPage)
{
    startSim(Args({"--kind", "0", "--boot-fail-page", "3:6"}));

    EXPECT_FALSE(update.BootloadujClick(target, false));
    EXPECT_EQ(op.errors, QStringList{QStringLiteral("Bootloader - error no: 9")});
    EXPECT_EQ(loader.callsOf(QStringLiteral("page")),
              (QStringList{QStringLiteral("page 0 = 0"), QStringLiteral("page 1 = 0"),
                           QStringLiteral("page 2 = 0"), QStringLiteral("page 3 = 9")}));
    EXPECT_EQ(loader.calls.last(), QStringLiteral("close"));
    EXPECT_EQ(op.progressValue, 3);
    EXPECT_EQ(op.statePanel, QStringLiteral("ERROR"));
    EXPECT_TRUE(op.events.contains(QStringLiteral("capability: update on")));
    EXPECT_FALSE(op.events.contains(QStringLiteral("version: as offered")));

    stopSim();
    const QStringList boot = bootRequests();
    const QStringList pageRequests = boot.filter(QRegularExpression(QStringLiteral("^[WE] ")));
    ASSERT_FALSE(pageRequests.isEmpty());
    EXPECT_TRUE(pageRequests.last().startsWith(QStringLiteral("W 0003 ")))
        << pageRequests.last().toStdString();
    EXPECT_EQ(boot.last(), QStringLiteral("quit"));
}

// Started with "aktualizuj7": kind 7 is fixed and the device is not checked
// first, so one that answers only in its bootloader is updated as well. The
// restart request still identifies it, which fails with the device's silence
// and is reported; the update goes on.
TEST_F(FirmwareUpdateWire, KindUpdateModeWritesTheFixedKindsImageWithoutAskingTheDevice)
{
    ops.setUpdateMode(8);
    image.SelectKind(7);
    startSim(Args({"--kind", "7", "--bootloader"}));

    EXPECT_TRUE(update.BootloadujClick(target, false));
    EXPECT_EQ(
        op.errors,
        QStringList{QStringLiteral("Communication error: Device not responding\r\n\r\n"
                                   "Serial port: COM%1 (%2)\r\nBaud rate: %3 b/sec.\r\n"
                                   "Address: 0\r\n\r\nCheck that the device is switched on and wired to "
                                   "this port, and that its RS485 speed and address are as above.")
                        .arg(Port)
                        .arg(sim->linePath())
                        .arg(Speed)});
    EXPECT_TRUE(op.events.filter(QRegularExpression(QStringLiteral("^ask: "))).isEmpty());
    EXPECT_EQ(loader.calls.first(), QStringLiteral("load 026B = 0"));
    expectAllPagesWritten(1020);
    EXPECT_TRUE(op.events.contains(QStringLiteral("range: 1020")));
    EXPECT_EQ(sleeps, QList<int>{500});
    EXPECT_EQ(op.statePanel, QStringLiteral("DONE"));
    // In the update modes the button stays on for the next device.
    EXPECT_GT(lastIndexOf(QStringLiteral("capability: update on")),
              lastIndexOf(QStringLiteral("capability: update off")));

    stopSim();
    EXPECT_TRUE(modbusRequests().isEmpty());
    expectFlashHolds(QStringLiteral("026B"), 1020);
}

}  // namespace
