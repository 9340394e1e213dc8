// Device commands end to end: the real register link over a pseudo-terminal
// to the virtual device, which logs every request it hears. What went on the
// wire is checked from the device's side of the line.
#include "device_operations.h"
#include "modbus.h"
#include "register_link.h"
#include "scripted_operator.h"
#include "wire_peer.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

// Readable failures for texts and lists of texts.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pravik;
using namespace pravik::testing;

namespace {

constexpr int kPort = 11;
constexpr int kSpeed = 115200;

QString Hex4(unsigned value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// Request-log lines as the virtual device writes them.
QString Read(int slave, unsigned start, int count)
{
    return QStringLiteral("%1 3 %2 %3").arg(slave).arg(Hex4(start)).arg(count);
}
QString WriteOne(int slave, unsigned reg, unsigned value)
{
    return QStringLiteral("%1 6 %2 1 = %3").arg(slave).arg(Hex4(reg), Hex4(value));
}
QString WriteMany(int slave, unsigned start, std::initializer_list<unsigned> words)
{
    QString line = QStringLiteral("%1 16 %2 %3 =").arg(slave).arg(Hex4(start)).arg(words.size());
    for (unsigned w : words)
        line += QLatin1Char(' ') + Hex4(w);
    return line;
}
// Only the start and count of a multiple write.
QString WriteBlock(int slave, unsigned start, int count)
{
    return QStringLiteral("%1 16 %2 %3 =").arg(slave).arg(Hex4(start)).arg(count);
}

// The reads of an identification that gets through, in order.
QStringList IdentificationReads(int slave, bool usbController)
{
    QStringList r{Read(slave, 0x21, 1), Read(slave, 0x28, 2), Read(slave, 0x33, 1), Read(slave, 0x28, 2)};
    if (usbController)
        r << Read(slave, 0xFFF8, 1);
    r << Read(slave, 0x28, 6) << Read(slave, 0x30, 1) << Read(slave, 0x38, 3);
    return r;
}

class DeviceOps : public ::testing::Test {
  protected:
    PortsFolder ports;
    QTemporaryDir logDir;
    ScriptedOperator op;
    ConfigImage image;
    RegisterLink link{op};
    DeviceOperations ops{image, link, op};
    std::unique_ptr<SimPeer> sim;
    LinkTarget target{kPort, kSpeed, 0};

    QString logPath() const { return logDir.filePath(QStringLiteral("requests.log")); }

    void startSim(QStringList args)
    {
        sim.reset();
        QFile::remove(logPath());
        args << QStringLiteral("--speed") << QString::number(kSpeed) << QStringLiteral("--request-log")
             << logPath();
        sim = std::make_unique<SimPeer>(ports, kPort, args);
        ASSERT_TRUE(sim->ready());
    }
    // For the operations that expect the task to have opened the link.
    void openLink()
    {
        link.OpenLink(kPort, kSpeed);
        ASSERT_TRUE(link.isOpen()) << op.errors.join(QLatin1Char('|')).toStdString();
    }
    // Every request the device heard since the last call.
    QStringList requests()
    {
        QFile file(logPath());
        QStringList lines;
        if (file.open(QIODevice::ReadOnly))
            lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList fresh = lines.mid(m_seen);
        m_seen = int(lines.size());
        return fresh;
    }
    void forgetRequests() { requests(); }

    QStringList args(std::initializer_list<const char*> list)
    {
        QStringList out;
        for (const char* a : list)
            out << QString::fromLatin1(a);
        return out;
    }

  private:
    int m_seen = 0;
};

// ---- Identification ------------------------------------------------------

TEST_F(DeviceOps, IdentifyAdoptsTheDevicesKindAndFillsThePage)
{
    startSim(args({"--kind", "19", "--version", "3.34", "--build", "1", "--serial", "00AB:0CD", "--memory",
                   "1000", "--used", "900", "--remaining", "7200", "--usb", "0x120A"}));
    image.SelectKind(0);
    openLink();
    ASSERT_TRUE(ops.Identify(0, Adopt)) << op.errors.join(QLatin1Char('|')).toStdString();

    // Address 0 goes out as 255, every register in the order identification reads them.
    EXPECT_EQ(requests(), IdentificationReads(255, true));
    EXPECT_EQ(image.kind(), 19);
    EXPECT_EQ(image.features(), FeaturesOf({0x0334, 1}));
    EXPECT_EQ(image.channelCount(), 8);
    const Identification& id = ops.identification();
    EXPECT_EQ(id.code, 0x251);
    EXPECT_EQ(id.serial1, 0x00AB);
    EXPECT_EQ(id.serial2, 0x0CD);
    EXPECT_EQ(op.events,
              (QStringList{"page: cleared", "task: Device identification", "state: ...",
                           "offered:  not exist", "kind selected: 19", "kind list: 19", "offered:  not exist",
                           "usb: 120a", "version: 3.34  ( b.1, USB v2.2.0A ) serial: 00AB P 0CD",
                           "button: Kasuj on", "language list: drop-down", "channels: 8", "memory: 1000",
                           "figures: gauge 90 state 1 remaining 7200"}));
    EXPECT_TRUE(op.errors.isEmpty());
}

TEST_F(DeviceOps, IdentifyReadsTheOwnAddressAndStopsAtAnUnacceptedByte)
{
    startSim(args({"--kind", "0", "--address", "17", "--id-byte", "0x54"}));
    openLink();
    EXPECT_FALSE(ops.Identify(17, Adopt));
    EXPECT_EQ(requests(), QStringList{Read(17, 0x21, 1)});
    EXPECT_EQ(op.errors, QStringList{"Unknown device"});
}

TEST_F(DeviceOps, DeviceCodeTakesFirmware300Build978AsTheBoundary)
{
    const struct {
        const char* version;
        const char* build;
        DeviceCode code;
    } cases[] = {{"2.99", "5000", 0x151}, {"3.00", "977", 0x151}, {"3.00", "978", 0x251}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version + std::string(" b") + c.build);
        startSim(args({"--kind", "19", "--version", c.version, "--build", c.build}));
        image.SelectKind(19);
        openLink();
        ops.Identify(0, Adopt);
        EXPECT_EQ(ops.identification().code, c.code);
        // A code no kind has is adopted as kind 0.
        EXPECT_EQ(image.kind(), c.code == 0x251 ? 19 : 0);
        link.CloseLink();
    }
}

TEST_F(DeviceOps, EveryKindOnItsDefaultFirmwareIsReadAsItself)
{
    // The virtual device's own firmware must give the code of its kind, and
    // it must have every register the kind's configuration takes.
    for (int kind = 0; kind < KindCount; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        startSim(args({"--kind", std::to_string(kind).c_str()}));
        image = ConfigImage();
        op.clearRecord();
        ASSERT_TRUE(ops.ReadDeviceTask(target)) << op.errors.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(image.kind(), kind);
    }
}

TEST_F(DeviceOps, ChannelCountComesFromTheLowByteOfRegister44)
{
    const struct {
        const char* word;
        int count;
    } cases[] = {{"0", 8}, {"9", 8}, {"0x0105", 5}, {"3", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        startSim(args({"--kind", "19", "--channels", c.word}));
        openLink();
        ASSERT_TRUE(ops.Identify(1, Adopt));
        EXPECT_EQ(image.channelCount(), c.count);
        link.CloseLink();
    }
}

TEST_F(DeviceOps, OldFirmwareGetsItsFeaturesAndNoUsbControllerRead)
{
    // 1.40 build 950: user channels, language read, update erases.
    startSim(args({"--kind", "1", "--version", "1.40", "--build", "950", "--memory", "0"}));
    openLink();
    ASSERT_TRUE(ops.Identify(0, Adopt));
    EXPECT_EQ(image.features(), 11);
    EXPECT_EQ(requests(), IdentificationReads(255, false));
    EXPECT_TRUE(op.events.contains("button: Kasuj on"));
    EXPECT_TRUE(op.events.contains("language list: plain"));
    EXPECT_TRUE(op.events.contains("version: 1.40  ( b.950 ) serial: 1234 P 5678"));
    EXPECT_TRUE(op.events.contains("figures: gauge 0 (hidden) state 1 remaining 117888"))
        << op.events.join(QLatin1Char('\n')).toStdString();

    // Older still: no erase button, and the language list falls back to its first entry.
    startSim(args({"--kind", "1", "--version", "1.20", "--build", "947"}));
    op.clearRecord();
    openLink();
    ASSERT_TRUE(ops.Identify(0, Adopt));
    EXPECT_EQ(image.features(), FeatUpdateErases);
    EXPECT_FALSE(op.events.contains("button: Kasuj on"));
    EXPECT_TRUE(op.events.contains("language list: plain first"));
}

TEST_F(DeviceOps, VerifyRefusesAnotherKindUnlessAnUpdateFixesTheKind)
{
    startSim(args({"--kind", "6"}));
    image.SelectKind(19);
    openLink();
    EXPECT_FALSE(ops.Identify(0, Verify));
    EXPECT_EQ(image.kind(), 19);
    EXPECT_EQ(requests(), (QStringList{Read(255, 0x21, 1), Read(255, 0x28, 2)}));
    EXPECT_EQ(op.errors, QStringList{"Unknown device"});

    // Update mode for kind 6: the expected kind is the update's, not the selected one.
    op.clearRecord();
    ops.setUpdateMode(7);
    EXPECT_TRUE(ops.Identify(0, Verify));
    EXPECT_TRUE(op.errors.isEmpty());

    // Update mode for another kind: the message, and identification goes on.
    op.clearRecord();
    ops.setUpdateMode(20);
    EXPECT_TRUE(ops.Identify(0, VerifyUpdate));
    EXPECT_EQ(op.errors, QStringList{"Unknown device"});
    EXPECT_EQ(requests().size(), 2 * IdentificationReads(255, true).size());

    // Mode 255 goes by the selected kind again.
    op.clearRecord();
    ops.setUpdateMode(255);
    EXPECT_FALSE(ops.Identify(0, Verify));
}

// ---- Read and write ------------------------------------------------------

// Changes every field the kind's transfers carry, so a read back shows
// whether each one made the round trip.
void EditCarriedFields(ConfigImage& image)
{
    const DeviceKind kind = image.kind();
    const bool outputs = image.has(FeatOutputs) && !IsFixedLayoutKind(kind);
    LoggerSettings& logger = image.logger();
    logger.activeMask = 0x05;
    logger.averagingMask = 0x03;
    logger.recordingMode = 1;
    logger.trigger = IsFixedLayoutKind(kind) ? logger.trigger : 2;
    logger.periodCode = 9;
    logger.setBacklight(1);
    logger.brightnessStep = 7;
    logger.contrastStep = 12;
    logger.setDeviceLanguage(3);
    if (outputs) {
        logger.output1Mode = 1;
        logger.output1Function = 1;
        logger.output1CloseDelay = image.has(FeatFourDigitTimes) ? 1234 : 234;
        logger.output2OpenHoldTime = 999;
    }
    for (int n = 1; n <= image.channelCount(); ++n) {
        ChannelSettings& c = image.slot(n - 1);
        const ChannelShape shape = ShapeOf(kind, n);
        if (shape != ChannelShape::Scaled13 && shape != ChannelShape::Supply && !IsFixedLayoutKind(kind))
            c.inputType = 2;
        c.SetName("Kanal " + std::to_string(n));
        c.lowValue = static_cast<std::int16_t>(-100 * n);
        c.highValue = static_cast<std::int16_t>(2000 + n);
        c.filter = static_cast<std::uint8_t>(n % 6);
        c.extLowBias = static_cast<std::int16_t>(n);
        if (shape == ChannelShape::Full14 || shape == ChannelShape::Full16 ||
            shape == ChannelShape::Scaled13) {
            c.SetUnit("bar");
            c.decimalPoint = 2;
            c.extHigh = static_cast<std::int16_t>(3000 + n);
        }
        if (shape == ChannelShape::Full16) {
            c.temperatureUnit = 1;
            c.sensorBias = -7;
            c.rtdConnection = 2;
        }
        if (outputs) {
            c.alarm1Mode = 1;
            c.threshold1 = static_cast<std::int16_t>(500 + n);
            c.hysteresis2 = 3;
            c.output1Source = 3;
            c.output2Source = 4;
        }
    }
}

// Offsets of the bytes where two records differ.
std::string Differences(const void* a, const void* b)
{
    std::string out;
    for (std::size_t i = 0; i < RecordSize; ++i)
        if (static_cast<const unsigned char*>(a)[i] != static_cast<const unsigned char*>(b)[i])
            out += " " + std::to_string(i);
    return out;
}

void ExpectSameConfiguration(const ConfigImage& a, const ConfigImage& b)
{
    EXPECT_EQ(a.kind(), b.kind());
    EXPECT_EQ(a.channelCount(), b.channelCount());
    EXPECT_EQ(std::memcmp(&a.logger(), &b.logger(), RecordSize), 0)
        << "device-wide settings differ at" << Differences(&a.logger(), &b.logger());
    for (int n = 0; n < a.channelCount(); ++n)
        EXPECT_EQ(std::memcmp(&a.slot(n), &b.slot(n), RecordSize), 0)
            << "channel " << n + 1 << " differs at" << Differences(&a.slot(n), &b.slot(n));
}

TEST_F(DeviceOps, ReadAndWriteRoundTripForRepresentativeKinds)
{
    const struct {
        const char* kind;
        const char* version;
        const char* build;
    } cases[] = {
        {"6", "3.34", "1"},    // current inputs, outputs, four-digit times
        {"7", "3.10", "990"},  // resistance thermometers, outputs, three-digit times
        {"2", "2.10", "970"},  // fixed layout, no outputs
        {"19", "3.34", "1"},   // millivolt/RTD/thermocouple with every feature
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("kind ") + c.kind);
        startSim(args({"--kind", c.kind, "--version", c.version, "--build", c.build}));
        image = ConfigImage();
        op.clearRecord();
        ASSERT_TRUE(ops.ReadDeviceTask(target)) << op.errors.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(image.kind(), std::stoi(c.kind));
        EditCarriedFields(image);
        ASSERT_TRUE(ops.WriteDeviceTask(target)) << op.errors.join(QLatin1Char('|')).toStdString();

        ConfigImage back;
        ScriptedOperator op2;
        RegisterLink link2(op2);
        DeviceOperations ops2(back, link2, op2);
        ASSERT_TRUE(ops2.ReadDeviceTask(target)) << op2.errors.join(QLatin1Char('|')).toStdString();
        ExpectSameConfiguration(image, back);
        EXPECT_TRUE(op.errors.isEmpty());
    }
}

TEST_F(DeviceOps, Kind19WithEveryFeatureSendsExactlyTheMappedRequests)
{
    startSim(args({"--kind", "19", "--version", "3.34", "--build", "1"}));
    target.slave = 1;  // the device's own address
    image.SelectKind(19);
    ASSERT_TRUE(ops.ReadDeviceTask(target));
    QStringList read = IdentificationReads(1, true);
    read << Read(1, 0x30, 1) << Read(1, 0x34, 1) << Read(1, 0x33, 1) << Read(1, 0x31, 1) << Read(1, 0x32, 1)
         << Read(1, 0x11, 1) << Read(1, 0x12, 1) << Read(1, 0x13, 1) << Read(1, 0xFFF7, 1)
         << Read(1, 0x100, 14) << Read(1, 0x110, 14);
    for (int n = 0; n < 8; ++n)
        read << Read(1, 0x40 + 0x10 * n, 16) << Read(1, 0x140 + 0x10 * n, 1) << Read(1, 0xC0 + 8 * n, 6);
    EXPECT_EQ(requests(), read);
    EXPECT_EQ(op.events.filter(QStringLiteral("label:")),
              (QStringList{"label: Device identification...", "label: Device registers reading..."}));
    EXPECT_TRUE(op.events.contains("editor: input type"));

    op.clearRecord();
    image.logger().output1CloseDelay = 12345;  // four digits: sent modulo 10000
    ASSERT_TRUE(ops.WriteDeviceTask(target));
    const QStringList written = IdentificationReads(1, true) << Read(1, 0x23, 1);
    const QStringList got = requests();
    ASSERT_GT(got.size(), written.size());
    EXPECT_EQ(got.mid(0, written.size()), written);
    QStringList blocks;
    for (const QString& line : got.mid(written.size()))
        blocks << line.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
    QStringList expected{WriteBlock(1, 0x30, 4), WriteBlock(1, 0x34, 1), WriteBlock(1, 0x11, 4),
                         WriteBlock(1, 0x100, 14), WriteBlock(1, 0x110, 14)};
    for (int n = 0; n < 8; ++n)
        expected << WriteBlock(1, 0x40 + 0x10 * n, 16) << WriteBlock(1, 0x140 + 0x10 * n, 1)
                 << WriteBlock(1, 0xC0 + 8 * n, 6);
    EXPECT_EQ(blocks, expected);
    EXPECT_TRUE(got.contains(WriteMany(1, 0x100, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2345, 0, 0, 0})))
        << got.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(op.events.first(), "editor: applied");
    EXPECT_EQ(op.statePanel, "DONE");
}

TEST_F(DeviceOps, Kind2WritesItsFixedLayoutShapes)
{
    startSim(args({"--kind", "2", "--version", "2.10", "--build", "970"}));
    image.SelectKind(2);
    ASSERT_TRUE(ops.WriteDeviceTask(target)) << op.errors.join(QLatin1Char('|')).toStdString();
    QStringList blocks;
    for (const QString& line : requests())
        if (line.contains(QLatin1String(" 16 ")))
            blocks << line.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
    EXPECT_EQ(blocks,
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
    startSim(args({"--kind", "19", "--version", "2.50", "--build", "970"}));
    image.SelectKind(19);
    image.setFeatures(FeaturesOf({0x0250, 970}));
    EditCarriedFields(image);
    openLink();
    ASSERT_TRUE(WriteConfiguration(image, link, 255)) << op.errors.join(QLatin1Char('|')).toStdString();
    ConfigImage back;
    back.SelectKind(19);
    back.setFeatures(image.features());
    ASSERT_TRUE(ReadConfiguration(back, link, 255)) << op.errors.join(QLatin1Char('|')).toStdString();
    ExpectSameConfiguration(image, back);
    for (const QString& line : requests())
        EXPECT_FALSE(line.contains(QLatin1String(" 0100 ")) || line.contains(QLatin1String(" 00C0 ")))
            << line.toStdString();
}

TEST_F(DeviceOps, WritingToAnotherKindShowsUnknownDeviceAndWritesNothing)
{
    startSim(args({"--kind", "7"}));
    image.SelectKind(19);
    EXPECT_FALSE(ops.WriteDeviceTask(target));
    EXPECT_EQ(op.errors, QStringList{"Unknown device"});
    EXPECT_EQ(requests(), (QStringList{Read(255, 0x21, 1), Read(255, 0x28, 2)}));
    EXPECT_EQ(op.statePanel, "ERROR");
    EXPECT_FALSE(link.isOpen());
}

TEST_F(DeviceOps, AFailedTransferShowsOneMessageEndsInErrorAndClosesTheLink)
{
    startSim(args({"--kind", "19", "--exception", "0x32:2"}));
    image.SelectKind(19);
    EXPECT_FALSE(ops.ReadDeviceTask(target));
    EXPECT_EQ(op.errors, QStringList{"Device error: Modbus exception (02h - Illegal register address)"});
    EXPECT_EQ(requests().last(), Read(255, 0x32, 1));
    EXPECT_EQ(op.statePanel, "ERROR");
    EXPECT_FALSE(link.isOpen());
    const QStringList tail = op.events.mid(op.events.indexOf("error: " + op.errors.first()));
    EXPECT_EQ(tail, (QStringList{"error: " + op.errors.first(), "editor: input type",
                                 "task: Device registers reading", "state: ERROR", "dialog: hidden",
                                 "button: OdczytYXP on"}));
}

TEST_F(DeviceOps, APortThatDoesNotOpenStartsNoTask)
{
    image.SelectKind(19);
    target.port = 99;
    EXPECT_FALSE(ops.ReadDeviceTask(target));
    ASSERT_EQ(op.errors.size(), 1);
    EXPECT_TRUE(op.errors.first().startsWith(QLatin1String("Cannot open COM port99")));
    EXPECT_TRUE(op.statePanel.isEmpty());
    EXPECT_FALSE(op.events.contains("dialog: shown"));
}

// ---- Clock and lock ------------------------------------------------------

TEST_F(DeviceOps, ClockSyncWritesDateThenTimeTakenSeparately)
{
    startSim(args({"--kind", "19"}));
    image.SelectKind(19);
    // Declined: nothing happens at all.
    op.answers = {Operator::Answer::No};
    EXPECT_FALSE(ops.ClockSyncTask(target));
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(op.events.size(), 1);
    EXPECT_TRUE(
        op.events.first().startsWith("ask: Reversing device clock will cause deletion of all data\r\n"));

    // Just before midnight: the date of one day, the time of the next.
    QList<QDateTime> clock{QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 900)),
                           QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0, 10))};
    ops.setClock([&clock] { return clock.takeFirst(); });
    op.answers = {Operator::Answer::Yes};
    ASSERT_TRUE(ops.ClockSyncTask(target)) << op.errors.join(QLatin1Char('|')).toStdString();
    QStringList expected = IdentificationReads(255, true);
    expected << Read(255, 0x23, 1) << WriteMany(255, 0x19, {2026, 12, 31}) << WriteOne(255, 0x1F, 2)
             << WriteMany(255, 0x1C, {0, 0, 0, 1});
    EXPECT_EQ(requests(), expected);
    EXPECT_TRUE(clock.isEmpty());
    EXPECT_TRUE(op.events.contains("label: Clock synchronization..."));
    EXPECT_EQ(op.statePanel, "DONE");
}

TEST_F(DeviceOps, LockWriteLocksOnceAndThenEveryWriteIsRefused)
{
    startSim(args({"--kind", "19"}));
    image.SelectKind(19);
    ASSERT_TRUE(ops.LockWriteTask(target));
    EXPECT_EQ(requests().last(), WriteOne(255, 0x23, 0));
    EXPECT_TRUE(op.events.contains("label: Setting of Lock write to registers ..."));
    EXPECT_EQ(op.taskPanel, "Locking write to device registers");

    const QString locked =
        QStringLiteral("Write to registers is locked !\r\nTo enable writing you must change "
                       "\"Config change\"\r\nsettings in \"RS485 port options\" menu of "
                       "device.");
    for (int attempt = 0; attempt < 2; ++attempt) {
        op.clearRecord();
        EXPECT_FALSE(attempt == 0 ? ops.LockWriteTask(target) : ops.WriteDeviceTask(target));
        EXPECT_EQ(op.errors, QStringList{locked});
        // The dialog goes away before the message.
        const int error = int(op.events.indexOf("error: " + locked));
        EXPECT_EQ(op.events.at(error - 1), "dialog: hidden");
        EXPECT_EQ(requests().last(), Read(255, 0x23, 1));
        EXPECT_EQ(op.statePanel, "ERROR");
    }
}

// ---- Memory erase --------------------------------------------------------

const QStringList kEraseCommand{WriteMany(255, 0xFFFD, {0x4D36, 0x6A6A, 0x8000}),
                                WriteMany(255, 0xFFFD, {0x1234, 0x5678, 0x4000}), Read(255, 0xFFFF, 1)};

TEST_F(DeviceOps, EraseRunsTheHandshakeAndFollowsTheProgress)
{
    startSim(args({"--kind", "19", "--in-menu"}));
    image.SelectKind(19);
    op.answers = {Operator::Answer::Yes, Operator::Answer::Ok};
    ASSERT_TRUE(ops.EraseMemoryTask(target)) << op.errors.join(QLatin1Char('|')).toStdString();

    QStringList expected = IdentificationReads(255, true) + kEraseCommand;
    for (int pass = 0; pass <= 10; ++pass)
        expected << WriteOne(255, 0xFFFF, 0x4000) << Read(255, 0xFFFF, 1);
    EXPECT_EQ(requests(), expected);
    QStringList progress = op.events.filter(QRegularExpression(QStringLiteral("^progress: ")));
    EXPECT_EQ(progress, (QStringList{"progress: 0", "progress: 0", "progress: 10", "progress: 20",
                                     "progress: 30", "progress: 40", "progress: 50", "progress: 60",
                                     "progress: 70", "progress: 80", "progress: 90", "progress: 100"}));
    EXPECT_EQ(op.eventsProcessed, 11);
    EXPECT_EQ(op.statePanel, "DONE");
    const QStringList tail = op.events.mid(op.events.indexOf("state: DONE") - 1);
    EXPECT_EQ(tail,
              (QStringList{"task: Logger memory erasing", "state: DONE", "page: erased",
                           "ask: Device memory erased.\r\nAfter automatic restart\r\ndevice will be ready "
                           "to work.",
                           "height: 70", "dialog: hidden", "button: Kasuj on", "commands: on"}));
    const QStringList head = op.events.mid(2, 9);
    EXPECT_EQ(head, (QStringList{"button: Kasuj off", "height: 92", "progress: 0", "range: 100",
                                 "cancel button: off", "label: Device identification...", "dialog: shown",
                                 "commands: off", "page: cleared"}));
    EXPECT_FALSE(link.isOpen());
}

TEST_F(DeviceOps, EraseFailsWhenTheDeviceIsNotReady)
{
    const QString notReady = QStringLiteral("An error occur when erasing memory!\r\nDevice not ready");
    // Not standing in its menu: the status after the command is not 1.
    startSim(args({"--kind", "19"}));
    image.SelectKind(19);
    op.answers = {Operator::Answer::Yes, Operator::Answer::Ok};
    EXPECT_FALSE(ops.EraseMemoryTask(target));
    EXPECT_EQ(op.errors, QStringList{notReady});
    EXPECT_EQ(requests(), IdentificationReads(255, true) + kEraseCommand);
    EXPECT_EQ(op.statePanel, "ERROR");

    // Breaking off half-way: a status without bit 7.
    startSim(args({"--kind", "19", "--in-menu", "--erase-not-ready-at", "30"}));
    forgetRequests();
    op.clearRecord();
    op.answers = {Operator::Answer::Yes, Operator::Answer::Ok};
    EXPECT_FALSE(ops.EraseMemoryTask(target));
    EXPECT_EQ(op.errors, QStringList{notReady});
    EXPECT_EQ(op.progressValue, 20);
    EXPECT_EQ(op.statePanel, "ERROR");
    EXPECT_FALSE(link.isOpen());
}

TEST_F(DeviceOps, EraseGivesUpAfterTheTimeLimit)
{
    startSim(args({"--kind", "19", "--in-menu", "--erase-stall-at", "40"}));
    image.SelectKind(19);
    std::int64_t now = 0;
    ops.setTickSource([&now] { return now += 100; });  // every look at the clock: 100 ms later
    ops.setEraseLimit(1000);
    op.answers = {Operator::Answer::Yes, Operator::Answer::Ok};
    EXPECT_FALSE(ops.EraseMemoryTask(target));
    EXPECT_EQ(op.errors, QStringList{"An error occur when erasing memory!\r\nTimeout"});
    // Start at 100, then one look per pass: the pass that sees 1200 is the last.
    EXPECT_EQ(op.eventsProcessed, 11);
    EXPECT_EQ(op.progressValue, 40);
    EXPECT_EQ(op.statePanel, "ERROR");
}

TEST_F(DeviceOps, EraseAsksTwiceAndEitherRefusalTouchesNothing)
{
    startSim(args({"--kind", "19", "--in-menu"}));
    for (const auto& script : {std::deque{Operator::Answer::No}, std::deque{Operator::Answer::Yes}}) {
        op.clearRecord();
        op.answers = script;  // the second question falls back to its default, Cancel
        EXPECT_FALSE(ops.EraseMemoryTask(target));
        EXPECT_TRUE(op.errors.isEmpty());
        EXPECT_EQ(op.events.size(), int(script.front() == Operator::Answer::No ? 1 : 2));
    }
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(DeviceOps, RequestEraseSendsTheCommandWithoutWaiting)
{
    startSim(args({"--kind", "19", "--in-menu"}));
    image.SelectKind(19);
    op.answers = {Operator::Answer::Ok};
    ASSERT_TRUE(ops.RequestErase(target));
    EXPECT_EQ(requests(), IdentificationReads(255, true) + kEraseCommand.mid(0, 2));
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(op.statePanel, "...");
}

TEST_F(DeviceOps, BootloaderEntryReachesTheDeviceWithItsSerialNumber)
{
    startSim(args({"--kind", "19", "--serial", "0A0B:0C0D", "--log"}));
    image.SelectKind(19);
    openLink();
    ASSERT_TRUE(ops.Identify(0, Verify));
    forgetRequests();
    EXPECT_EQ(ops.WriteServiceKey(0, BootloaderKey), LinkOk);
    EXPECT_EQ(ops.WriteServiceCommand(0, BootloaderCommand), LinkOk);
    EXPECT_EQ(requests(), (QStringList{WriteMany(255, 0xFFFD, {0x4D36, 0x9696, 0x8000}),
                                       WriteMany(255, 0xFFFD, {0x0A0B, 0x0C0D, 0x0200})}));
    link.CloseLink();
    EXPECT_TRUE(sim->output().contains(QStringLiteral("** bootloader entry"))) << sim->output().toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
