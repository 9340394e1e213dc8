#include <pravik/atomic_file.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pravik {

namespace {

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A name beside target that nothing else uses, created empty for writing
// only by this process; -1 with errno set when none could be made.
int CreateTemporary(const QString& target, QByteArray& name)
{
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = QFile::encodeName(
            info.absolutePath() + QStringLiteral("/.") + info.fileName() +
            QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        // The mode is narrowed by the user's umask, as for any new file.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Puts the finished temporary file at target; with keep, never over an
// earlier file.
bool Install(const QByteArray& temporary, const QByteArray& target, bool keep)
{
    if (!keep)
        return ::rename(temporary.constData(), target.constData()) == 0;
    // A hard link is made only where no file of the name is; the temporary
    // name then goes.
    if (::link(temporary.constData(), target.constData()) == 0) {
        ::unlink(temporary.constData());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
        return false;
    // A file system without hard links: renamed when the name is still free.
    struct stat existing {};
    if (::lstat(target.constData(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(temporary.constData(), target.constData()) == 0;
}

// The folder's entry for the new name is made durable too; a folder that
// cannot be synced (some file systems refuse) does not undo the write.
void SyncFolder(const QString& target)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error, ExistingFile existing)
{
    const auto fail = [error](int code) {
        if (error)
            *error = SystemReason(code);
        return false;
    };
    if (path.isEmpty())
        return fail(ENOENT);
    // A link to a file is written through: the file it names is replaced,
    // or made when the link points at a name not there yet.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink())
        target = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
    const QByteArray targetName = QFile::encodeName(target);

    struct stat earlier {};
    const bool hadEarlier = ::stat(targetName.constData(), &earlier) == 0;
    if (hadEarlier && S_ISDIR(earlier.st_mode))
        return fail(EISDIR);
    if (hadEarlier && existing == ExistingFile::Keep)
        return fail(EEXIST);

    QByteArray temporary;
    const int fd = CreateTemporary(target, temporary);
    if (fd < 0)
        return fail(errno);
    bool ok = true;
    int code = 0;
    // The file replacing another keeps that one's permissions.
    if (hadEarlier && S_ISREG(earlier.st_mode))
        static_cast<void>(::fchmod(fd, earlier.st_mode & 07777));  // the umask's mode otherwise
    if (!WriteAll(fd, bytes.constData(), bytes.size()) || ::fsync(fd) != 0) {
        ok = false;
        code = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && !Install(temporary, targetName, existing == ExistingFile::Keep)) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return fail(code != 0 ? code : EIO);
    }
    SyncFolder(target);
    return true;
}

}  // namespace pravik
