// Saving and loading configuration files through the register link's file
// pseudo-slave, with real files on disk.
#include "files/configuration_files.h"
#include "files/register_file_format.h"

#include "tests/files/file_test_support.h"
#include "tests/support/in_order.h"
#include "tests/support/scripted_operator.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <utility>

using namespace pravik;
using pravik::testing::ContainsInOrder;
using pravik::testing::EncodeRecords;
using pravik::testing::ReadWholeFile;
using pravik::testing::RecordingView;
using pravik::testing::ScriptedOperator;
using pravik::testing::WriteFile;

namespace {

// What the image store would offer: firmware new enough for the kind's
// device code.
std::optional<OfferedFirmware> RealisticOffer(DeviceKind kind)
{
    // Kinds whose device code is 0x200 or more are offered version bytes 0x03, 0x34 with build 1,
    // every other kind 0x01, 0x50 with build 959; the header of a save and the newer-file check
    // use this offer unless a test replaces m_offered.
    if (DeviceCodeOf(kind) >= 0x200)
        return OfferedFirmware{0x03, 0x34, 1};
    return OfferedFirmware{0x01, 0x50, 959};
}

// Error texts are compared whole, so these prefixes keep the exact wording and the CRLF line break
// that the messages carry.
const QString ReadErrorPrefix = QStringLiteral("An error occur when reading file:\r\n");
const QString SaveErrorPrefix = QStringLiteral("An error occur when saving file:\r\n");

// A scripted operator that can run something once when a save has written
// its records and shows the kind list, just before the new file replaces the
// target: the moment to change the target under the save.
class RacingOperator : public ScriptedOperator {
  public:
    // One-shot hook; while it is empty, setKindList behaves exactly as in ScriptedOperator.
    std::function<void()> beforeReplace;

    void setKindList(DeviceKind kind) override
    {
        // std::exchange empties the hook before calling it, so the change runs once even if the
        // kind list is shown again later in the same or a following save.
        if (beforeReplace)
            std::exchange(beforeReplace, nullptr)();
        // The base still records the event, so event-order checks see the kind list as usual.
        ScriptedOperator::setKindList(kind);
    }
};

// The type bits of what is at path (not following a final symbolic link),
// 0 when nothing is there.
mode_t NodeType(const QString& path)
{
    struct stat st {};
    // lstat reports a symbolic link as S_IFLNK rather than what it points to; a failed lstat, as
    // for a missing path, gives 0.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Members are built in declaration order: the link and the view refer to m_op, and m_files takes
// references to the image, link, operator and view, so all of them must be declared before
// m_files.
class ConfigurationFilesTest : public ::testing::Test {
  protected:
    QTemporaryDir m_dir;
    RacingOperator m_op;
    RegisterLink m_link{m_op};
    ConfigImage m_image;
    RecordingView m_view{m_op.events};
    OfferedFirmwareLookup m_offered = RealisticOffer;
    // The lambda reads m_offered at each call, so a test that assigns a new lookup after
    // construction changes what m_files is offered.
    ConfigurationFiles m_files{m_image, m_link, m_op, m_view, [this](DeviceKind k) { return m_offered(k); }};

    QString path(const QString& name) const { return m_dir.filePath(name); }

    void select(DeviceKind kind, FirmwareFeatures features = AllFeatures)
    {
        m_image.SelectKind(kind);
        m_image.setFeatures(features);
    }

    // The records of the current image as a save writes them.
    std::vector<RegisterEntry> savedRecords()
    {
        // Saving to base.dlc and decoding the bytes gives exactly what a save writes; clearing the
        // record afterwards keeps the save's events and errors out of the checks that follow.
        const QString p = path(QStringLiteral("base.dlc"));
        EXPECT_TRUE(m_files.SaveConfigurationFile(p));
        const QByteArray bytes = ReadWholeFile(p);
        m_op.clearRecord();
        return DecodeRegisterRecords({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size())});
    }

    bool load(const QByteArray& bytes, const QString& name = QStringLiteral("conf.dlc"))
    {
        WriteFile(path(name), bytes);
        m_op.clearRecord();
        // The file name's extension decides between the register and the legacy reader; only a
        // finished task counts as loaded.
        return m_files.OpenConfigurationFile(path(name)).isDone();
    }
};

// ---- Saving -----------------------------------------------------------------

TEST_F(ConfigurationFilesTest, SavedFileIsHeaderThenTheEncodeRecordByRecord)
{
    // An RTD logger with two channels and firmware without optional groups:
    // device-wide block at 48, display block of 3 at 17, and per channel the
    // three requests of the short shape.
    select(1, 0);
    // With a channel count of 2 the file holds records for two channels only, at 0x40 and 0x50,
    // sixteen registers apart.
    m_image.setChannelCount(2);
    LoggerSettings& l = m_image.logger();
    l.activeMask = 0xFF;
    l.trigger = 1;
    l.periodCode = 9;
    l.recordingMode = 1;
    l.setBacklight(1);
    l.brightnessStep = 12;
    l.contrastStep = 7;
    l.setDeviceLanguage(2);  // not written without the language feature
    ChannelSettings& c1 = m_image.slot(0);
    c1.inputType = 2;
    c1.lowValue = -500;
    c1.highValue = 1500;
    c1.filter = 3;
    c1.extLowBias = -20;
    c1.setName("Boiler");
    c1.name[9] = 'X';  // always goes out as a space
    ChannelSettings& c2 = m_image.slot(1);
    c2.inputType = 3;
    c2.lowValue = 0;
    c2.highValue = 1000;
    c2.filter = 0;
    c2.extLowBias = 5;
    c2.setName("T2");
    m_offered = [](DeviceKind) { return std::optional<OfferedFirmware>(OfferedFirmware{0x01, 0x21, 940}); };

    const QString p = path(QStringLiteral("fixture.dlc"));
    ASSERT_TRUE(m_files.SaveConfigurationFile(p));

    // Worked values: the offered 0x01, 0x21 with build 940 becomes 0x0121 and 940 at 0x28 and
    // 0x29; the active mask 0xFF is saved as 0x0003, the bits of the two channels; -500 and -20
    // are stored as 0xFE0C and 0xFFEC; the name "Boiler" goes out two characters a word, the first
    // in the high byte (0x426F is "Bo"), padded with 0x2020.
    const std::vector<RegisterEntry> expected = {
        {0x0000, 0x0000}, {0x0021, 0x006B}, {0x0028, 0x0121}, {0x0029, 940},    {0x002C, 2},
        {0x0030, 0x0003}, {0x0031, 1},      {0x0032, 9},      {0x0033, 1},      {0x0011, 1},
        {0x0012, 12},     {0x0013, 7},      {0x0040, 2},      {0x0041, 0xFE0C}, {0x0042, 0x05DC},
        {0x0044, 3},      {0x0045, 0xFFEC}, {0x0047, 0x426F}, {0x0048, 0x696C}, {0x0049, 0x6572},
        {0x004A, 0x2020}, {0x004B, 0x2020}, {0x0050, 3},      {0x0051, 0},      {0x0052, 0x03E8},
        {0x0054, 0},      {0x0055, 5},      {0x0057, 0x5432}, {0x0058, 0x2020}, {0x0059, 0x2020},
        {0x005A, 0x2020}, {0x005B, 0x2020},
    };
    const QByteArray bytes = ReadWholeFile(p);
    EXPECT_EQ(bytes.toHex().toStdString(), EncodeRecords(expected).toHex().toStdString());
    // On disk each record is four bytes, register then value, each low byte first: 940 = 0x03AC is
    // written as ac 03.
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("00000000"
                                                     "21006b00"
                                                     "28002101"
                                                     "2900ac03"
                                                     "2c000200")));

    EXPECT_EQ(m_op.taskPanel, QStringLiteral("Saving configuration to file"));
    EXPECT_EQ(m_op.statePanel, QStringLiteral("DONE"));
    EXPECT_TRUE(m_op.errors.isEmpty());
    // The first recorded event is the editor being applied, before any output of the save.
    EXPECT_EQ(m_op.events.first(), QStringLiteral("editor: applied"));
    EXPECT_TRUE(m_op.events.contains(QStringLiteral("kind list: 1")));
    EXPECT_TRUE(m_op.events.contains(QStringLiteral("channels: 2")));
}

TEST_F(ConfigurationFilesTest, FiveChannelKindHeaderKeepsTheCountFromBeforeTheSave)
{
    select(2, 0);
    m_image.setChannelCount(8);
    const auto records = savedRecords();
    // Index 4 of the saved records is the channel count; for this five-channel kind the file still
    // carries the 8 set before the save, while the image itself reports 5.
    EXPECT_EQ(records[4].reg, RegChannelCount);
    EXPECT_EQ(records[4].value, 8);
    EXPECT_EQ(m_image.channelCount(), 5);
}

// A stand-in device: holding registers in a map, 0xFFF7 answering the
// device language written at 20.
class DeviceRegisters : public RegisterTransfers {
  public:
    // Registers never written read back as 0; a read of RegLanguageRead returns the value stored
    // at RegLanguage.
    std::map<std::uint16_t, std::uint16_t> regs;
    LinkResult ReadRegisters(std::uint16_t, std::uint16_t start, std::uint16_t count,
                             std::uint16_t* words) override
    {
        for (int i = 0; i < count; ++i) {
            const std::uint16_t r = start + i == RegLanguageRead ? RegLanguage : std::uint16_t(start + i);
            words[i] = regs.count(r) ? regs[r] : 0;
        }
        return LinkOk;
    }
    LinkResult WriteRegister(std::uint16_t, std::uint16_t reg, std::uint16_t value) override
    {
        regs[reg] = value;
        return LinkOk;
    }
    LinkResult WriteRegisters(std::uint16_t, std::uint16_t start, std::uint16_t count,
                              const std::uint16_t* words) override
    {
        for (int i = 0; i < count; ++i)
            regs[std::uint16_t(start + i)] = words[i];
        return LinkOk;
    }
    // Only LinkOk counts as success, and every call here returns it.
    bool CheckLinkResult(LinkResult result) override { return result == LinkOk; }
};

// Random settings within what a register file may hold for the kind.
void FillWithinFileLimits(ConfigImage& img, std::mt19937& rng)
{
    // Both ends of pick are inclusive, as with uniform_int_distribution.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Characters run from 0x20 to 0xFF: printable ASCII and the upper half, never a control
    // character below the space.
    auto text = [&](char* at, int n) {
        for (int i = 0; i < n; ++i)
            at[i] = static_cast<char>(pick(0x20, 0xFF));
    };
    LoggerSettings& l = img.logger();
    l.activeMask = std::uint8_t(pick(0, 255));
    l.averagingMask = std::uint8_t(pick(0, 255));
    l.recordingMode = std::uint8_t(pick(0, 1));
    l.trigger = std::uint8_t(pick(0, 2));
    l.periodCode = std::uint8_t(pick(0, 14));
    l.setBacklight(pick(0, 1));
    l.setDeviceLanguage(pick(0, 4));
    l.brightnessStep = std::uint8_t(pick(0, 20));
    l.contrastStep = std::uint8_t(pick(0, 20));
    l.output1Mode = std::uint8_t(pick(0, 2));
    l.output2Mode = std::uint8_t(pick(0, 2));
    l.output1Function = std::uint8_t(pick(0, 1));
    l.output2Function = std::uint8_t(pick(0, 1));
    // The record is packed: its words are set one by one, never through a
    // pointer, which would be misaligned.
    const auto time = [&] { return std::uint16_t(pick(0, 9990)); };
    l.output1CloseDelay = time();
    l.output1OpenDelay = time();
    l.output1ClosedHoldTime = time();
    l.output1OpenHoldTime = time();
    l.output2CloseDelay = time();
    l.output2OpenDelay = time();
    l.output2ClosedHoldTime = time();
    l.output2OpenHoldTime = time();
    // Input types are indexes into the kind's input list, so the largest allowed is its size minus
    // one.
    const int lastType = int(InputListOf(img.kind()).entries.size()) - 1;
    for (int c = 0; c < MaxChannels; ++c) {
        ChannelSettings& s = img.slot(c);
        s.inputType = std::uint8_t(pick(0, lastType));
        text(s.name, 10);
        text(s.unit, 4);
        s.filter = std::uint8_t(pick(0, 5));
        s.decimalPoint = std::uint8_t(pick(0, 3));
        s.lowValue = std::int16_t(pick(-9999, 9999));
        s.highValue = std::int16_t(pick(-9999, 9999));
        s.extLowBias = std::int16_t(pick(0, 99));
        s.extHigh = std::int16_t(pick(0, 199));
        s.alarm1Mode = std::uint8_t(pick(0, 1));
        s.alarm2Mode = std::uint8_t(pick(0, 1));
        s.threshold1 = std::int16_t(pick(-9999, 9999));
        s.threshold2 = std::int16_t(pick(-9999, 9999));
        s.hysteresis1 = std::int16_t(pick(-9999, 9999));
        s.hysteresis2 = std::int16_t(pick(-9999, 9999));
        s.output1Source = std::uint8_t(pick(0, 4));
        s.output2Source = std::uint8_t(pick(0, 4));
        s.temperatureUnit = std::uint8_t(pick(0, 1));
        s.sensorBias = std::int16_t(pick(-99, 99));
        s.rtdConnection = std::uint8_t(pick(1, 2));
    }
}

TEST_F(ConfigurationFilesTest, DeviceReadSavedAndLoadedGivesTheSameImage)
{
    // A fixed seed makes every run draw the same settings, so a failure repeats.
    std::mt19937 rng(20261212);
    // Four feature sets: all features, none, three single features together, and the features of
    // firmware 0x0300 build 977.
    const FirmwareFeatures featureSets[] = {
        AllFeatures, 0, FeatUserChannels | FeatLanguageRead | FeatLanguageSelect,
        FeaturesOf({0x0300, 977}),  // outputs with three-digit times
    };
    for (int kind = 0; kind < KindCount; ++kind) {
        for (FirmwareFeatures features : featureSets) {
            for (int channels : {8, 5}) {
                // Fixed-layout kinds always have five channels, so only the five-channel run is
                // made for them.
                if (IsFixedLayoutKind(DeviceKind(kind)) && channels != 5)
                    continue;  // always five
                SCOPED_TRACE(::testing::Message()
                             << "kind " << kind << " features " << features << " channels " << channels);
                // The device holds some configuration...
                ConfigImage edited;
                edited.SelectKind(DeviceKind(kind));
                edited.setFeatures(features);
                edited.setChannelCount(channels);
                FillWithinFileLimits(edited, rng);
                DeviceRegisters device;
                // The random configuration is written into the map through the same write path
                // used for a device, at address 1.
                ASSERT_TRUE(WriteConfiguration(edited, device, 1));

                // ... which identification and a read bring into the image ...
                select(DeviceKind(kind), features);
                // The image gets the device's channel count before the read, as identification
                // would give it.
                m_image.setChannelCount(edited.channelCount());
                ASSERT_TRUE(ReadConfiguration(m_image, device, 1));
                // A copy of the image just read is the reference for the load.
                const ConfigImage read = m_image;

                // ... saved, and loaded into a fresh image for the same device.
                const QString p = path(QStringLiteral("round.dlc"));
                ASSERT_TRUE(m_files.SaveConfigurationFile(p));
                // Selecting the kind again starts from a fresh image, so only the file can bring
                // the values back.
                select(DeviceKind(kind), features);
                m_op.clearRecord();
                ASSERT_TRUE(m_files.LoadConfigurationFile(p))
                    << m_op.errors.join(QLatin1Char('|')).toStdString();

                ConfigImage expected = read;
                if (!HasFeature(features, FeatLanguageSelect)) {
                    // Register 20 is only written with the language feature; its
                    // load reports the missing register and goes on.
                    EXPECT_EQ(m_op.errors,
                              QStringList{QStringLiteral("Expected parameter not found (0x0014,1)")});
                    // Without the language feature register 20 is not in the file, so the expected
                    // byte takes its high four bits from what the load left in the image and its
                    // low four bits from the read.
                    expected.logger().backlightLanguage = m_image.logger().backlightLanguage & 0xF0;
                    expected.logger().backlightLanguage |= read.logger().backlightLanguage & 0x0F;
                } else {
                    EXPECT_TRUE(m_op.errors.isEmpty()) << m_op.errors.join(QLatin1Char('|')).toStdString();
                }
                EXPECT_EQ(m_op.statePanel, QStringLiteral("DONE"));
                EXPECT_EQ(m_image.kind(), kind);
                EXPECT_EQ(m_image.channelCount(), read.channelCount());
                // memcmp over RecordSize compares each packed record whole, unused bytes included.
                EXPECT_EQ(std::memcmp(&m_image.logger(), &expected.logger(), RecordSize), 0);
                for (int c = 0; c < read.channelCount(); ++c)
                    EXPECT_EQ(std::memcmp(&m_image.slot(c), &expected.slot(c), RecordSize), 0)
                        << "channel " << c + 1;
                // A successful load leaves the link's register list empty.
                EXPECT_TRUE(m_link.registerList().empty());
            }
        }
    }
}

// ---- A save that fails keeps the previous file ------------------------------

TEST_F(ConfigurationFilesTest, FailedSaveLeavesThePreviousFileAsItWas)
{
    select(19);
    const QString p = path(QStringLiteral("keep.dlc"));
    const QByteArray previous(2000, '\x5A');  // larger than the new file, so leftovers would show
    WriteFile(p, previous);
    ::chmod(QFile::encodeName(p).constData(), 0640);

    // A file-size limit makes the writes fail the way a full disk does; it
    // holds for root too.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Ignoring SIGXFSZ makes a write beyond the limit fail with an error instead of ending the
    // process; the old handler is put back afterwards.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    // Only the soft limit is lowered, to 100 bytes, so it can be raised back without privileges.
    tight.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    m_op.clearRecord();
    const bool saved1 = m_files.SaveConfigurationFile(p).isDone();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved1);
    EXPECT_EQ(m_op.errors, QStringList{QStringLiteral("An error occur when saving file:\r\n") + p});
    EXPECT_EQ(m_op.statePanel, QStringLiteral("ERROR"));
    // The previous 2000 bytes are unchanged, and the folder holds no other file, so no temporary
    // copy is left.
    EXPECT_EQ(ReadWholeFile(p), previous);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.dlc")});

    // Without the limit the same save replaces the file completely, keeping
    // its permissions.
    m_op.clearRecord();
    ASSERT_TRUE(m_files.SaveConfigurationFile(p));
    EXPECT_LT(ReadWholeFile(p).size(), previous.size());
    // A complete save is a whole number of four-byte records.
    EXPECT_EQ(ReadWholeFile(p).size() % 4, 0);
    struct stat st {};
    ::stat(QFile::encodeName(p).constData(), &st);
    // The replacement keeps the 0640 mode of the file it replaced.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ConfigurationFilesTest, SaveThatCannotCreateItsFileReportsThePath)
{
    // One path lies under a folder that does not exist, the other is the temporary folder itself;
    // both fail with the path in the message.
    for (const QString& p : {path(QStringLiteral("no/such/folder/x.dlc")), m_dir.path()}) {
        m_op.clearRecord();
        EXPECT_FALSE(m_files.SaveConfigurationFile(p));
        EXPECT_EQ(m_op.errors, QStringList{QStringLiteral("An error occur when saving file:\r\n") + p});
        EXPECT_EQ(m_op.statePanel, QStringLiteral("ERROR"));
    }
    // The failed save must not have removed or replaced the folder.
    EXPECT_TRUE(QFileInfo(m_dir.path()).isDir());
}

TEST_F(ConfigurationFilesTest, SaveNeverReplacesADirectoryPipeOrDevice)
{
    select(19);
    const QString fifo = path(QStringLiteral("pipe.dlc"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = path(QStringLiteral("folder.dlc"));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.dlc")));
    WriteFile(folder + QStringLiteral("/inside"), "kept");
    QStringList targets = {fifo, folder};

    // Device nodes: as root, nodes of our own beside the others, so that a
    // fault here can never replace the system's; other users cannot replace
    // the system's, so theirs are used.
    if (::geteuid() == 0) {
        // Nodes are added to the targets only when mknod succeeds; a node that could not be made
        // is left out.
        for (const auto& [name, minor] : {std::pair{"null.dlc", 3}, std::pair{"full.dlc", 7}}) {
            const QString node = path(QLatin1String(name));
            if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, minor)) == 0)
                targets << node;
        }
    } else {
        targets << QStringLiteral("/dev/null") << QStringLiteral("/dev/full");
    }
    // A symbolic link to one of them counts as what it points to.
    const QString pipeLink = path(QStringLiteral("link.dlc"));
    // The link target is relative, so it resolves inside the temporary folder.
    ASSERT_EQ(::symlink("pipe.dlc", QFile::encodeName(pipeLink).constData()), 0);
    targets << pipeLink;

    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        const mode_t type = NodeType(target);
        // The listing before and after the save must match: nothing is created, renamed or left
        // behind.
        const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        m_op.clearRecord();
        EXPECT_FALSE(m_files.SaveConfigurationFile(target));
        EXPECT_EQ(m_op.errors, QStringList{SaveErrorPrefix + target});
        EXPECT_EQ(m_op.statePanel, QStringLiteral("ERROR"));
        // The type of what is at the target is unchanged; for the link, NodeType still reports the
        // link itself.
        EXPECT_EQ(NodeType(target), type);
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
    EXPECT_EQ(NodeType(fifo), S_IFIFO);
    EXPECT_EQ(ReadWholeFile(folder + QStringLiteral("/inside")), QByteArray("kept"));
}

TEST_F(ConfigurationFilesTest, SaveThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink)
{
    select(6);
    // The bytes every successful save in this test must produce.
    const QByteArray expected = EncodeRecords(savedRecords());
    struct {
        const char* name;
        const char* linkTarget;
        bool targetExists;
    } const cases[] = {
        {"link to a file", "real.dlc", true},
        {"link to a file not there yet", "new.dlc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = path(QLatin1String(c.linkTarget));
        if (c.targetExists)
            WriteFile(target, "old");
        const QString viaLink = path(QStringLiteral("link.dlc"));
        // Any link from the previous case is removed first, since symlink fails on a name that
        // exists.
        QFile::remove(viaLink);
        ASSERT_EQ(::symlink(c.linkTarget, QFile::encodeName(viaLink).constData()), 0);
        m_op.clearRecord();
        EXPECT_TRUE(m_files.SaveConfigurationFile(viaLink));
        EXPECT_TRUE(m_op.errors.isEmpty());
        // The link stays a link and still points at the same target, which now holds the new
        // bytes.
        EXPECT_EQ(NodeType(viaLink), S_IFLNK);
        EXPECT_EQ(QFileInfo(viaLink).symLinkTarget(), target);
        EXPECT_EQ(ReadWholeFile(target), expected);
    }
}

TEST_F(ConfigurationFilesTest, SaveWhoseTargetChangesBeforeTheReplaceFailsAndKeepsWhatIsThere)
{
    select(19);
    const QByteArray previous("previous contents");
    const QString sub = path(QStringLiteral("sub"));
    const QString moved = path(QStringLiteral("moved"));
    const QString target = sub + QStringLiteral("/keep.dlc");
    const QString movedTarget = moved + QStringLiteral("/keep.dlc");
    auto encoded = [](const QString& p) { return QFile::encodeName(p); };
    struct {
        const char* name;
        std::function<void()> change;
        QString kept;  // where the old target is afterwards
        bool needsPermissions;
    } const cases[] = {
        {"target turned into a directory",
         [&] {
             QFile::remove(target);
             QDir().mkdir(target);
             WriteFile(target + QStringLiteral("/inside"), previous);
         },
         target + QStringLiteral("/inside"), false},
        {"target turned into a pipe",
         [&] {
             QFile::remove(target);
             ::mkfifo(encoded(target).constData(), 0600);
         },
         QString(), false},
        // The new file can no longer be put in place: the folder went away
        // (a flash disk pulled and mounted again elsewhere) ...
        {"folder moved away", [&] { ::rename(encoded(sub).constData(), encoded(moved).constData()); },
         movedTarget, false},
        // ... or may no longer be changed; permissions do not stop root.
        {"folder made read-only", [&] { ::chmod(encoded(sub).constData(), 0555); }, target, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissions && ::geteuid() == 0)
            continue;
        // Each case starts from a fresh sub folder holding the previous file, and with no moved
        // folder.
        QDir(sub).removeRecursively();
        QDir(moved).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(sub));
        WriteFile(target, previous);
        m_op.clearRecord();
        // The change runs when the save shows the kind list, after its records are written and
        // before the new file takes the target's place.
        m_op.beforeReplace = c.change;

        EXPECT_FALSE(m_files.SaveConfigurationFile(target));
        EXPECT_EQ(m_op.errors, QStringList{SaveErrorPrefix + target});
        EXPECT_EQ(m_op.statePanel, QStringLiteral("ERROR"));
        // No DONE state may have been shown, even briefly.
        EXPECT_FALSE(m_op.events.contains(QStringLiteral("state: DONE")));
        // In the pipe case there is no old file to compare; the pipe itself must still be there.
        if (!c.kept.isEmpty())
            EXPECT_EQ(ReadWholeFile(c.kept), previous);
        else
            EXPECT_EQ(NodeType(target), S_IFIFO);
        // No temporary file is left behind.
        const QString folder = QFileInfo(c.kept.isEmpty() ? target : c.kept).absolutePath();
        // Hidden files are listed too, so a dot-named temporary would be caught; only the kept
        // file and the directory case's inside may remain.
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            EXPECT_TRUE(name == QStringLiteral("keep.dlc") || name == QStringLiteral("inside"))
                << name.toStdString();
        ::chmod(encoded(sub).constData(), 0755);
    }
}

// ---- Loading: the checks ------------------------------------------------------

TEST_F(ConfigurationFilesTest, RefusedFilesShowWhyAndLeaveTheListEmpty)
{
    select(0);
    const auto base = savedRecords();
    auto with = [&](std::initializer_list<RegisterEntry> extra) {
        auto r = base;
        r.insert(r.end(), extra);
        return r;
    };
    auto padded = [&](std::size_t n) {
        auto r = base;
        // Extra records repeat base[9], one that loads, so only the count differs.
        r.resize(n, base[9]);  // repeats of a valid record
        return r;
    };
    auto changed = [&](std::size_t index, std::uint16_t value) {
        auto r = base;
        r[index].value = value;
        return r;
    };
    const QString unknownFormat = QStringLiteral("Unknown configuration file format");
    // Limits shown by the cases: 257 records load and 258 are refused; a few bytes after the last
    // whole record are ignored; identification 0x017A loads and 0x0054 does not; register 0 must
    // come first. Several problems are reported in one message, unknown registers before
    // out-of-range values, each list in the reverse of the file's order.
    struct {
        const char* name;
        QByteArray bytes;
        QStringList errors;
    } const cases[] = {
        {"empty", {}, {unknownFormat}},
        {"three records", EncodeRecords({base.begin(), base.begin() + 3}), {unknownFormat}},
        {"258 records", EncodeRecords(padded(258)), {unknownFormat}},
        {"257 records", EncodeRecords(padded(257)), {}},
        {"trailing bytes", EncodeRecords(base) + QByteArray("\x01\x02\x03", 3), {}},
        {"identification 0x017A", EncodeRecords(changed(1, 0x017A)), {}},
        {"identification 0x54", EncodeRecords(changed(1, 0x0054)), {unknownFormat}},
        {"register 0 not first", EncodeRecords({base.begin() + 1, base.end()}), {unknownFormat}},
        {"unknown and out of range",
         EncodeRecords([&] {
             // Registers 21 and 22 are unknown to kind 0, and a channel count of 9 is out of
             // range.
             auto r = with({{21, 0}, {22, 0}});
             r[4].value = 9;
             return r;
         }()),
         {ReadErrorPrefix +
          QStringLiteral("- unknown parameter (0x0016, 0x0015)\r\n- value out of range (0x002C)")}},
        {"unknown at 0xFFFF",
         EncodeRecords(with({{0xFFFF, 0xFFFF}})),
         {ReadErrorPrefix + QStringLiteral("- unknown parameter (0xFFFF)\r\n")}},
        {"wild value",
         EncodeRecords(with({{0x4F, 150}, {17, 0xFFFF}})),
         {ReadErrorPrefix + QStringLiteral("- value out of range (0x0011, 0x004F)")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from three channels and a renamed first channel, so a refusal that took
        // nothing from the file can be seen.
        select(0);
        m_image.setChannelCount(3);
        m_image.slot(0).setName("Before");
        const ConfigImage before = m_image;
        const bool loaded = load(c.bytes);
        EXPECT_EQ(loaded, c.errors.isEmpty());
        EXPECT_EQ(m_op.errors, c.errors);
        EXPECT_EQ(m_op.statePanel, c.errors.isEmpty() ? QStringLiteral("DONE") : QStringLiteral("ERROR"));
        // Every load clears the page first, whatever the outcome.
        EXPECT_EQ(m_op.events.first(), QStringLiteral("page: cleared"));
        EXPECT_TRUE(m_link.registerList().empty());
        // Only an unknown format is refused before the header is applied; other refusals may
        // already have changed the image.
        if (c.errors == QStringList{unknownFormat}) {
            // Refused before anything was taken from the file.
            EXPECT_EQ(m_image.channelCount(), 3);
            EXPECT_EQ(std::memcmp(&m_image.slot(0), &before.slot(0), RecordSize), 0);
            EXPECT_EQ(std::memcmp(&m_image.logger(), &before.logger(), RecordSize), 0);
        }
    }
}

TEST_F(ConfigurationFilesTest, RefusedByTheCheckKeepsTheNewChannelCount)
{
    select(0);
    m_image.setChannelCount(3);
    auto records = savedRecords();
    records[4].value = 9;
    EXPECT_FALSE(load(EncodeRecords(records)));
    // The refusal comes after the header: the out-of-range count 9 still leaves the image with 8
    // channels and shows them.
    EXPECT_EQ(m_image.channelCount(), 8);
    EXPECT_TRUE(m_op.events.contains(QStringLiteral("channels: 8")));
}

TEST_F(ConfigurationFilesTest, InputTypeAndBiasLimitsFollowTheSelectedKind)
{
    // Per kind: input type 6 loads and 7 does not for kind 18, the value at 0x4F may be 99 but not
    // 150 for kind 16, and for kind 19 register 0x140 takes 2 but not 0.
    struct {
        DeviceKind kind;
        std::uint16_t reg, value;
        bool loads;
    } const cases[] = {
        {18, 0x40, 6, true},    {18, 0x40, 7, false}, {16, 0x4F, 99, true},
        {16, 0x4F, 150, false}, {19, 0x140, 2, true}, {19, 0x140, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "kind " << int(c.kind) << " register " << c.reg << " value " << c.value);
        select(c.kind);
        auto records = savedRecords();
        records.push_back({c.reg, c.value});
        EXPECT_EQ(load(EncodeRecords(records)), c.loads);
        if (!c.loads) {
            EXPECT_EQ(m_op.errors, QStringList{ReadErrorPrefix +
                                               QString::asprintf("- value out of range (0x%04X)", c.reg)});
        }
    }
}

TEST_F(ConfigurationFilesTest, NewerFileIsAnnouncedAndItsUnknownRegistersForgiven)
{
    select(6);
    auto records = savedRecords();
    records[2].value = 0x0335;  // newer than the offered 3.34
    // Register 0x0200 is unknown to the selected kind; a newer file is allowed to carry it.
    records.push_back({0x0200, 1});
    const QString newer = QStringLiteral("Read file format is newer than current configuration");
    EXPECT_TRUE(load(EncodeRecords(records)));
    // The newer version is only announced; the load still finishes.
    EXPECT_EQ(m_op.errors, QStringList{newer});
    EXPECT_EQ(m_op.statePanel, QStringLiteral("DONE"));

    records.push_back({17, 2});
    // Forgiving unknown registers does not cover out-of-range values: 2 at register 17 refuses the
    // load.
    EXPECT_FALSE(load(EncodeRecords(records)));
    EXPECT_EQ(m_op.errors,
              (QStringList{newer, ReadErrorPrefix + QStringLiteral("- value out of range (0x0011)")}));

    // An older version with a larger build number is not newer.
    records = savedRecords();
    // Version 0x0300 is older than the offered 0x0334, so a build of 978 does not make the file
    // newer, and 0x0200 is an unknown parameter again.
    records[2].value = 0x0300;
    records[3].value = 978;
    records.push_back({0x0200, 1});
    EXPECT_FALSE(load(EncodeRecords(records)));
    EXPECT_EQ(m_op.errors, QStringList{ReadErrorPrefix + QStringLiteral("- unknown parameter (0x0200)\r\n")});
}

TEST_F(ConfigurationFilesTest, FiveChannelKindLoadsFiveChannelsWhateverTheFileSays)
{
    select(3);
    auto records = savedRecords();
    records[4].value = 8;
    EXPECT_TRUE(load(EncodeRecords(records)));
    EXPECT_EQ(m_image.channelCount(), 5);
    EXPECT_TRUE(m_op.events.contains(QStringLiteral("channels: 5")));
}

TEST_F(ConfigurationFilesTest, FileForAnotherKindAsksBeforeSwitching)
{
    select(16);
    m_image.slot(0).inputType = 9;
    const auto records = savedRecords();
    const QString question = QStringLiteral(
        "ask: File contain data for different device type!\r\nDo you want to change the device type?");

    select(0);
    m_op.answers = {Operator::Answer::No};
    WriteFile(path(QStringLiteral("conf.dlc")), EncodeRecords(records));
    m_op.clearRecord();
    // Declining the kind change ends the task as Declined, with the ERROR panel but no error text,
    // and the image keeps kind 0.
    EXPECT_EQ(m_files.OpenConfigurationFile(path(QStringLiteral("conf.dlc"))).state(),
              TaskOutcome::State::Declined);
    EXPECT_TRUE(m_op.events.contains(question));
    EXPECT_TRUE(m_op.errors.isEmpty());
    EXPECT_EQ(m_op.statePanel, QStringLiteral("ERROR"));
    EXPECT_EQ(m_image.kind(), 0);
    EXPECT_EQ(m_link.registerList().size(), records.size());  // kept until the next load

    m_op.answers = {Operator::Answer::Yes};
    EXPECT_TRUE(load(EncodeRecords(records)));
    EXPECT_EQ(m_image.kind(), 16);
    EXPECT_EQ(m_image.slot(0).inputType, 9);
    EXPECT_EQ(m_op.statePanel, QStringLiteral("DONE"));
    // After Yes the kind is selected and the page rebuilt before the configuration is shown, in
    // this order.
    const QStringList order = {question,
                               QStringLiteral("kind selected: 16"),
                               QStringLiteral("kind list: 16"),
                               QStringLiteral("channels: 8"),
                               QStringLiteral("view: channel boxes"),
                               QStringLiteral("language list: drop-down"),
                               QStringLiteral("view: configuration read")};
    EXPECT_TRUE(ContainsInOrder(m_op.events, order));
}

TEST_F(ConfigurationFilesTest, FileVersionDecidesTheKindOfItsIdentificationByte)
{
    // Kinds 0 and 6 share the identification byte 0x7A; the firmware in the
    // header tells them apart. A code no kind has switches to kind 0.
    using A = Operator::Answer;
    struct {
        const char* name;
        DeviceKind selected;
        std::uint16_t identification, version, build;
        std::optional<A> answer;  // none: the question's default
        bool asked;
        DeviceKind result;
    } const cases[] = {
        {"older firmware, same kind", 0, 0x7A, 0x0300, 977, std::nullopt, false, 0},
        {"3.00 build 978 is the newer generation", 0, 0x7A, 0x0300, 978, A::Yes, true, 6},
        {"older firmware for a newer-generation kind", 6, 0x7A, 0x0121, 940, A::Yes, true, 0},
        {"no kind has the code", 5, 0x50, 0x0100, 1, A::Yes, true, 0},
        {"the default answer is No", 0, 0x7A, 0x0300, 978, std::nullopt, true, 0},
    };
    // The cases show 0x0300 build 977 still decoding as kind 0 and build 978 as kind 6, so the
    // build number alone decides at that version.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.selected);
        const std::vector<RegisterEntry> records = {
            {0, 0}, {33, c.identification}, {40, c.version}, {41, c.build}, {44, 8}};
        m_op.answers.clear();
        if (c.answer)
            m_op.answers.push_back(*c.answer);
        const bool loaded = load(EncodeRecords(records));
        const auto asked = std::count_if(m_op.events.begin(), m_op.events.end(), [](const QString& e) {
            return e.startsWith(QStringLiteral("ask: "));
        });
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        // A load finishes when no question was asked or the answer was Yes; a missing answer takes
        // the question's default.
        EXPECT_EQ(loaded, !c.asked || c.answer == A::Yes);
        EXPECT_EQ(m_image.kind(), c.result);
    }
}

TEST_F(ConfigurationFilesTest, FileWithoutChannelCountLoadsAllChannels)
{
    select(0);
    auto records = savedRecords();
    // Index 4 is the channel count record; without it the load reports that register and takes all
    // eight channels.
    records.erase(records.begin() + 4);
    m_image.setChannelCount(2);
    EXPECT_TRUE(load(EncodeRecords(records)));
    EXPECT_EQ(m_op.errors, QStringList{QStringLiteral("Expected parameter not found (0x002C,1)")});
    EXPECT_EQ(m_image.channelCount(), 8);
}

// ---- Loading: registers the file lacks ----------------------------------------

TEST_F(ConfigurationFilesTest, HeaderOnlyFileKeepsEveryValueOfTheImage)
{
    std::mt19937 rng(4711);
    select(19);
    FillWithinFileLimits(m_image, rng);
    const auto header = savedRecords();  // the save also puts a space in every name's 10th character
    const ConfigImage before = m_image;

    // One message per block the decode asks for, in its order.
    QStringList blocks;
    auto missing = [&](unsigned start, int count) {
        blocks << QString::asprintf("Expected parameter not found (0x%04X,%d)", start, count);
    };
    // The decode asks in this order: nine device-wide registers one at a time, the two
    // fourteen-register blocks at 0x100 and 0x110, then for each channel sixteen registers at 0x40
    // + 16c, one at 0x140 + 16c and six at 0xC0 + 8c; for channel 2 these are 0x50, 0x150 and
    // 0xC8.
    for (unsigned reg : {0x30, 0x34, 0x33, 0x31, 0x32, 0x11, 0x12, 0x13, 0x14})
        missing(reg, 1);
    missing(0x100, 14);
    missing(0x110, 14);
    for (unsigned c = 0; c < 8; ++c) {
        missing(0x40 + 16 * c, 16);
        missing(0x140 + 16 * c, 1);
        missing(0xC0 + 8 * c, 6);
    }

    // Five records is the full header; with four the channel count record is missing too, and its
    // message comes before the blocks.
    for (std::size_t records : {5, 4}) {
        SCOPED_TRACE(::testing::Message() << records << " records");
        m_image = before;
        EXPECT_TRUE(load(EncodeRecords({header.begin(), header.begin() + long(records)})));
        EXPECT_EQ(m_op.statePanel, QStringLiteral("DONE"));
        EXPECT_EQ(m_op.errors,
                  records == 5
                      ? blocks
                      : QStringList{QStringLiteral("Expected parameter not found (0x002C,1)")} + blocks);
        // Without a channel count in the file all eight channels are used, yet no value of the
        // image changes.
        EXPECT_EQ(m_image.channelCount(), 8);
        EXPECT_EQ(std::memcmp(&m_image.logger(), &before.logger(), RecordSize), 0);
        for (int c = 0; c < MaxChannels; ++c)
            EXPECT_EQ(std::memcmp(&m_image.slot(c), &before.slot(c), RecordSize), 0) << "channel " << c + 1;
    }
}

TEST_F(ConfigurationFilesTest, FileMissingOneBlockKeepsThatBlockOnly)
{
    std::mt19937 rng(815);
    select(19);
    FillWithinFileLimits(m_image, rng);
    const auto file = savedRecords();
    // A second, different random image is the current one, so what the load keeps tells which
    // source each value came from.
    const ConfigImage fromFile = m_image;
    FillWithinFileLimits(m_image, rng);
    const ConfigImage current = m_image;

    using Keep = std::function<void(ConfigImage & expected)>;
    struct {
        const char* name;
        std::uint16_t start, count;
        Keep keep;  // what of the current image the load leaves
    } const cases[] = {
        {"brightness", 0x12, 1,
         [&](ConfigImage& e) { e.logger().brightnessStep = current.logger().brightnessStep; }},
        {"channel 3", 0x60, 16,
         [&](ConfigImage& e) {
             ChannelSettings& k = e.slot(2);
             const ChannelSettings& c = current.slot(2);
             k.inputType = c.inputType;
             k.lowValue = c.lowValue;
             k.highValue = c.highValue;
             k.decimalPoint = c.decimalPoint;
             k.filter = c.filter;
             k.extLowBias = c.extLowBias;
             k.extHigh = c.extHigh;
             std::memcpy(k.name, c.name, sizeof k.name);
             std::memcpy(k.unit, c.unit, sizeof k.unit);
             k.temperatureUnit = c.temperatureUnit;
             k.sensorBias = c.sensorBias;
         }},
        {"output 2", 0x110, 14,
         [&](ConfigImage& e) {
             LoggerSettings& k = e.logger();
             const LoggerSettings& c = current.logger();
             k.output2Mode = c.output2Mode;
             k.output2Function = c.output2Function;
             k.output2CloseDelay = c.output2CloseDelay;
             k.output2OpenDelay = c.output2OpenDelay;
             k.output2ClosedHoldTime = c.output2ClosedHoldTime;
             k.output2OpenHoldTime = c.output2OpenHoldTime;
             for (int ch = 0; ch < MaxChannels; ++ch)
                 e.slot(ch).output2Source = current.slot(ch).output2Source;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto records = file;
        // Removing every record in [start, start + count) drops exactly one block.
        std::erase_if(records,
                      [&](const RegisterEntry& r) { return r.reg >= c.start && r.reg < c.start + c.count; });
        // The block must have been complete in the file, so the message names exactly this block.
        ASSERT_EQ(records.size(), file.size() - c.count);
        m_image = current;
        EXPECT_TRUE(load(EncodeRecords(records)));
        EXPECT_EQ(m_op.errors, QStringList{QString::asprintf("Expected parameter not found (0x%04X,%d)",
                                                             c.start, int(c.count))});
        // Expected: the file's values, except the removed block, which keeps the current image's.
        ConfigImage expected = fromFile;
        c.keep(expected);
        EXPECT_EQ(std::memcmp(&m_image.logger(), &expected.logger(), RecordSize), 0);
        for (int ch = 0; ch < MaxChannels; ++ch)
            EXPECT_EQ(std::memcmp(&m_image.slot(ch), &expected.slot(ch), RecordSize), 0)
                << "channel " << ch + 1;
    }
}

TEST_F(ConfigurationFilesTest, HugeFilesAreJudgedByTheirStartAlone)
{
    select(0);
    const auto base = savedRecords();
    auto million = base;
    // A million records are far above the record limit, so the start of the file alone must
    // decide.
    million.resize(1'000'000, base[9]);
    const QString unknownFormat = QStringLiteral("Unknown configuration file format");
    constexpr qint64 huge = qint64(16) << 30;  // 16 GiB, a hole after the first bytes
    struct {
        const char* name;
        QByteArray start;
        qint64 size;
        QString fileName;
        QStringList errors;
    } const cases[] = {
        {"a million records", EncodeRecords(million), 0, QStringLiteral("million.dlc"), {unknownFormat}},
        {"16 GiB register file", EncodeRecords(base), huge, QStringLiteral("huge.dlc"), {unknownFormat}},
        // Zeros are within the legacy limits: the file loads from its first 378 bytes.
        {"16 GiB legacy file", QByteArray(378, '\0'), huge, QStringLiteral("huge.yxp"), {}},
    };

    // Reading such a file whole would have to fail within this much more
    // address space, instead of taking the machine's memory.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
    long pages = 0;
    // The first field of /proc/self/statm is the process's total size in pages.
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    ASSERT_GT(pages, 0);
    rlimit tight = saved;
    // Worked limit: the pages the process has now, times the page size, plus 256 MiB (256 << 20
    // bytes); if a soft limit is already set, the lower of the two is used.
    tight.rlim_cur = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
    if (saved.rlim_cur != RLIM_INFINITY)
        tight.rlim_cur = std::min(tight.rlim_cur, saved.rlim_cur);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path(c.fileName), c.start);
        if (c.size > 0) {
            // Resizing after writing the start leaves the rest as a hole, so the 16 GiB file takes
            // little disk space.
            ASSERT_TRUE(QFile::resize(path(c.fileName), c.size));
        }
        m_op.clearRecord();
        // The address-space limit is applied only around the open and raised again before the
        // checks.
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
        const auto started = std::chrono::steady_clock::now();
        const bool loaded = m_files.OpenConfigurationFile(path(c.fileName)).isDone();
        const auto took = std::chrono::steady_clock::now() - started;
        ::setrlimit(RLIMIT_AS, &saved);
        EXPECT_EQ(loaded, c.errors.isEmpty());
        EXPECT_EQ(m_op.errors, c.errors);
        // Five seconds is the bound for judging even a 16 GiB file by its start.
        EXPECT_LT(took, std::chrono::seconds(5));
        QFile::remove(path(c.fileName));
    }
}

// ---- Loading: names and files that cannot be read ------------------------------

TEST_F(ConfigurationFilesTest, ExtensionDecidesTheReaderWhateverItsCase)
{
    select(2, 0);  // a short file: five channels, no optional groups
    const QByteArray registerFile = EncodeRecords(savedRecords());
    // The upper-case extension still selects the register reader.
    EXPECT_TRUE(load(registerFile, QStringLiteral("UPPER.DLC")));
    EXPECT_EQ(m_op.taskPanel, QStringLiteral("Reading configuration from file"));

    // The same bytes under another name go to the legacy reader, which wants
    // 378 bytes.
    ASSERT_LT(registerFile.size(), 378);
    EXPECT_FALSE(load(registerFile, QStringLiteral("conf.yxp")));
    // The legacy reader finds the file too short and reports a read error naming the path.
    EXPECT_EQ(m_op.errors, QStringList{ReadErrorPrefix + path(QStringLiteral("conf.yxp"))});
}

TEST_F(ConfigurationFilesTest, MissingOrUnreadableFilesAreReportedWithThePath)
{
    WriteFile(path(QStringLiteral("plain")), QByteArray(400, '\0'));
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.dlc"));
    const QString fifo = path(QStringLiteral("pipe.dlc"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const QString missing = path(QStringLiteral("missing.dlc"));
    const QString throughFile = path(QStringLiteral("plain/inner.dlc"));
    const QString folder = path(QStringLiteral("folder.dlc"));
    // A path through a plain file counts as missing; a folder, a pipe and /dev/zero are read
    // errors.
    struct {
        QString path;
        QString error;
        ErrorId id;
    } const cases[] = {
        {missing, QStringLiteral("File %1 not exists").arg(missing), eiFileNotFound},
        {throughFile, QStringLiteral("File %1 not exists").arg(throughFile), eiFileNotFound},
        {folder, ReadErrorPrefix + folder, eiFileReadError},
        {fifo, ReadErrorPrefix + fifo, eiFileReadError},  // refused, not waited on
        {QStringLiteral("/dev/zero"), ReadErrorPrefix + QStringLiteral("/dev/zero"),
         eiFileReadError},  // never ends
    };
    for (const auto& c : cases) {
        for (bool legacy : {false, true}) {
            SCOPED_TRACE(c.path.toStdString() + (legacy ? " legacy" : " register file"));
            select(0);
            m_link.registerList() = {{44, 3}};
            const ConfigImage before = m_image;
            m_op.clearRecord();
            // Both readers must fail the same way, with the path as the error's detail.
            const TaskOutcome outcome =
                legacy ? m_files.LoadLegacyFile(c.path) : m_files.LoadConfigurationFile(c.path);
            EXPECT_EQ(outcome.state(), TaskOutcome::State::Failed);
            ASSERT_TRUE(outcome.error());
            EXPECT_EQ(outcome.error()->id, c.id);
            EXPECT_EQ(outcome.error()->detail, c.path);
            EXPECT_EQ(m_op.errors, QStringList{c.error});
            EXPECT_EQ(m_op.statePanel, QStringLiteral("ERROR"));
            // A failed read changes neither the device-wide record nor the channel count.
            EXPECT_EQ(std::memcmp(&m_image.logger(), &before.logger(), RecordSize), 0);
            EXPECT_EQ(m_image.channelCount(), before.channelCount());
        }
    }
}

TEST_F(ConfigurationFilesTest, FileWithoutReadPermissionIsAReadError)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their permissions";
    const QString p = path(QStringLiteral("locked.dlc"));
    WriteFile(p, QByteArray(20, '\0'));
    ::chmod(QFile::encodeName(p).constData(), 0);
    EXPECT_FALSE(m_files.LoadConfigurationFile(p));
    EXPECT_EQ(m_op.errors, QStringList{ReadErrorPrefix + p});
}

}  // namespace

// ---- Legacy files ----------------------------------------------------------------

namespace {

// A legacy file for the kind: every byte different, the device-wide record
// within its limits.
QByteArray LegacyBytes(DeviceKind kind)
{
    // 378 bytes, the device-wide record starting at 8 * RecordSize after the channel records.
    QByteArray bytes(378, '\0');
    // Filler from i * 7 + 3, truncated to a char, so a shifted or partial copy would show in the
    // byte comparisons.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + 3);
    // The device-wide record starts with the kind; byte 5 is the period code, 14 here, and the
    // other values are ones the legacy limits accept.
    const char logger[] = {char(kind), char(0xFF), 0x0F, 1, 2, 14, 0x41, 20, 20};
    std::memcpy(bytes.data() + 8 * RecordSize, logger, sizeof logger);
    return bytes;
}

TEST_F(ConfigurationFilesTest, LegacyFileIsCopiedByteForByte)
{
    select(6);
    m_image.setChannelCount(5);
    // Bytes after the first 378 are ignored.
    const QByteArray bytes = LegacyBytes(6) + QByteArray("tail");
    EXPECT_TRUE(load(bytes, QStringLiteral("old.yxp")));
    for (int c = 0; c < MaxChannels; ++c)
        EXPECT_EQ(std::memcmp(&m_image.slot(c), bytes.constData() + c * RecordSize, RecordSize), 0) << c;
    EXPECT_EQ(std::memcmp(&m_image.logger(), bytes.constData() + 8 * RecordSize, RecordSize), 0);
    // A legacy file leaves the channel count as it was, here 5.
    EXPECT_EQ(m_image.channelCount(), 5);
    EXPECT_TRUE(m_op.errors.isEmpty());
    EXPECT_EQ(m_op.statePanel, QStringLiteral("DONE"));
    // The load ends by showing the kind list and rebuilding three views, in this order.
    const QStringList tail = m_op.events.mid(m_op.events.size() - 4);
    EXPECT_EQ(tail, (QStringList{QStringLiteral("kind list: 6"), QStringLiteral("view: device settings"),
                                 QStringLiteral("view: channel boxes"),
                                 QStringLiteral("view: channel and snapshot")}));
}

TEST_F(ConfigurationFilesTest, LegacyFileForAnotherKindAsksFirst)
{
    select(0);
    const ConfigImage before = m_image;
    m_op.answers = {Operator::Answer::No};
    // Answering No refuses the load without an error text and leaves the kind and the channels as
    // they were.
    EXPECT_FALSE(load(LegacyBytes(19), QStringLiteral("old.yxp")));
    EXPECT_EQ(m_image.kind(), 0);
    EXPECT_EQ(std::memcmp(&m_image.slot(0), &before.slot(0), RecordSize), 0);
    EXPECT_EQ(m_op.statePanel, QStringLiteral("ERROR"));
    EXPECT_TRUE(m_op.errors.isEmpty());

    m_op.answers = {Operator::Answer::Yes};
    EXPECT_TRUE(load(LegacyBytes(19), QStringLiteral("old.yxp")));
    EXPECT_EQ(m_image.kind(), 19);
    EXPECT_TRUE(m_op.events.contains(QStringLiteral("kind selected: 19")));
    // After Yes, the device-wide record holds the file's kind byte.
    EXPECT_EQ(m_image.logger().deviceKind, 19);
}

TEST_F(ConfigurationFilesTest, LegacyFileOutOfLimitsOrShortChangesNothing)
{
    select(0);
    const ConfigImage before = m_image;
    QByteArray wild = LegacyBytes(0);
    // 15 is one past the largest period code FillWithinFileLimits uses, and the whole file is
    // refused as an unknown format.
    wild[8 * RecordSize + 5] = 15;  // period code
    EXPECT_FALSE(load(wild, QStringLiteral("wild.yxp")));
    EXPECT_EQ(m_op.errors, QStringList{QStringLiteral("Unknown configuration file format")});

    // 377 bytes is one short of a legacy file: a read error naming the path.
    EXPECT_FALSE(load(LegacyBytes(0).left(377), QStringLiteral("short.yxp")));
    EXPECT_EQ(m_op.errors, QStringList{ReadErrorPrefix + path(QStringLiteral("short.yxp"))});
    EXPECT_EQ(m_op.statePanel, QStringLiteral("ERROR"));
    // Neither refusal changed any record of the image.
    for (int c = 0; c < MaxChannels; ++c)
        EXPECT_EQ(std::memcmp(&m_image.slot(c), &before.slot(c), RecordSize), 0);
    EXPECT_EQ(std::memcmp(&m_image.logger(), &before.logger(), RecordSize), 0);
}

}  // namespace
