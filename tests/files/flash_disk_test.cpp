// The flash-disk buttons: the wait for a drive, export, import and the
// controller firmware copy, on real folders. The drive comes from a source
// the test raises, from the watcher reading a mount table the test writes,
// and (as root) from a file system mounted during the wait.
#include "tests/files/file_test_support.h"
#include "tests/support/mount_fixture.h"
#include "tests/support/scripted_operator.h"

#include "files/flash_disk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <optional>

using namespace pravik;
using namespace pravik::testing;

namespace {

const QString Instruction = QStringLiteral(
    "1. Connect FlashDisk to the computer.\r\n   If FlashDisk is yet connected, remove it and connect it "
    "again.\r\n2. Press \"OK\" button.");

// Lets the event loop run at every processEvents of the wait, after the
// test's own step for that round.
class PumpingOperator : public ScriptedOperator {
  public:
    std::function<void(int round)> onRound;
    void processEvents() override
    {
        ScriptedOperator::processEvents();
        if (onRound)
            onRound(eventsProcessed);
        QCoreApplication::processEvents();
    }
};

// A drive source the test raises by hand; it records being switched.
class HandDrives : public DriveArrivalSource {
  public:
    explicit HandDrives(QStringList& events) : m_events(events) {}
    void setActive(bool active) override
    {
        m_active = active;
        m_events << (active ? QStringLiteral("drives: on") : QStringLiteral("drives: off"));
    }
    bool active() const override { return m_active; }
    void raise(TShellNotifyEvent event, const QString& path) { notify(event, path, QString()); }

  private:
    QStringList& m_events;
    bool m_active = false;
};

class FlashDiskTest : public ::testing::Test {
  public:
    QTemporaryDir dir;
    PumpingOperator op;
    ConfigImage image;
    RegisterLink link{op};
    ConfigurationFileView view;
    // Files are marked with the firmware offered for their kind, which tells
    // what kind their identification byte means when they are loaded.
    ConfigurationFiles files{image, link, op, view, [](DeviceKind kind) {
                                 return std::optional<OfferedFirmware>(
                                     kind <= 5 ? OfferedFirmware{2, 0x38, 1} : OfferedFirmware{3, 0x40, 5});
                             }};
    UsbDriverFiles drivers;
    std::uint16_t controllerWord = 0;
    QList<int> sleeps;

    // A folder standing for the root of a flash disk.
    QString drive(const char* name)
    {
        QDir(dir.path()).mkpath(QString::fromLatin1(name));
        return dir.filePath(QString::fromLatin1(name)) + QLatin1Char('/');
    }
    void instantSleeps(FlashDisk& flashDisk)
    {
        flashDisk.setSleep([this](int ms) { sleeps << ms; });
    }
    QStringList asked() const { return op.events.filter(QRegularExpression(QStringLiteral("^ask: "))); }
};

class HandDriveTest : public FlashDiskTest {
  public:
    HandDrives drives{op.events};
    FlashDisk flashDisk{image, files, op, [this] { return controllerWord; }, drivers, drives};
    void SetUp() override { instantSleeps(flashDisk); }
};

TEST_F(HandDriveTest, ExportWritesTheKindsFileOnTheDriveThatArrives)
{
    image.SelectKind(6);
    const QString e = drive("E");
    op.onRound = [&](int round) {
        if (round == 3)
            drives.raise(neDriveAdd, e);
    };
    flashDisk.HandleFlashDisk(QStringLiteral("Eksportuj"));

    EXPECT_TRUE(QFileInfo(e + QStringLiteral("CFG_Q06.dlc")).size() > 0);
    EXPECT_EQ(QDir(e).entryList(QDir::Files), QStringList{QStringLiteral("CFG_Q06.dlc")});
    EXPECT_EQ(sleeps, (QList<int>{500, 500, 500}));  // two rounds, then "FlashDisk found"
    const QStringList& ev = op.events;
    EXPECT_EQ(ev.mid(0, 6), (QStringList{QStringLiteral("commands: off"), QStringLiteral("drives: on"),
                                         QStringLiteral("ask: ") + Instruction,
                                         QStringLiteral("label: Waiting for FlashDisk connection..."),
                                         QStringLiteral("dialog: shown"), QStringLiteral("drives: off")}));
    EXPECT_EQ(ev[6], QStringLiteral("label: FlashDisk found"));
    EXPECT_TRUE(ev.contains(QStringLiteral("task: Saving configuration to file")));
    EXPECT_EQ(ev.mid(ev.size() - 2),
              (QStringList{QStringLiteral("dialog: hidden"), QStringLiteral("commands: on")}));
    EXPECT_FALSE(drives.active());
    EXPECT_EQ(asked().size(), 1) << op.events.join(QLatin1Char('\n')).toStdString();
}

TEST_F(HandDriveTest, NoDriveWithinFiveSecondsTransfersNothing)
{
    const QString e = drive("E");
    flashDisk.HandleFlashDisk(QStringLiteral("Eksportuj"));
    EXPECT_EQ(sleeps, QList<int>(10, 500));
    EXPECT_EQ(asked(), (QStringList{QStringLiteral("ask: ") + Instruction,
                                    QStringLiteral("ask: FlashDisk not found")}));
    EXPECT_TRUE(QDir(e).isEmpty());
    EXPECT_FALSE(op.events.contains(QStringLiteral("label: FlashDisk found")));
    EXPECT_EQ(op.events.last(), QStringLiteral("commands: on"));
    EXPECT_FALSE(drives.active());
}

TEST_F(HandDriveTest, OnlyTheFirstNewDriveCountsAndOtherEventsAreIgnored)
{
    const QString first = drive("first"), second = drive("second");
    op.onRound = [&](int round) {
        if (round != 2)
            return;
        drives.raise(neMediaInserted, second);
        drives.raise(neDriveRemoved, second);
        drives.raise(neDriveAdd, first);
        drives.raise(neDriveAdd, second);
    };
    flashDisk.HandleFlashDisk(QStringLiteral("Eksportuj"));
    EXPECT_TRUE(QFileInfo::exists(first + QStringLiteral("CFG_Q00.dlc")));
    EXPECT_TRUE(QDir(second).isEmpty());
}

TEST_F(HandDriveTest, ImportWithoutTheKindsFileChangesNothing)
{
    image.SelectKind(7);
    image.slot(0).setName("PIEC");
    const QString e = drive("E");
    // A file of another kind is not the one looked for.
    WriteFile(e + QStringLiteral("CFG_Q06.dlc"), QByteArray(40, '\0'));
    op.onRound = [&](int round) {
        if (round == 1)
            drives.raise(neDriveAdd, e);
    };
    flashDisk.HandleFlashDisk(QStringLiteral("Importuj"));
    EXPECT_EQ(asked().last(), QStringLiteral("ask: Configuration for import settings not found"));
    EXPECT_FALSE(op.events.contains(QStringLiteral("task: Reading configuration from file")));
    EXPECT_EQ(image.kind(), 7);
    EXPECT_EQ(image.slot(0).nameText(), "PIEC     ");  // names are kept padded to their field
}

TEST_F(HandDriveTest, OtherButtonsDoNothing)
{
    for (const char* name : {"Zamknij", "importuj", ""})
        flashDisk.HandleFlashDisk(QString::fromLatin1(name));
    EXPECT_TRUE(op.events.isEmpty());
    EXPECT_EQ(FlashDiskActionOf(QStringLiteral("LoadUsbDrv")), FlashDiskAction::CopyUsbDriver);
}

TEST_F(FlashDiskTest, ControllerFirmwareGoesUnderTheNameOfTheDevicesGeneration)
{
    const QString program = dir.filePath(QStringLiteral("program"));
    QDir().mkpath(program);
    WriteFile(program + QStringLiteral("/ftrfb_main_1_3_05.ftd"), "first generation 3.05");
    WriteFile(program + QStringLiteral("/ftrfb_main_2_1_0A.ftd"), "second generation 1.0A");
    const UsbDriverFiles both = ScanUsbDriverFiles(program);
    const UsbDriverFiles none;

    struct Case {
        const char* name;
        std::uint16_t controllerWord;
        const UsbDriverFiles* drivers;
        bool driveExists;
        const char* target;  // file expected on the drive, null for none
        QByteArray contents;
        QString error;
    };
    const Case cases[] = {
        {"generation not known", 0, &both, true, "FTRFBV2.FTD", "second generation 1.0A", {}},
        {"first generation", 0x0203, &both, true, "ftrfb.ftd", "first generation 3.05", {}},
        {"second generation", 0x1101, &both, true, "FTRFBV2.FTD", "second generation 1.0A", {}},
        {"no file for the generation", 0x1101, &none, true, nullptr, {}, QStringLiteral("File  not exists")},
        {"drive gone",
         0x0203,
         &both,
         false,
         nullptr,
         {},
         QStringLiteral("An error occur when saving file:\r\n") + dir.path() +
             QStringLiteral("/gone/ftrfb.ftd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op.clearRecord();
        op.errors.clear();
        QDir(dir.filePath(QStringLiteral("disk"))).removeRecursively();
        const QString d = c.driveExists ? drive("disk") : dir.filePath(QStringLiteral("gone"));
        // An older file of the same name on the drive is replaced.
        if (c.driveExists)
            WriteFile(d + (c.target ? QString::fromLatin1(c.target) : QStringLiteral("FTRFBV2.FTD")), "old");
        controllerWord = c.controllerWord;
        FlashDiskTransfer transfer(
            image, files, op, [this] { return controllerWord; }, *c.drivers);

        EXPECT_EQ(transfer.copyUsbDriver(d), c.error.isEmpty());
        EXPECT_EQ(op.taskPanel, QStringLiteral("Copying USB driver to FlashDisk"));
        EXPECT_EQ(op.statePanel, c.error.isEmpty() ? QStringLiteral("DONE") : QStringLiteral("ERROR"));
        EXPECT_EQ(op.errors, c.error.isEmpty() ? QStringList{} : QStringList{c.error});
        if (c.target) {
            EXPECT_EQ(ReadWholeFile(d + QString::fromLatin1(c.target)), c.contents);
            EXPECT_EQ(QDir(d).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary file left
        }
    }
}

// Holds the size a file of this process may grow to for the length of a
// scope; a write beyond it fails with "File too large" instead of ending the
// process.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return m_set; }

  private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_set = false;
};

// A copy that cannot be completed, on a nearly full drive (a small file
// system, where mounting is allowed) and under a file size limit (for any
// user): the error is shown, the older controller file stays byte for byte,
// and nothing half written or temporary is left beside it.
TEST_F(FlashDiskTest, ControllerCopyThatFailsMidwayLeavesTheOldFileIntact)
{
    const QString program = dir.filePath(QStringLiteral("program"));
    QDir().mkpath(program);
    const QByteArray newer(2 * 1024 * 1024, 'N');  // larger than either drive takes
    WriteFile(program + QStringLiteral("/ftrfb_main_1_3_05.ftd"), newer);
    const UsbDriverFiles newest = ScanUsbDriverFiles(program);
    const QByteArray older = QByteArray("older controller firmware ").repeated(100);
    controllerWord = 0x0203;  // first generation: ftrfb.ftd

    MountPoint small("256k");
    for (const bool mounted : {true, false}) {
        SCOPED_TRACE(mounted ? "small file system" : "file size limit");
        QString root;
        if (mounted) {
            if (!small.available() || !small.mount()) {
                std::cout << "small file system skipped: " << small.whyNot().toStdString() << '\n';
                continue;
            }
            root = small.folder();
        } else {
            root = drive("limited");
        }
        const QString target = root + QStringLiteral("ftrfb.ftd");
        WriteFile(target, older);
        op.clearRecord();
        op.errors.clear();
        FlashDiskTransfer transfer(
            image, files, op, [this] { return controllerWord; }, newest);
        {
            std::optional<FileSizeLimit> limit;
            if (!mounted) {
                limit.emplace(200 * 1024);  // ends inside a write of the copy
                ASSERT_TRUE(limit->set());
            }
            EXPECT_FALSE(transfer.copyUsbDriver(root));
        }
        EXPECT_EQ(op.statePanel, QStringLiteral("ERROR"));
        EXPECT_EQ(op.errors, QStringList{QStringLiteral("An error occur when saving file:\r\n") + target});
        EXPECT_EQ(ReadWholeFile(target), older);
        EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("ftrfb.ftd")});
        if (mounted)
            small.unmount();
    }
}

// The watcher itself, over a mount table the test writes.
class WatchedTableTest : public FlashDiskTest {
  public:
    QString table = dir.filePath(QStringLiteral("mountinfo"));
    TShellNotify shellNotify1;
    FlashDisk flashDisk{image, files, op, [this] { return controllerWord; }, drivers, shellNotify1};

    void SetUp() override
    {
        instantSleeps(flashDisk);
        shellNotify1.setNotifyEvents({neDriveAdd});
        shellNotify1.setMountTable(table);
        WriteFile(table, "21 1 0:21 / / rw - ext4 /dev/sda1 rw\n");
    }
    // The line the kernel would add for a file system mounted at folder.
    void mountAt(const QString& folder)
    {
        QFile file(table);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("40 21 0:40 / " + folder.toLocal8Bit().replace(" ", "\\040") +
                   " rw - vfat /dev/sdb1 rw\n");
    }
};

TEST_F(WatchedTableTest, DiskMountedDuringTheWaitIsTheOneWrittenTo)
{
    image.SelectKind(19);
    QString root = drive("USB DISK");
    root.chop(1);
    op.onRound = [&](int round) {
        if (round == 2) {
            mountAt(root);
            shellNotify1.rescan();
        }
    };
    flashDisk.HandleFlashDisk(QStringLiteral("Eksportuj"));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/CFG_Q19.dlc")));
    EXPECT_FALSE(shellNotify1.active());
}

TEST_F(WatchedTableTest, DiskPluggedInBeforeTheButtonIsNotTaken)
{
    QString root = drive("USB DISK");
    root.chop(1);
    mountAt(root);
    op.onRound = [&](int) { shellNotify1.rescan(); };
    flashDisk.HandleFlashDisk(QStringLiteral("Eksportuj"));
    EXPECT_EQ(asked().last(), QStringLiteral("ask: FlashDisk not found"));
    EXPECT_TRUE(QDir(root).isEmpty());
    EXPECT_EQ(sleeps.size(), 10);
}

// A real file system mounted during the wait, seen through the system's own
// mount table: exported to, then mounted again with the file on it and
// imported from.
TEST_F(FlashDiskTest, ExportAndImportThroughAFileSystemMountedDuringTheWait)
{
    MountPoint disk;
    if (!disk.available())
        GTEST_SKIP() << disk.whyNot().toStdString();
    TShellNotify shellNotify1;
    shellNotify1.setNotifyEvents({neDriveAdd});
    // Only this test's own mount point: another test may mount something
    // meanwhile.
    shellNotify1.setPathList({disk.folder()});
    FlashDisk flashDisk(
        image, files, op, [] { return std::uint16_t{0}; }, drivers, shellNotify1);
    // The kernel marks its mount table changed within the mount call itself,
    // so the events processed in the round of the mount deliver it.
    instantSleeps(flashDisk);
    const QString file = disk.folder() + QStringLiteral("CFG_Q06.dlc");

    image.SelectKind(6);
    image.slot(0).setName("PIEC 1");
    op.onRound = [&](int round) {
        if (round == 1) {
            ASSERT_TRUE(disk.mount()) << disk.whyNot().toStdString();
        }
    };
    flashDisk.HandleFlashDisk(QStringLiteral("Eksportuj"));
    ASSERT_TRUE(QFileInfo::exists(file)) << op.events.join(QLatin1Char('\n')).toStdString();
    const QByteArray exported = ReadWholeFile(file);
    disk.unmount();

    image.SelectKind(6);
    ASSERT_EQ(image.slot(0).nameText(), "");
    op.eventsProcessed = 0;
    op.onRound = [&](int round) {
        if (round == 1) {
            ASSERT_TRUE(disk.mount()) << disk.whyNot().toStdString();
            WriteFile(file, exported);
        }
    };
    flashDisk.HandleFlashDisk(QStringLiteral("Importuj"));
    EXPECT_EQ(op.statePanel, QStringLiteral("DONE"));
    EXPECT_EQ(image.slot(0).nameText(), "PIEC 1   ") << op.events.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(op.errors.isEmpty()) << op.errors.join(QLatin1Char('|')).toStdString();
}

}  // namespace
