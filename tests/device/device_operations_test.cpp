// Device commands against a device in the test's own process: the same
// registers, defaults and handshakes as the virtual device, without a serial
// line. What the commands sent is read from the device's request log.
#include "device/device_operations.h"
#include "tests/device/configuration_round_trip.h"
#include "tests/support/fake_device.h"
#include "tests/support/printers.h"
#include "tests/support/request_log.h"
#include "tests/support/scripted_operator.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pravik;
using namespace pravik::testing;

namespace {

// A device of the kind on the firmware given; version 0 is the kind's default.
sim::DeviceProfile Device(int kind, std::uint16_t version = 0, std::uint16_t build = 1)
{
    // Version 0 keeps the default version and also the default build, whatever `build` says. For
    // example, Device(1, 0x0140, 950) gives firmware 1.40 build 950, while Device(19) keeps kind
    // 19's defaults.
    sim::DeviceProfile p = FakeDevice::defaultProfile(kind);
    if (version != 0) {
        p.version = version;
        p.build = build;
    }
    return p;
}

// Members are initialised in declaration order: m_device needs m_op, and m_ops needs m_image,
// m_device and m_op, so they must stay in this order. In m_target, slave 0 goes out as address 255
// in the log, and port 7 appears as COM7 in messages.
class DeviceOps : public ::testing::Test {
  protected:
    ScriptedOperator m_op;
    ConfigImage m_image;
    FakeDevice m_device{m_op};
    DeviceOperations m_ops{m_image, m_device, m_op};
    LinkTarget m_target{7, 9600, 0};

    // A fresh device, with nothing heard yet, and the link opened as a task
    // would before the operations under test.
    void use(const sim::DeviceProfile& profile, const sim::EraseOptions& erase = {})
    {
        m_device.reset(profile, erase);
        // Draining the log here means a later requests() shows only what the test itself caused.
        m_device.requests();
    }
    // Needed only before direct calls such as Identify. The *Task methods open the link themselves
    // and close it afterwards.
    void openLink() { m_device.OpenLink(m_target.port, m_target.speed); }
    // Joined with '|' so that every message fits on one failure line.
    QString errors() const { return m_op.errors.join(QLatin1Char('|')); }
};

// ---- Identification ------------------------------------------------------

TEST_F(DeviceOps, OnlyTheLowByteOfRegister33IsTheIdentificationByte)
{
    // Bytes not accepted stop the identification after its first read.
    m_device.address = 17;
    // The low bytes 0x54, 0x00, 0x63 and 0xA5 are all refused. The message prints only the low
    // byte, in two lower-case hex digits; for 0x51A5 it is "a5".
    for (const std::uint16_t word : {0x0054, 0x0000, 0x0063, 0x51A5}) {
        SCOPED_TRACE(word);
        m_op.clearRecord();
        m_device.registers().setValue(0x21, word);
        openLink();
        EXPECT_FALSE(m_ops.Identify(17, IdentifyMode::Adopt));
        // A single read: a refused byte stops identification before register 40 is read.
        EXPECT_EQ(m_device.requests(), QStringList{Read(17, 0x21, 1)});
        EXPECT_EQ(m_op.errors, QStringList{QStringLiteral("Unknown device\r\n\r\nCOM7, address 17: the "
                                                          "identification 0x%1 is not one of a known device; "
                                                          "nothing was written to the device.")
                                               .arg(word & 0xFF, 2, 16, QLatin1Char('0'))});
    }
    // An accepted low byte is enough, whatever the high byte holds.
    m_op.clearRecord();
    m_device.registers().setValue(0x21, 0xFF51);
    // No openLink here: the link opened in the loop's last pass is still open after the failed
    // Identify.
    EXPECT_TRUE(m_ops.Identify(17, IdentifyMode::Adopt)) << errors().toStdString();
    EXPECT_EQ(m_image.kind(), 19);
}

TEST_F(DeviceOps, DeviceCodeTakesFirmware300Build978AsTheBoundary)
{
    // Version and build decide together. 2.99 with build 5000 still gives 0x151, 3.00 with build
    // 977 gives 0x151, and 3.00 with build 978 gives 0x251.
    const struct {
        std::uint16_t version, build;
        DeviceCode code;
    } cases[] = {{0x0299, 5000, 0x151}, {0x0300, 977, 0x151}, {0x0300, 978, 0x251}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        // use() replaces the device, so each pass selects the kind and opens the link again.
        use(Device(19, c.version, c.build));
        m_image.SelectKind(19);
        m_op.clearRecord();
        openLink();
        m_ops.Identify(0, IdentifyMode::Adopt);
        EXPECT_EQ(m_ops.identification().code, c.code);
        // A code no kind has is adopted as kind 0.
        EXPECT_EQ(m_image.kind(), c.code == 0x251 ? 19 : 0);
        EXPECT_EQ(m_op.events.contains("kind selected: 0"), c.code != 0x251);
    }
}

TEST_F(DeviceOps, ChannelCountComesFromTheLowByteOfRegister44)
{
    const struct {
        int word;
        int count;
    } cases[] = {{0, 8}, {9, 8}, {0x0105, 5}, {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        sim::DeviceProfile p = Device(19);
        p.channelsWord = c.word;
        use(p);
        m_op.clearRecord();
        openLink();
        ASSERT_TRUE(m_ops.Identify(1, IdentifyMode::Adopt));
        EXPECT_EQ(m_image.channelCount(), c.count);
        EXPECT_TRUE(m_op.events.contains(QStringLiteral("channels: %1").arg(c.count)));
    }

    // Only the channels the device has count as recording: with three, a
    // mask of channels 4 to 8 means nothing is recorded.
    sim::DeviceProfile p = Device(19);
    p.channelsWord = 3;
    use(p);
    // 0x00F8 sets bits 3 to 7, that is channels 4 to 8, none of which exist on a three-channel
    // device.
    m_device.registers().setValue(0x30, 0x00F8);
    m_op.clearRecord();
    ASSERT_TRUE(m_ops.Identify(1, IdentifyMode::Adopt));
    // The state is still shown, as disabled, rather than hidden.
    EXPECT_EQ(m_ops.identification().memory.recordingState, RecordingDisabled);
    EXPECT_TRUE(m_ops.identification().memory.recordingStateVisible);
}

TEST_F(DeviceOps, OldFirmwareGetsItsFeaturesAndNoUsbControllerRead)
{
    // 1.40 build 950: user channels, language read, update erases.
    sim::DeviceProfile p = Device(1, 0x0140, 950);
    // Sets the profile's memory size to zero for this first old-firmware pass.
    p.memoryKb = 0;
    use(p);
    openLink();
    ASSERT_TRUE(m_ops.Identify(0, IdentifyMode::Adopt));
    EXPECT_EQ(m_image.features(), 11);
    // The `false` argument leaves out the USB controller read; 1.40 is far below 2.03 build 964.
    EXPECT_EQ(m_device.requests(), IdentificationReads(255, false));
    EXPECT_TRUE(m_op.events.contains("capability: erase on"));
    EXPECT_TRUE(m_op.events.contains("language list: plain"));
    EXPECT_TRUE(m_op.events.contains("version: 1.40  ( b.950 ) serial: 1234 P 5678"));
    EXPECT_TRUE(m_op.events.contains("figures: gauge 0 (hidden) state 1 remaining 117888"))
        << m_op.events.join(QLatin1Char('\n')).toStdString();

    // Older still: no erase button, and the language list falls back to its first entry.
    use(Device(1, 0x0120, 947));
    m_op.clearRecord();
    ASSERT_TRUE(m_ops.Identify(0, IdentifyMode::Adopt));
    // At 1.20 build 947 the only feature left is FeatUpdateErases.
    EXPECT_EQ(m_image.features(), FeatUpdateErases);
    EXPECT_FALSE(m_op.events.contains("capability: erase on"));
    EXPECT_TRUE(m_op.events.contains("language list: plain first"));

    // The USB controller register is read from 2.03 build 964 on.
    use(Device(19, 0x0203, 963));
    ASSERT_TRUE(m_ops.Identify(0, IdentifyMode::Adopt));
    EXPECT_EQ(m_device.requests(), IdentificationReads(255, false));
    use(Device(19, 0x0203, 964));
    ASSERT_TRUE(m_ops.Identify(0, IdentifyMode::Adopt));
    EXPECT_EQ(m_device.requests(), IdentificationReads(255, true));
}

TEST_F(DeviceOps, VerifyRefusesAnotherKindUnlessAnUpdateFixesTheKind)
{
    use(Device(6));
    m_image.SelectKind(19);
    openLink();
    // Verify does not adopt the kind it finds, so the image stays at 19. Identification stops
    // after the identification word and two words of register 40.
    EXPECT_FALSE(m_ops.Identify(0, IdentifyMode::Verify));
    EXPECT_EQ(m_image.kind(), 19);
    EXPECT_EQ(m_device.requests(), (QStringList{Read(255, 0x21, 1), Read(255, 0x28, 2)}));
    EXPECT_EQ(m_op.errors,
              QStringList{"Unknown device\r\n\r\nCOM7, address 0: Data Logger I + 2·ER (6); "
                          "expected Data Logger mV,RTD,TC + 2·ER (19); nothing was written to the "
                          "device."});

    // Update mode 7 updates kind 6: the expected kind is the update's, not the selected one.
    m_op.clearRecord();
    // Update mode 7 maps to kind 6, which matches the device, so Verify passes.
    m_ops.setUpdateMode(7);
    EXPECT_EQ(m_ops.updateKind(), DeviceKind{6});
    EXPECT_TRUE(m_ops.Identify(0, IdentifyMode::Verify));
    EXPECT_TRUE(m_op.errors.isEmpty());

    // An update of another kind: the message, and identification goes on.
    m_device.requests();
    m_op.clearRecord();
    m_ops.setUpdateMode(20);
    // VerifyUpdate returns true despite the mismatch and goes on through every identification
    // read. Its message lacks the "nothing was written" ending.
    EXPECT_TRUE(m_ops.Identify(0, IdentifyMode::VerifyUpdate));
    // The update goes on, so nothing is said about the device being unchanged.
    EXPECT_EQ(m_op.errors, QStringList{"Unknown device\r\n\r\nCOM7, address 0: Data Logger I + 2·ER (6); "
                                       "expected Data Logger mV,RTD,TC + 2·ER (19)."});
    EXPECT_EQ(m_device.requests(), IdentificationReads(255, true));

    // 0, 255 and values outside 1 to 22 fix no kind: the selected one counts.
    for (const int mode : {255, 0, 23}) {
        m_ops.setUpdateMode(mode);
        EXPECT_EQ(m_ops.updateKind(), std::nullopt) << mode;
        EXPECT_FALSE(m_ops.Identify(0, IdentifyMode::Verify)) << mode;
    }
}

// ---- Read and write ------------------------------------------------------

TEST_F(DeviceOps, EveryKindOnItsDefaultFirmwareRoundTrips)
{
    // Each kind's device identifies as itself and has every register the
    // kind's configuration takes; what is written reads back the same.
    for (int kind = 0; kind < KindCount; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        use(Device(kind));
        // A fresh image has no kind selected, so readDeviceTask must adopt the kind from the
        // device.
        m_image = ConfigImage();
        m_op.clearRecord();
        ASSERT_TRUE(m_ops.readDeviceTask(m_target)) << errors().toStdString();
        EXPECT_EQ(m_image.kind(), kind);
        // Changing the carried fields makes the round trip prove the writes, not just matching
        // defaults.
        EditCarriedFields(m_image);
        ASSERT_TRUE(m_ops.writeDeviceTask(m_target)) << errors().toStdString();

        ConfigImage back;
        // A second operations object with an empty image reads the same device, so nothing is
        // shared through m_image.
        DeviceOperations reader(back, m_device, m_op);
        ASSERT_TRUE(reader.readDeviceTask(m_target)) << errors().toStdString();
        ExpectSameConfiguration(m_image, back);
        // Each task closes the link when it ends.
        EXPECT_FALSE(m_device.isOpen());
    }
}

TEST_F(DeviceOps, Kind19WithEveryFeatureSendsExactlyTheMappedRequests)
{
    use(Device(19, 0x0334, 1));
    m_target.slave = 1;  // the device's own address goes out as it is
    m_image.SelectKind(19);
    ASSERT_TRUE(m_ops.readDeviceTask(m_target));
    // Identification reads come first, then the general registers, then two 14-word blocks. After
    // that come three blocks per channel: 16 words at 0x40+0x10n, 1 at 0x140+0x10n and 6 at
    // 0xC0+8n. For channel 7 these are 0xB0, 0x1B0 and 0xF8.
    QStringList read = IdentificationReads(1, true);
    read << Read(1, 0x30, 1) << Read(1, 0x34, 1) << Read(1, 0x33, 1) << Read(1, 0x31, 1) << Read(1, 0x32, 1)
         << Read(1, 0x11, 1) << Read(1, 0x12, 1) << Read(1, 0x13, 1) << Read(1, 0xFFF7, 1)
         << Read(1, 0x100, 14) << Read(1, 0x110, 14);
    for (int n = 0; n < 8; ++n)
        read << Read(1, 0x40 + 0x10 * n, 16) << Read(1, 0x140 + 0x10 * n, 1) << Read(1, 0xC0 + 8 * n, 6);
    EXPECT_EQ(m_device.requests(), read);
    EXPECT_EQ(m_op.events.filter(QStringLiteral("label:")),
              (QStringList{"label: Device identification...", "label: Device registers reading..."}));
    EXPECT_TRUE(m_op.events.contains("editor: input type"));

    m_op.clearRecord();
    // 12345 goes out as 2345. It is the eleventh word of the 0x100 block, as the check below
    // shows.
    m_image.logger().output1CloseDelay = 12345;  // four digits: sent modulo 10000
    ASSERT_TRUE(m_ops.writeDeviceTask(m_target));
    // A write task first identifies the device, then reads the permission register 0x23, before it
    // writes anything.
    const QStringList written = IdentificationReads(1, true) << Read(1, 0x23, 1);
    const QStringList got = m_device.requests();
    // Ensures some writes follow, so the split below leaves a non-empty tail.
    ASSERT_GT(got.size(), written.size());
    EXPECT_EQ(got.mid(0, written.size()), written);
    QStringList expected{WriteBlock(1, 0x30, 4), WriteBlock(1, 0x34, 1), WriteBlock(1, 0x11, 4),
                         WriteBlock(1, 0x100, 14), WriteBlock(1, 0x110, 14)};
    for (int n = 0; n < 8; ++n)
        expected << WriteBlock(1, 0x40 + 0x10 * n, 16) << WriteBlock(1, 0x140 + 0x10 * n, 1)
                 << WriteBlock(1, 0xC0 + 8 * n, 6);
    EXPECT_EQ(WriteBlocks(got.mid(written.size())), expected);
    EXPECT_TRUE(got.contains(WriteMany(1, 0x100, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2345, 0, 0, 0})))
        << got.join(QLatin1Char('\n')).toStdString();
    // The editor's values are applied before any other event of the task.
    EXPECT_EQ(m_op.events.first(), "editor: applied");
    EXPECT_EQ(m_op.statePanel, "DONE");
}

TEST_F(DeviceOps, Kind2WritesItsFixedLayoutShapes)
{
    use(Device(2, 0x0210, 970));
    m_image.SelectKind(2);
    ASSERT_TRUE(m_ops.writeDeviceTask(m_target)) << errors().toStdString();
    // The kind-2 layout is written as short blocks with gaps between them, for example 0x40 to
    // 0x42, then 0x44 to 0x45, then 0x47 to 0x4B.
    EXPECT_EQ(WriteBlocks(m_device.requests()),
              (QStringList{WriteBlock(255, 0x30, 1), WriteBlock(255, 0x32, 2), WriteBlock(255, 0x34, 1),
                           WriteBlock(255, 0x11, 4), WriteBlock(255, 0x40, 3), WriteBlock(255, 0x44, 2),
                           WriteBlock(255, 0x47, 5), WriteBlock(255, 0x50, 3), WriteBlock(255, 0x54, 2),
                           WriteBlock(255, 0x57, 5), WriteBlock(255, 0x61, 13), WriteBlock(255, 0x71, 13),
                           WriteBlock(255, 0x81, 2), WriteBlock(255, 0x84, 2), WriteBlock(255, 0x87, 5)}));
}

TEST_F(DeviceOps, Kind19WithoutOutputsMovesNoOutputOrAlarmBlocks)
{
    // Firmware before 3.00 build 977 has no outputs, and its code names no
    // kind, so the register map runs here on an image set up by hand.
    use(Device(19, 0x0250, 970));
    m_image.SelectKind(19);
    // FeaturesOf gives the features of firmware 2.50 build 970; ReadConfiguration and
    // WriteConfiguration run without identification, so the image needs them set by hand.
    m_image.setFeatures(FeaturesOf({0x0250, 970}));
    EditCarriedFields(m_image);
    openLink();
    ASSERT_TRUE(WriteConfiguration(m_image, m_device, 255)) << errors().toStdString();
    ConfigImage back;
    back.SelectKind(19);
    back.setFeatures(m_image.features());
    ASSERT_TRUE(ReadConfiguration(back, m_device, 255)) << errors().toStdString();
    ExpectSameConfiguration(m_image, back);
    // Log lines print addresses as four hex digits between spaces, so " 0100 " and " 00C0 " stand
    // for the output and alarm blocks.
    for (const QString& line : m_device.requests())
        EXPECT_FALSE(line.contains(QLatin1String(" 0100 ")) || line.contains(QLatin1String(" 00C0 ")))
            << line.toStdString();
}

TEST_F(DeviceOps, WritingToAnotherKindShowsUnknownDeviceAndWritesNothing)
{
    use(Device(7));
    m_image.SelectKind(19);
    EXPECT_FALSE(m_ops.writeDeviceTask(m_target));
    // Below the message: where the device was found, what it is, what was
    // expected, and that it is unchanged.
    EXPECT_EQ(m_op.errors,
              QStringList{"Unknown device\r\n\r\nCOM7, address 0: Data Logger RTD + 2·ER (7); "
                          "expected Data Logger mV,RTD,TC + 2·ER (19); nothing was written to the "
                          "device."});
    // The write task stops after the two identification reads, before it reads the permission
    // register.
    EXPECT_EQ(m_device.requests(), (QStringList{Read(255, 0x21, 1), Read(255, 0x28, 2)}));
    EXPECT_EQ(m_op.statePanel, "ERROR");
    EXPECT_FALSE(m_device.isOpen());
}

TEST_F(DeviceOps, APortThatDoesNotOpenStartsNoTask)
{
    m_device.portPresent = false;
    m_image.SelectKind(19);
    // Also changes the port; the message below reports that port number.
    m_target.port = 99;
    EXPECT_FALSE(m_ops.readDeviceTask(m_target));
    EXPECT_EQ(m_op.errors, QStringList{"Cannot open COM port 99"});
    // An empty state panel and no dialog show that the failure came before any task UI was set up.
    EXPECT_TRUE(m_op.statePanel.isEmpty());
    EXPECT_FALSE(m_op.events.contains("dialog: shown"));
    // The failed open sent nothing to the device.
    EXPECT_TRUE(m_device.requests().isEmpty());
}

// ---- Outcomes -----------------------------------------------------------

// A failed task ends with the error that ended it as a value: its id, the
// detail its message carries and the port of the task; the message the
// person saw is the rendering of that same value.
TEST_F(DeviceOps, AFailedTaskCarriesItsErrorIdAndDetail)
{
    // Each case starts from the same reset made at the top of the loop, and then its arrange step
    // changes one thing. The "another kind" case replaces the device inside arrange, after the
    // loop's own reset.
    const struct {
        const char* scenario;
        std::function<void()> arrange;
        std::function<TaskOutcome()> run;
        ErrorId id;
        const char* detailHolds;
        std::optional<int> exceptionCode;
    } cases[] = {
        {"silent device", [&] { m_target.slave = 9; }, [&] { return m_ops.readDeviceTask(m_target); },
         eiNoResponse, "", std::nullopt},
        {"exception answer", [&] { m_device.exceptions[0x28] = 2; },
         [&] { return m_ops.identifyTask(m_target, IdentifyMode::Adopt); }, eiModbusException,
         " (02h - Illegal register address)", 2},
        {"writes locked", [&] { m_device.registers().setValue(0x23, 0); },
         [&] { return m_ops.writeDeviceTask(m_target); }, eiWriteLocked, "", std::nullopt},
        {"port that does not open", [&] { m_device.portPresent = false; },
         [&] { return m_ops.lockWriteTask(m_target); }, eiPortOpenFailed, " 7", std::nullopt},
        {"another kind", [&] { use(Device(7)); }, [&] { return m_ops.writeDeviceTask(m_target); },
         eiUnknownDevice, "expected Data Logger", std::nullopt},
        {"erase not ready",
         [&] {
             use(Device(19));
             // The device is not in its erase menu, so after the two answers the erase finds it
             // not ready.
             m_op.answers = {Operator::Answer::Yes, Operator::Answer::Ok};
         },
         [&] { return m_ops.eraseMemoryTask(m_target); }, eiEraseNotReady, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        use(Device(19));
        m_device.portPresent = true;
        m_device.exceptions.clear();
        m_target = {7, 9600, 0};
        m_image.SelectKind(19);
        m_op.clearRecord();
        c.arrange();
        const TaskOutcome outcome = c.run();
        EXPECT_EQ(outcome.state(), TaskOutcome::State::Failed);
        ASSERT_TRUE(outcome.error());
        const TaskError& error = *outcome.error();
        // ErrorIdWord makes the failing id readable in the gtest output.
        EXPECT_EQ(error.id, c.id) << ErrorIdWord(error.id).toStdString();
        EXPECT_TRUE(error.detail.contains(QLatin1String(c.detailHolds))) << error.detail.toStdString();
        EXPECT_EQ(error.port, std::optional<int>(7));
        EXPECT_EQ(error.exceptionCode, c.exceptionCode);
        ASSERT_FALSE(m_op.errors.isEmpty());
        // The message shown to the person is rendered from the same TaskError value.
        EXPECT_EQ(error.message(), m_op.errors.last());
        // Only write-locked and erase-not-ready fail after identification has completed. Every
        // other case must carry no identification.
        EXPECT_FALSE(outcome.identification() && c.id != eiWriteLocked && c.id != eiEraseNotReady);
    }
}

// Done with what the identification learned; declined at the question with
// no error; and a later task starts without the error of the one before.
TEST_F(DeviceOps, TheOutcomeCarriesTheIdentificationOrTheRefusal)
{
    use(Device(19));
    m_image.SelectKind(3);
    m_target.slave = 9;
    // A failed first task sets up the check below that a later task starts with no error left
    // over.
    EXPECT_FALSE(m_ops.identifyTask(m_target, IdentifyMode::Adopt));
    m_target.slave = 0;

    // Adopt takes kind 19 from the device even though kind 3 was selected.
    const TaskOutcome identified = m_ops.identifyTask(m_target, IdentifyMode::Adopt);
    ASSERT_TRUE(identified) << errors().toStdString();
    EXPECT_FALSE(identified.error());
    ASSERT_TRUE(identified.identification());
    const Identification& id = *identified.identification();
    EXPECT_EQ(id.kind, 19);
    EXPECT_EQ(id.channelCount, m_ops.identification().channelCount);
    EXPECT_EQ(id.serial1, m_ops.identification().serial1);
    EXPECT_EQ(id.serial2, m_ops.identification().serial2);
    EXPECT_EQ(id.memorySize, m_ops.identification().memorySize);
    EXPECT_EQ(id.features, m_image.features());
    EXPECT_EQ(id.memoryErase, m_op.events.contains("capability: erase on"));
    EXPECT_EQ(id.firmwareUpdate, m_op.events.contains("capability: update on"));

    m_op.answers = {Operator::Answer::No};
    // Answering No at the question gives Declined, not Failed, and no error.
    const TaskOutcome declined = m_ops.clockSyncTask(m_target);
    EXPECT_EQ(declined.state(), TaskOutcome::State::Declined);
    EXPECT_FALSE(declined.error());
}

// ---- Clock and lock ------------------------------------------------------

TEST_F(DeviceOps, ClockSyncWritesDateThenTimeTakenSeparately)
{
    m_image.SelectKind(19);
    // Declined: nothing happens at all.
    m_op.answers = {Operator::Answer::No};
    // The question comes before the link opens, so nothing is sent and the question is the only
    // event.
    EXPECT_FALSE(m_ops.clockSyncTask(m_target));
    EXPECT_TRUE(m_device.requests().isEmpty());
    EXPECT_EQ(m_op.events.size(), 1);
    EXPECT_TRUE(
        m_op.events.first().startsWith("ask: Reversing device clock will cause deletion of all data\r\n"));

    // Just before midnight: the date of one day, the time of the next.
    QList<QDateTime> clock{QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 900)),
                           QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0, 10))};
    // Each look at the clock takes the next entry. The date is written from the first reading,
    // 2026-12-31, and the words at 0x1C from the second, 00:00:00.010.
    m_ops.setClock([&clock] { return clock.takeFirst(); });
    m_op.answers = {Operator::Answer::Yes};
    ASSERT_TRUE(m_ops.clockSyncTask(m_target)) << errors().toStdString();
    QStringList expected = IdentificationReads(255, true);
    expected << Read(255, 0x23, 1) << WriteMany(255, 0x19, {2026, 12, 31}) << WriteOne(255, 0x1F, 2)
             << WriteMany(255, 0x1C, {0, 0, 0, 1});
    EXPECT_EQ(m_device.requests(), expected);
    // An empty list shows the task looked at the clock exactly twice.
    EXPECT_TRUE(clock.isEmpty());
    EXPECT_TRUE(m_op.events.contains("label: Clock synchronization..."));
    EXPECT_EQ(m_op.statePanel, "DONE");
}

TEST_F(DeviceOps, LockWriteLocksOnceAndThenEveryWriteIsRefused)
{
    m_image.SelectKind(19);
    ASSERT_TRUE(m_ops.lockWriteTask(m_target));
    // Locking writes 0 to the permission register 0x23.
    EXPECT_EQ(m_device.requests().last(), WriteOne(255, 0x23, 0));
    EXPECT_TRUE(m_op.events.contains("label: Setting of Lock write to registers ..."));
    EXPECT_EQ(m_op.taskPanel, "Locking write to device registers");

    const QString locked =
        QStringLiteral("Write to registers is locked !\r\nTo enable writing you must change "
                       "\"Config change\"\r\nsettings in \"RS485 port options\" menu of "
                       "device.");
    // Each task below reads 0x23, finds 0 and stops before writing, so the last request is that
    // read.
    const std::function<TaskOutcome()> tasks[] = {
        [&] { return m_ops.lockWriteTask(m_target); },
        [&] { return m_ops.writeDeviceTask(m_target); },
        [&] {
            m_op.answers = {Operator::Answer::Yes};
            return m_ops.clockSyncTask(m_target);
        },
    };
    for (const auto& task : tasks) {
        m_op.clearRecord();
        EXPECT_FALSE(task());
        EXPECT_EQ(m_op.errors, QStringList{locked});
        // The dialog goes away before the message.
        const int error = int(m_op.events.indexOf("error: " + locked));
        // The event just before the error must be "dialog: hidden".
        EXPECT_EQ(m_op.events.at(error - 1), "dialog: hidden");
        EXPECT_EQ(m_device.requests().last(), Read(255, 0x23, 1));
        EXPECT_EQ(m_op.statePanel, "ERROR");
    }
}

// ---- Memory erase --------------------------------------------------------

const QStringList EraseCommandRequests{WriteMany(255, 0xFFFD, {0x4D36, 0x6A6A, 0x8000}),
                                       WriteMany(255, 0xFFFD, {0x1234, 0x5678, 0x4000}),
                                       Read(255, 0xFFFF, 1)};

// In its erase menu the device answers the status read with 1, which the erase needs before it
// goes on.
sim::EraseOptions InMenu()
{
    sim::EraseOptions e;
    e.inMenu = true;
    return e;
}

TEST_F(DeviceOps, EraseRunsTheHandshakeAndFollowsTheProgress)
{
    use(Device(19), InMenu());
    m_image.SelectKind(19);
    // Yes answers the first question and Ok the second; the erase needs both.
    m_op.answers = {Operator::Answer::Yes, Operator::Answer::Ok};
    ASSERT_TRUE(m_ops.eraseMemoryTask(m_target)) << errors().toStdString();

    QStringList expected = IdentificationReads(255, true) + EraseCommandRequests;
    // Eleven polling passes (0 to 10), each writing 0x4000 to 0xFFFF and reading the status back.
    for (int pass = 0; pass <= 10; ++pass)
        expected << WriteOne(255, 0xFFFF, 0x4000) << Read(255, 0xFFFF, 1);
    EXPECT_EQ(m_device.requests(), expected);
    // Twelve values: a reset to 0 at the start, then one value per pass from 0 to 100 in steps of
    // 10.
    QStringList progress = m_op.events.filter(QRegularExpression(QStringLiteral("^progress: ")));
    EXPECT_EQ(progress, (QStringList{"progress: 0", "progress: 0", "progress: 10", "progress: 20",
                                     "progress: 30", "progress: 40", "progress: 50", "progress: 60",
                                     "progress: 70", "progress: 80", "progress: 90", "progress: 100"}));
    // One pass of event processing per polling pass.
    EXPECT_EQ(m_op.eventsProcessed, 11);
    EXPECT_EQ(m_op.statePanel, "DONE");
    const QStringList tail = m_op.events.mid(m_op.events.indexOf("state: DONE") - 1);
    EXPECT_EQ(tail,
              (QStringList{"task: Logger memory erasing", "state: DONE", "page: erased",
                           QStringLiteral("ask: Device memory erased.\r\nAfter automatic restart\r\n") +
                               "device will be ready to work.",
                           "dialog shows: label", "dialog: hidden", "capability: erase on", "commands: on"}));
    // The nine events after the first two.
    const QStringList head = m_op.events.mid(2, 9);
    EXPECT_EQ(head, (QStringList{"capability: erase off", "dialog shows: label+bar", "progress: 0",
                                 "range: 100", "cancel button: off", "label: Device identification...",
                                 "dialog: shown", "commands: off", "page: cleared"}));
    EXPECT_FALSE(m_device.isOpen());
}

TEST_F(DeviceOps, EraseFailsWhenTheDeviceIsNotReady)
{
    const QString notReady = QStringLiteral("An error occur when erasing memory!\r\nDevice not ready");
    // Not standing in its menu: the status after the command is not 1.
    m_image.SelectKind(19);
    m_op.answers = {Operator::Answer::Yes, Operator::Answer::Ok};
    // Without the menu the task stops right after the status read that follows the command writes.
    EXPECT_FALSE(m_ops.eraseMemoryTask(m_target));
    EXPECT_EQ(m_op.errors, QStringList{notReady});
    EXPECT_EQ(m_device.requests(), IdentificationReads(255, true) + EraseCommandRequests);
    EXPECT_EQ(m_op.statePanel, "ERROR");

    // Breaking off half-way: a status without bit 7.
    sim::EraseOptions breaking = InMenu();
    // The pass that would report 30 sees the bad status, so the last progress shown is 20.
    breaking.notReadyAt = 30;
    use(Device(19), breaking);
    m_op.clearRecord();
    m_op.answers = {Operator::Answer::Yes, Operator::Answer::Ok};
    EXPECT_FALSE(m_ops.eraseMemoryTask(m_target));
    EXPECT_EQ(m_op.errors, QStringList{notReady});
    EXPECT_EQ(m_op.progressValue, 20);
    EXPECT_EQ(m_op.statePanel, "ERROR");
    EXPECT_FALSE(m_device.isOpen());
}

TEST_F(DeviceOps, EraseGivesUpAfterTheTimeLimit)
{
    sim::EraseOptions stalling = InMenu();
    stalling.stallAt = 40;
    use(Device(19), stalling);
    m_image.SelectKind(19);
    std::int64_t now = 0;
    // The task reads 100 at its start, and each pass reads 100 more.
    m_ops.setTickSource([&now] { return now += 100; });  // every look at the clock: 100 ms later
    // The time-out needs elapsed time above the limit. With a limit of 1000 the pass at 1100 (1000
    // elapsed) goes on, and the one at 1200 (1100 elapsed) stops.
    m_ops.setEraseLimit(1000);
    m_op.answers = {Operator::Answer::Yes, Operator::Answer::Ok};
    EXPECT_FALSE(m_ops.eraseMemoryTask(m_target));
    EXPECT_EQ(m_op.errors, QStringList{"An error occur when erasing memory!\r\nTimeout"});
    // Start at 100, then one look per pass: the pass that sees 1200 is the last.
    EXPECT_EQ(m_op.eventsProcessed, 11);
    // The stalled device holds its progress at 40.
    EXPECT_EQ(m_op.progressValue, 40);
    EXPECT_EQ(m_op.statePanel, "ERROR");

    // A time-out wins over the end of the erase seen in the same pass.
    use(Device(19), InMenu());
    now = 0;
    // The eleventh pass sees both 1100 elapsed, which is over 1050, and the end of the erase; the
    // time-out wins.
    m_ops.setEraseLimit(1050);
    m_op.clearRecord();
    m_op.eventsProcessed = 0;
    m_op.answers = {Operator::Answer::Yes, Operator::Answer::Ok};
    EXPECT_FALSE(m_ops.eraseMemoryTask(m_target));
    EXPECT_EQ(m_op.progressValue, 100);
    EXPECT_EQ(m_op.errors, QStringList{"An error occur when erasing memory!\r\nTimeout"});
}

TEST_F(DeviceOps, EraseAsksTwiceAndEitherRefusalTouchesNothing)
{
    use(Device(19), InMenu());
    // Answering No stops at the first question, so one event. Answering Yes reaches the second
    // question, which falls back to Cancel, so two events.
    for (const auto& script : {std::deque{Operator::Answer::No}, std::deque{Operator::Answer::Yes}}) {
        m_op.clearRecord();
        m_op.answers = script;  // the second question falls back to its default, Cancel
        EXPECT_FALSE(m_ops.eraseMemoryTask(m_target));
        EXPECT_TRUE(m_op.errors.isEmpty());
        EXPECT_EQ(m_op.events.size(), int(script.front() == Operator::Answer::No ? 1 : 2));
    }
    // Both refusals come before the link opens, so nothing at all was sent.
    EXPECT_TRUE(m_device.requests().isEmpty());
}

TEST_F(DeviceOps, RequestEraseSendsTheCommandWithoutWaiting)
{
    use(Device(19), InMenu());
    m_image.SelectKind(19);
    m_op.answers = {Operator::Answer::Ok};
    ASSERT_TRUE(m_ops.RequestErase(m_target));
    // Only the two command writes are sent; the status read and the polling are left out.
    EXPECT_EQ(m_device.requests(), IdentificationReads(255, true) + EraseCommandRequests.mid(0, 2));
    EXPECT_FALSE(m_device.isOpen());
    // "..." stays on the state panel because no outcome has been shown.
    EXPECT_EQ(m_op.statePanel, "...");

    // A failed identification closes the link; a failed command write
    // leaves it open for the caller.
    m_image.SelectKind(6);
    m_op.answers = {Operator::Answer::Ok};
    EXPECT_FALSE(m_ops.RequestErase(m_target));
    EXPECT_FALSE(m_device.isOpen());
    EXPECT_EQ(m_op.taskPanel, "Logger memory erasing");

    m_image.SelectKind(19);
    m_device.requests();
    // The second command write is answered as unanswered; everything before it goes through.
    m_device.faults = {{EraseCommandRequests[1], LinkNoResponse}};
    m_op.clearRecord();
    m_op.answers = {Operator::Answer::Ok};
    EXPECT_FALSE(m_ops.RequestErase(m_target));
    EXPECT_EQ(m_op.errors, QStringList{"Communication error: Device not responding"});
    // After a failed command write the link stays open, so the caller must close it.
    EXPECT_TRUE(m_device.isOpen());
}

TEST_F(DeviceOps, BootloaderEntryCarriesTheSerialNumber)
{
    sim::DeviceProfile p = Device(19);
    p.serial1 = 0x0A0B;
    p.serial2 = 0x0C0D;
    use(p);
    m_image.SelectKind(19);
    openLink();
    ASSERT_TRUE(m_ops.Identify(0, IdentifyMode::Verify));
    m_device.requests();
    // Identify at 988 read the serial words that the command write below carries.
    EXPECT_EQ(m_ops.writeServiceKey(0, BootloaderKey), LinkOk);
    EXPECT_EQ(m_ops.writeServiceCommand(0, BootloaderCommand), LinkOk);
    // The key write has the erase's layout, with a different second word. The command write's
    // first two words are the profile's serial1 and serial2.
    EXPECT_EQ(m_device.requests(), (QStringList{WriteMany(255, 0xFFFD, {0x4D36, 0x9696, 0x8000}),
                                                WriteMany(255, 0xFFFD, {0x0A0B, 0x0C0D, 0x0200})}));
}

}  // namespace
