// The backup folder of each device: a new file only for a configuration that
// differs from the device's newest backup, names that sort by time, foreign
// files left alone, and one warning for a run of failures.
#include "files/configuration_backups.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    const QString device = QStringLiteral("1234-5601");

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
    EXPECT_EQ(Files(dir.filePath(device)),
              (QStringList{"20261213T120000.000Z-kind19.dlc", "20261213T120200.000Z-kind19.dlc",
                           "20261213T120300.000Z-kind19-1.dlc", "20261213T120300.000Z-kind19.dlc"}));

    // What is not a backup is left out of the list, and another device's
    // backups are its own.
    for (const char* foreign :
         {"notes.txt", "20261213T120000.000Z-kind19.dlc.tmp", "x.dlc", "20261399T120000.000Z-kind19.dlc"}) {
        QFile file(dir.filePath(device + QLatin1Char('/') + QLatin1String(foreign)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("not-a-serial")));
    EXPECT_EQ(backups.keep("A", QStringLiteral("0000-0001"), 0, Noon).status, Status::Written);
    const std::vector<BackupRecord> mine = backups.list(device);
    ASSERT_EQ(mine.size(), 4u);
    EXPECT_EQ(mine[3].kind, 19);
    EXPECT_EQ(mine[3].time, Noon.addSecs(180));
    EXPECT_TRUE(mine[3].path.endsWith(QStringLiteral("-kind19-1.dlc")));
    EXPECT_EQ(backups.list().size(), 5u);
    EXPECT_EQ(backups.list().front().device, QStringLiteral("0000-0001"));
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
    EXPECT_EQ(Files(folder + QStringLiteral("/1234-5601")).size(), 1);
    block(true);
    observer(image, id);
    EXPECT_EQ(warnings.size(), 2);
}

}  // namespace
