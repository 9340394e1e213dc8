/*
 * Creates a pseudo-terminal and passes its master-side bytes to the current personality. Answers
 * flow back through send, either straight to the master or, when pacing, delayed to the rate of a
 * real line. Each direction uses a PreciseTimer: m_deliverTimer releases arrivals whose last bit
 * has landed, m_writeTimer releases output bytes, and m_idleTimer reports the silent interval.
 * Output the master cannot take yet waits in m_pending until the write notifier signals room.
 */
#include "sim/pty_line.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sim {

PtyLine::PtyLine(int baud, bool pace, QObject* parent)
    : QObject(parent), m_baud(baud), m_pace(pace), m_deliverTimer([this] { deliverDue(); }, this),
      m_idleTimer(
          [this] {
              if (m_personality)
                  m_personality->lineIdle();
          },
          this),
      m_writeTimer([this] { writeDue(); }, this)
{
}

PtyLine::~PtyLine()
{
    // The link is removed first, while m_slavePath still names the line.
    unpublish();
    delete m_readNotifier;
    delete m_writeNotifier;
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
    if (m_masterFd >= 0)
        ::close(m_masterFd);
}

bool PtyLine::open(QString* error)
{
    m_masterFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_masterFd < 0 || ::grantpt(m_masterFd) != 0 || ::unlockpt(m_masterFd) != 0) {
        *error = QStringLiteral("cannot create a pseudo-terminal: %1").arg(std::strerror(errno));
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(::ptsname(m_masterFd));
    m_slaveFd = ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveFd < 0) {
        *error = QStringLiteral("cannot open %1: %2").arg(m_slavePath, std::strerror(errno));
        return false;
    }
    // Raw from the start, so nothing is echoed or translated before the
    // program has set the line up itself.
    termios tio{};
    ::tcgetattr(m_slaveFd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slaveFd, TCSANOW, &tio);

    m_readNotifier = new QSocketNotifier(m_masterFd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
    m_writeNotifier = new QSocketNotifier(m_masterFd, QSocketNotifier::Write, this);
    // It stays off until a write falls short, or it would fire each time the master can take data.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { flushPending(); });
    return true;
}

bool PtyLine::publish(const QString& linkPath, QString* error)
{
    const QByteArray link = QFile::encodeName(linkPath);
    QFileInfo info(linkPath);
    // QFileInfo::exists follows links, so a dangling old link passes here and is replaced below.
    if (info.exists() && !info.isSymLink()) {
        *error = QStringLiteral("%1 exists and is not a symbolic link; not replacing it").arg(linkPath);
        return false;
    }
    if (info.isSymLink())
        ::unlink(link.constData());
    if (::symlink(QFile::encodeName(m_slavePath).constData(), link.constData()) != 0) {
        *error = QStringLiteral("cannot create %1: %2").arg(linkPath, std::strerror(errno));
        return false;
    }
    m_linkPath = linkPath;
    return true;
}

void PtyLine::unpublish()
{
    if (m_linkPath.isEmpty())
        return;
    // Another instance may have taken the name over meanwhile; leave its link.
    if (QFileInfo(m_linkPath).symLinkTarget() == m_slavePath)
        ::unlink(QFile::encodeName(m_linkPath).constData());
    m_linkPath.clear();
}

std::int64_t PtyLine::charNs() const
{
    // Ten bits per character; at 9600 bit/s that is 1041666 ns.
    return 10LL * 1000000000 / std::max(m_baud, 1);
}

std::int64_t PtyLine::silentNs() const
{
    // At 9600 bit/s this gives 3645831 ns; above 19200 bit/s the fixed 1.75 ms applies.
    return m_baud > 19200 ? 1750000 : charNs() * 7 / 2;
}

void PtyLine::setSpeed(int baud)
{
    if (baud > 0)
        m_baud = baud;
}

void PtyLine::onReadable()
{
    char buf[512];
    for (;;) {
        // The master is non-blocking, so the loop drains all waiting input and stops at EAGAIN or
        // EOF.
        const ssize_t n = ::read(m_masterFd, buf, sizeof buf);
        if (n <= 0)
            break;
        const QByteArray bytes(buf, int(n));
        const std::int64_t now = NowNs();
        if (!m_pace) {
            if (m_personality)
                m_personality->received(bytes);
            // Each chunk pushes the idle deadline back, so it falls one silent interval after the
            // last byte.
            m_idleTimer.startAt(now + silentNs());
            continue;
        }
        // The bytes start on the wire when it is free and arrive after their
        // last bit.
        m_inEndNs = std::max(now, m_inEndNs) + charNs() * n;
        m_arrivals.push_back({m_inEndNs, bytes});
        // No silence can be reported while input is still travelling; deliverDue re-arms it after
        // the last arrival.
        m_idleTimer.stop();
        if (!m_deliverTimer.isActive())
            m_deliverTimer.startAt(m_arrivals.front().atNs);
    }
}

void PtyLine::deliverDue()
{
    const std::int64_t now = NowNs();
    while (!m_arrivals.empty() && m_arrivals.front().atNs <= now) {
        const QByteArray bytes = m_arrivals.front().bytes;
        m_arrivals.pop_front();
        if (m_personality)
            m_personality->received(bytes);
    }
    if (!m_arrivals.empty())
        m_deliverTimer.startAt(m_arrivals.front().atNs);
    else
        m_idleTimer.startAt(m_inEndNs + silentNs());
}

void PtyLine::send(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    if (!m_pace) {
        m_pending += bytes;
        flushPending();
        return;
    }
    // An answer starts after the request's silent interval, as on a real
    // line, and never overlaps what is still going out.
    if (m_outQueue.isEmpty())
        m_outEndNs = std::max({NowNs(), m_outEndNs, m_inEndNs + silentNs()}) + charNs();
    m_outQueue += bytes;
    if (!m_writeTimer.isActive())
        m_writeTimer.startAt(m_outEndNs);
}

void PtyLine::writeDue()
{
    // Every byte whose last bit has left by now goes to the master at once.
    const std::int64_t now = NowNs();
    int due = 0;
    // m_outEndNs advances only while bytes remain, so it keeps pointing at the end time of the
    // next byte to go.
    while (due < m_outQueue.size() && m_outEndNs <= now) {
        ++due;
        if (due < m_outQueue.size())
            m_outEndNs += charNs();
    }
    m_pending += m_outQueue.left(due);
    m_outQueue.remove(0, due);
    flushPending();
    if (!m_outQueue.isEmpty())
        m_writeTimer.startAt(m_outEndNs);
}

void PtyLine::flushPending()
{
    while (!m_pending.isEmpty()) {
        const ssize_t n = ::write(m_masterFd, m_pending.constData(), size_t(m_pending.size()));
        if (n <= 0)
            break;
        m_pending.remove(0, int(n));
    }
    // The notifier stays armed only while bytes are waiting, so flushPending runs again once the
    // master has room.
    m_writeNotifier->setEnabled(!m_pending.isEmpty());
}

}  // namespace sim
