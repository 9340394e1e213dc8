// The drive-arrival watcher: over a mount table written by the test, and
// over the system's own table with a file system mounted during the test
// (only as root; skipped otherwise).
#include "tests/support/mount_fixture.h"
#include "tests/support/printers.h"

#include <pravik/shell_notify.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pravik;

namespace {

QByteArray MountLine(int id, const char* point)
{
    // Builds one line in the mount table's format: mount id, parent id, major:minor device, root,
    // mount point, options and, after "-", the file system. The id is reused as the minor number,
    // so each line is distinct.
    return QByteArray::number(id) + " 1 0:" + QByteArray::number(id) + " / " + point +
           " rw,relatime shared:1 - tmpfs tmpfs rw\n";
}

TEST(MountTable, MountPointsAreDecoded)
{
    // The "garbage" line and the line whose id is not a number are dropped, leaving four entries.
    // The octal escapes \040, \011 and \134 become a space, a tab and a backslash. A trailing
    // slash on a mount point is removed, and an escape cut short is kept as written.
    const QByteArray table = MountLine(21, "/") + MountLine(22, "/media/ewa/USB\\040DISK") + "garbage\n" +
                             MountLine(23, "/mnt/tab\\011and\\134back/") + "x 1 0:1 / /y\n" +
                             MountLine(24, "/mnt/odd\\04");
    const std::vector<MountEntry> entries = ParseMountInfo(table);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].mountPoint, QStringLiteral("/"));
    EXPECT_EQ(entries[1].id, 22);
    EXPECT_EQ(entries[1].mountPoint, QStringLiteral("/media/ewa/USB DISK"));
    EXPECT_EQ(entries[2].mountPoint, QStringLiteral("/mnt/tab\tand\\back"));
    EXPECT_EQ(entries[3].mountPoint, QStringLiteral("/mnt/odd\\04"));  // an escape cut short stays as it is
}

// The table starts with "/" and /media/ewa/OLD, and the watcher asks only for drive additions. The
// handler records "event path1|path2". dir is declared before table because table's initializer
// uses it.
class ScriptedTable : public ::testing::Test {
  public:
    QTemporaryDir dir;
    QString table = dir.filePath(QStringLiteral("mountinfo"));
    TShellNotify watcher;
    QStringList seen;

    void SetUp() override
    {
        write(MountLine(21, "/") + MountLine(22, "/media/ewa/OLD"));
        watcher.setMountTable(table);
        watcher.setNotifyEvents({neDriveAdd});
        watcher.setOnNotify(
            [this](DriveArrivalSource&, TShellNotifyEvent event, const QString& path1, const QString& path2) {
                seen << QStringLiteral("%1 %2|%3").arg(int(event)).arg(path1, path2);
            });
    }
    void write(const QByteArray& contents)
    {
        QFile file(table);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }
    void append(const QByteArray& line)
    {
        QFile file(table);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(line);
    }
    // Expected record of an addition: the number the handler prints for neDriveAdd, the mount
    // point with a trailing slash, and an empty second path.
    static QString added(const char* path) { return QStringLiteral("4 %1|").arg(QString::fromUtf8(path)); }
};

TEST_F(ScriptedTable, OnlyMountsMadeWhileActiveAreReported)
{
    watcher.setActive(true);
    ASSERT_TRUE(watcher.active()) << watcher.errorString().toStdString();
    watcher.rescan();
    // Activation takes the table as it stands; only mounts appearing later are reported.
    EXPECT_TRUE(seen.isEmpty());  // what was there before activation never counts

    append(MountLine(30, "/media/ewa/NEW\\040DISK"));
    watcher.rescan();
    // The second rescan over an unchanged table reports nothing more, so each new mount is
    // reported once.
    watcher.rescan();
    EXPECT_EQ(seen, QStringList{added("/media/ewa/NEW DISK/")});

    // The same mount point mounted again is a new mount; a removal is not
    // asked for.
    write(MountLine(21, "/") + MountLine(22, "/media/ewa/OLD"));
    // This rescan drops mount 30. Mount 31 at the same point is then reported as a new addition.
    watcher.rescan();
    append(MountLine(31, "/media/ewa/NEW\\040DISK"));
    watcher.rescan();
    EXPECT_EQ(seen, (QStringList{added("/media/ewa/NEW DISK/"), added("/media/ewa/NEW DISK/")}));

    watcher.setActive(false);
    append(MountLine(32, "/mnt/late"));
    // Once inactive, rescans report nothing.
    watcher.rescan();
    EXPECT_EQ(seen.size(), 2);
}

TEST_F(ScriptedTable, EmptyEventSetAlsoReportsRemovals)
{
    watcher.setNotifyEvents({});
    watcher.setActive(true);
    write(MountLine(21, "/") + MountLine(40, "/run/media/ewa/STICK"));
    watcher.rescan();
    // An empty event set reports every kind. Replacing the table yields the addition of STICK and
    // then the removal of OLD.
    EXPECT_EQ(seen, (QStringList{added("/run/media/ewa/STICK/"), QStringLiteral("6 /media/ewa/OLD/|")}));
}

TEST_F(ScriptedTable, PathListLimitsTheMountPointsReported)
{
    // Prefixes match only at folder boundaries: "/media2" is not under "/media", and /mnt/x
    // matches neither entry. A list entry may end in a slash.
    watcher.setPathList({QStringLiteral("/media"), QStringLiteral("/run/media/")});
    watcher.setActive(true);
    append(MountLine(30, "/mnt/x") + MountLine(31, "/media2") + MountLine(32, "/media/ewa/A") +
           MountLine(33, "/run/media/ewa/B"));
    watcher.rescan();
    EXPECT_EQ(seen, (QStringList{added("/media/ewa/A/"), added("/run/media/ewa/B/")}));
}

TEST_F(ScriptedTable, ChangingEventsOrPathsDeactivates)
{
    watcher.setActive(true);
    // Setting an equal event set keeps the watcher active. A different set or path list
    // deactivates it, so setActive(true) must be called again.
    watcher.setNotifyEvents({neDriveAdd});  // the same set: nothing changes
    EXPECT_TRUE(watcher.active());
    watcher.setNotifyEvents({neDriveAdd, neDriveRemoved});
    EXPECT_FALSE(watcher.active());
    watcher.setActive(true);
    watcher.setPathList({});
    EXPECT_FALSE(watcher.active());
}

TEST_F(ScriptedTable, HandlerMayDeactivateAndNothingMoreIsReported)
{
    // The handler deactivates the watcher during a rescan that found two mounts. The second mount
    // is not reported, either then or later.
    watcher.setOnNotify(
        [this](DriveArrivalSource& sender, TShellNotifyEvent, const QString& path1, const QString&) {
            seen << path1;
            sender.setActive(false);
        });
    watcher.setActive(true);
    append(MountLine(30, "/media/a") + MountLine(31, "/media/b"));
    watcher.rescan();
    EXPECT_EQ(seen.size(), 1);
    EXPECT_FALSE(watcher.active());
    watcher.rescan();
    EXPECT_EQ(seen.size(), 1);
}

TEST(ShellNotify, MissingTableLeavesItInactive)
{
    TShellNotify watcher;
    watcher.setMountTable(QStringLiteral("/nonexistent/mountinfo"));
    // An unreadable table makes activation fail: active() stays false and errorString names the
    // table's path.
    watcher.setActive(true);
    EXPECT_FALSE(watcher.active());
    EXPECT_TRUE(watcher.errorString().contains(QStringLiteral("/nonexistent/mountinfo")));
}

// The kernel signals a change of its mount table; the watcher hears it while
// the event loop runs.
TEST(ShellNotify, FileSystemMountedWhileActiveIsReportedFromTheSystemTable)
{
    pravik::testing::MountPoint mount;
    if (!mount.available())
        GTEST_SKIP() << mount.whyNot().toStdString();

    TShellNotify watcher;
    watcher.setNotifyEvents({neDriveAdd});
    QStringList seen;
    watcher.setOnNotify(
        [&seen](DriveArrivalSource&, TShellNotifyEvent event, const QString& path1, const QString&) {
            if (event == neDriveAdd)
                seen << path1;
        });
    watcher.setActive(true);
    ASSERT_TRUE(watcher.active()) << watcher.errorString().toStdString();
    ASSERT_TRUE(mount.mount()) << mount.whyNot().toStdString();

    // No rescan is called here. The report must come from the kernel's change signal handled in
    // the event loop, so the test waits up to 10 s. filter then checks that the folder was
    // reported exactly once.
    QDeadlineTimer deadline(10000);
    while (!seen.contains(mount.folder()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(seen.filter(mount.folder()), QStringList{mount.folder()});
}

}  // namespace
