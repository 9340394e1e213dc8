// The backup folder of each device: named by the serial number as the device
// page shows it, earlier folder names still found, a new file only for a
// configuration that differs from the device's newest backup, names that
// sort by time, foreign files left alone, never a cut-off backup, and one
// warning for a run of failures.
#include "files/configuration_backups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using namespace pravik;

namespace {

const QDateTime Noon(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC);

QStringList Files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

TEST(ConfigurationBackups, OnlyAConfigurationUnlikeTheNewestBackupIsKept)
{
    QTemporaryDir dir;
    const ConfigurationBackups backups(dir.path());
    using Status = ConfigurationBackups::Outcome::Status;
    const SerialNumber device{0x1234, 0x5601};
    const QString folder = QStringLiteral("1234 P 5601");

    EXPECT_EQ(backups.keep("A", device, 19, Noon).status, Status::Written);
    const ConfigurationBackups::Outcome again = backups.keep("A", device, 19, Noon.addSecs(60));
    EXPECT_EQ(again.status, Status::Unchanged);
    EXPECT_TRUE(again.path.endsWith(QStringLiteral("/20261213T120000.000Z-kind19.dlc")))
        << again.path.toStdString();
    // Compared with the newest only: A again after B is a change back.
    EXPECT_EQ(backups.keep("B", device, 19, Noon.addSecs(120)).status, Status::Written);
    EXPECT_EQ(backups.keep("A", device, 19, Noon.addSecs(180)).status, Status::Written);
    // The same millisecond twice gets a second name, sorted after the first.
    EXPECT_EQ(backups.keep("C", device, 19, Noon.addSecs(180)).status, Status::Written);
    EXPECT_EQ(Files(dir.filePath(folder)),
              (QStringList{"20261213T120000.000Z-kind19.dlc", "20261213T120200.000Z-kind19.dlc",
                           "20261213T120300.000Z-kind19-1.dlc", "20261213T120300.000Z-kind19.dlc"}));

    // What is not a backup is left out of the list, and another device's
    // backups are its own.
    for (const char* foreign :
         {"notes.txt", "20261213T120000.000Z-kind19.dlc.tmp", "x.dlc", "20261399T120000.000Z-kind19.dlc"}) {
        QFile file(dir.filePath(folder + QLatin1Char('/') + QLatin1String(foreign)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("not-a-serial")));
    EXPECT_EQ(backups.keep("A", SerialNumber{0, 1}, 0, Noon).status, Status::Written);
    const std::vector<BackupRecord> mine = backups.list(device);
    ASSERT_EQ(mine.size(), 4u);
    EXPECT_EQ(mine[3].kind, 19);
    EXPECT_EQ(mine[3].time, Noon.addSecs(180));
    EXPECT_TRUE(mine[3].path.endsWith(QStringLiteral("-kind19-1.dlc")));
    EXPECT_EQ(backups.list().size(), 5u);
    EXPECT_EQ(backups.list().front().device, QStringLiteral("0000 P 001"));
    // The newest is the last of the list, whatever else lies in the folder.
    EXPECT_EQ(backups.keep("C", device, 19, Noon.addSecs(240)).status, Status::Unchanged);
}

TEST(ConfigurationBackups, ARunOfFailuresWarnsOnceAndAgainAfterASuccess)
{
    QTemporaryDir dir;
    // A file where the backup folder should be: nothing can be kept there.
    const QString folder = dir.filePath(QStringLiteral("backups"));
    const auto block = [&folder](bool blocked) {
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        if (blocked) {
            QFile file(folder);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    };
    QStringList warnings;
    const auto observer = BackupAfterRead(
        nullptr, [&warnings](const QString& detail) { warnings << detail; }, folder);
    ConfigImage image;
    Identification id;
    id.serial1 = 0x1234;
    id.serial2 = 0x5601;

    block(true);
    observer(image, id);
    observer(image, id);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(folder)) << warnings[0].toStdString();
    block(false);
    observer(image, id);
    EXPECT_EQ(Files(folder + QStringLiteral("/1234 P 5601")).size(), 1);
    block(true);
    observer(image, id);
    EXPECT_EQ(warnings.size(), 2);
}

TEST(ConfigurationBackups, OneDeviceIsOneFolderInThePagesFormAndEarlierFormsAreStillFound)
{
    QTemporaryDir dir;
    const ConfigurationBackups backups(dir.path());
    using Status = ConfigurationBackups::Outcome::Status;
    const SerialNumber beef{0xBEEF, 0x0123};
    // Folders of earlier forms of the same number, in both letter cases.
    const auto plant = [&dir](const QString& folder, const char* name, const QByteArray& bytes) {
        ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
        QFile file(dir.filePath(folder + QLatin1Char('/') + QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    plant(QStringLiteral("BEEF-0123"), "20261213T100000.000Z-kind19.dlc", "A");
    plant(QStringLiteral("beef-0123"), "20261213T110000.000Z-kind19.dlc", "B");

    // The newest of all of them is what a read is compared with.
    EXPECT_EQ(backups.keep("B", beef, 19, Noon).status, Status::Unchanged);
    const ConfigurationBackups::Outcome kept = backups.keep("C", beef, 19, Noon);
    EXPECT_EQ(kept.status, Status::Written);
    // A new backup goes to the folder named as the device page shows the
    // number, in its letter case.
    EXPECT_EQ(QFileInfo(kept.path).dir().dirName(), QStringLiteral("BEEF P 123"));
    QStringList folders = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    folders.sort();
    EXPECT_EQ(folders, (QStringList{"BEEF P 123", "BEEF-0123", "beef-0123"}));

    const std::vector<BackupRecord> all = backups.list(beef);
    ASSERT_EQ(all.size(), 3u);
    for (const BackupRecord& r : all)
        EXPECT_EQ(r.device, QStringLiteral("BEEF P 123"));
    EXPECT_EQ(all[0].time, Noon.addSecs(-7200));
    EXPECT_EQ(all[2].path, kept.path);
    EXPECT_EQ(backups.list().size(), 3u);
    EXPECT_TRUE(backups.list(SerialNumber{0xBEEF, 0x0124}).empty());
}

// A backup cut off by a file-size limit (a full disk plays the same) fails
// and leaves no file that could be taken for a backup; what fits is kept.
TEST(ConfigurationBackups, ACutOffBackupIsNeverTakenForOne)
{
    QTemporaryDir dir;
    const ConfigurationBackups backups(dir.path());
    const SerialNumber device{0x1234, 0x5601};
    const auto underLimit = [&](const QByteArray& bytes) {
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit cap{500, 500};
            std::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &cap) != 0)
                ::_exit(3);
            const ConfigurationBackups::Outcome outcome = backups.keep(bytes, device, 19, Noon);
            ::_exit(outcome.status == ConfigurationBackups::Outcome::Status::Failed ? 1 : 0);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status)
                                                                                       : -1;
    };
    EXPECT_EQ(underLimit(QByteArray(1028, 'x')), 1);
    EXPECT_TRUE(backups.list(device).empty());
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("1234 P 5601")))
                  .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_EQ(underLimit(QByteArray(400, 'x')), 0);
    EXPECT_EQ(backups.list(device).size(), 1u);
}

}  // namespace
