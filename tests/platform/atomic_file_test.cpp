// A whole file or none: the earlier file survives every failure (a file-size
// limit, a full file system, a name taken), nothing is left beside it, and a
// replaced file keeps its permissions and its links.
#include <pravik/atomic_file.h>

#include "tests/support/mount_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

using namespace pravik;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Runs work in a child process whose files may grow to limit bytes, with
// SIGXFSZ ignored so that a write past it fails instead of ending the
// process; returns the child's exit status (work's result: 0 true, 1 false).
int UnderFileSizeLimit(rlim_t limit, const std::function<bool()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit cap{limit, limit};
        std::signal(SIGXFSZ, SIG_IGN);
        if (::setrlimit(RLIMIT_FSIZE, &cap) != 0)
            ::_exit(3);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(AtomicFile, ReplacesWholeKeepingPermissionsAndWritesThroughALink)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("report.txt"));
    QString error;
    ASSERT_TRUE(WriteFileAtomically(target, "first", &error)) << error.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(target, "second", &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(target), "second");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A link the user made stays a link; the file it names gets the bytes.
    const QString link = dir.filePath(QStringLiteral("latest.txt"));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(WriteFileAtomically(link, "third", &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadAll(target), "third");
    EXPECT_EQ(Entries(dir.path()), (QStringList{"latest.txt", "report.txt"}));
}

TEST(AtomicFile, AFailureLeavesTheEarlierFileAndNothingBesideIt)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("kept.dlc"));
    WriteAll(target, "earlier");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QString error;

    // An earlier file of the name is kept when asked to be.
    EXPECT_FALSE(WriteFileAtomically(target, "later", &error, ExistingFile::Keep));
    EXPECT_FALSE(error.isEmpty());
    // A folder is never replaced; a folder that does not exist takes nothing.
    EXPECT_FALSE(WriteFileAtomically(dir.filePath(QStringLiteral("folder")), "x", &error));
    EXPECT_FALSE(WriteFileAtomically(dir.filePath(QStringLiteral("none/x.dlc")), "x", &error));
    EXPECT_FALSE(WriteFileAtomically(QString(), "x", &error));
    EXPECT_EQ(ReadAll(target), "earlier");
    EXPECT_EQ(Entries(dir.path()), (QStringList{"folder", "kept.dlc"}));

    // Written past a file-size limit: the write fails although part of it
    // was taken, and the earlier file is still the whole earlier file. A
    // file that fits is written in the same child.
    const QByteArray large(2000, 'L');
    EXPECT_EQ(UnderFileSizeLimit(500, [&] { return WriteFileAtomically(target, large); }), 1);
    EXPECT_EQ(ReadAll(target), "earlier");
    const QString fresh = dir.filePath(QStringLiteral("fresh.dlc"));
    EXPECT_EQ(UnderFileSizeLimit(500, [&] { return WriteFileAtomically(fresh, large); }), 1);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(UnderFileSizeLimit(500, [&] { return WriteFileAtomically(fresh, QByteArray(500, 's')); }), 0);
    EXPECT_EQ(ReadAll(fresh).size(), 500);
    EXPECT_EQ(Entries(dir.path()), (QStringList{"folder", "fresh.dlc", "kept.dlc"}));
}

TEST(AtomicFile, AFullFileSystemLeavesTheEarlierFile)
{
    pravik::testing::MountPoint drive("64k");
    if (!drive.available())
        GTEST_SKIP() << drive.whyNot().toStdString();
    ASSERT_TRUE(drive.mount());
    const QString target = drive.folder() + QStringLiteral("config.dlc");
    QString error;
    ASSERT_TRUE(WriteFileAtomically(target, QByteArray(1000, 'a'), &error)) << error.toStdString();
    // More than the file system holds beside the earlier file.
    EXPECT_FALSE(WriteFileAtomically(target, QByteArray(200 * 1024, 'b'), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(target), QByteArray(1000, 'a'));
    EXPECT_EQ(Entries(drive.folder()), QStringList{"config.dlc"});
    drive.unmount();
}

}  // namespace
