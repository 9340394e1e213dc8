#include "pravik/shell_notify.h"

#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace pravik {

namespace {

bool IsOctal(char c)
{
    return c >= '0' && c <= '7';
}

// The mount point as reported: the decoded path with one trailing "/".
QString AsFolder(const QString& mountPoint)
{
    return mountPoint.endsWith(QLatin1Char('/')) ? mountPoint : mountPoint + QLatin1Char('/');
}

// A mount point is reported once for each mount.
QString MountKey(const MountEntry& entry)
{
    return QString::number(entry.id) + QLatin1Char(' ') + entry.mountPoint;
}

}  // namespace

QString DecodeMountPath(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) && IsOctal(field[i + 2]) &&
            IsOctal(field[i + 3])) {
            bytes.append(char((field[i + 1] - '0') << 6 | (field[i + 2] - '0') << 3 | (field[i + 3] - '0')));
            i += 3;
        } else {
            bytes.append(field[i]);
        }
    }
    return QFile::decodeName(bytes);
}

std::vector<MountEntry> ParseMountInfo(const QByteArray& table)
{
    // "36 35 98:0 /root /mount/point options ... - type source options":
    // the mount id first, the mount point fifth.
    std::vector<MountEntry> entries;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        bool ok = false;
        const int id = fields[0].toInt(&ok);
        if (!ok || fields[4].isEmpty() || fields[4][0] != '/')
            continue;
        QString point = DecodeMountPath(fields[4]);
        while (point.size() > 1 && point.endsWith(QLatin1Char('/')))
            point.chop(1);
        entries.push_back({id, point});
    }
    return entries;
}

TShellNotify::TShellNotify(QObject* parent) : QObject(parent) {}

TShellNotify::~TShellNotify()
{
    deactivate();
    delete m_notifier;
    m_notifier = nullptr;
    closeTable();
}

void TShellNotify::closeTable()
{
    // Another table may be opened from inside a notification: the notifier
    // goes once its signal has returned.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool TShellNotify::openTable()
{
    if (m_fd >= 0 && m_openPath == m_tablePath)
        return true;
    closeTable();
    m_fd = ::open(QFile::encodeName(m_tablePath).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = QStringLiteral("%1: %2").arg(m_tablePath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_openPath = m_tablePath;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    m_notifier->setEnabled(false);
    connect(m_notifier, &QSocketNotifier::activated, this, &TShellNotify::rescan);
    return true;
}

void TShellNotify::setActive(bool active)
{
    if (active)
        activate();
    else
        deactivate();
}

void TShellNotify::deactivate()
{
    if (!m_active)
        return;
    // Allowed inside the notifier's own signal: it is only switched off.
    ++m_session;
    m_active = false;
    if (m_notifier)
        m_notifier->setEnabled(false);
    m_known.clear();
}

void TShellNotify::activate()
{
    if (m_active)
        return;
    ++m_session;
    // The table stays open between activations, its one notifier switched
    // on and off. A change made while inactive wakes the notifier once more;
    // the reading then finds nothing new.
    m_error.clear();
    if (!openTable())
        return;
    // What is mounted now is known and never reported.
    if (!readTable(&m_known))
        return;
    m_active = true;
    m_notifier->setEnabled(true);
}

void TShellNotify::setNotifyEvents(TShellNotifyEvents events)
{
    if (events == m_events)
        return;
    deactivate();
    m_events = events;
}

void TShellNotify::setPathList(const QStringList& paths)
{
    deactivate();
    m_paths = paths;
}

bool TShellNotify::readTable(std::map<QString, QString>* mounts)
{
    QByteArray table;
    char buffer[8192];
    if (::lseek(m_fd, 0, SEEK_SET) < 0 && errno != ESPIPE) {
        m_error = QStringLiteral("%1: %2").arg(m_tablePath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_error = QStringLiteral("%1: %2").arg(m_tablePath, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        if (n == 0)
            break;
        table.append(buffer, n);
    }
    mounts->clear();
    for (const MountEntry& entry : ParseMountInfo(table))
        mounts->emplace(MountKey(entry), entry.mountPoint);
    return true;
}

bool TShellNotify::watched(const QString& mountPoint) const
{
    if (m_paths.isEmpty())
        return true;
    const QString folder = AsFolder(mountPoint);
    for (const QString& path : m_paths)
        if (folder.startsWith(AsFolder(path)))
            return true;
    return false;
}

void TShellNotify::rescan()
{
    if (!active())
        return;
    std::map<QString, QString> now;
    if (!readTable(&now))
        return;
    const std::map<QString, QString> before = std::exchange(m_known, now);

    // New mounts first, then the ones gone. A handler that deactivates (or
    // reactivates) the component ends the reports of this reading.
    const std::uint64_t session = m_session;
    struct Change {
        TShellNotifyEvent event;
        QString path;
    };
    std::vector<Change> changes;
    for (const auto& [key, point] : now)
        if (!before.contains(key))
            changes.push_back({neDriveAdd, point});
    for (const auto& [key, point] : before)
        if (!now.contains(key))
            changes.push_back({neDriveRemoved, point});
    for (const Change& change : changes) {
        if (m_session != session)
            return;
        if (m_events.wants(change.event) && watched(change.path))
            notify(change.event, AsFolder(change.path), QString());
    }
}

}  // namespace pravik
