#include <pravik/file_hand_over.h>
#include <pravik/single_instance.h>

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <climits>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace pravik {

namespace {

constexpr const char* SocketName = "Pravik.socket";
// A path and its NUL, as long as the system takes one; anything longer is no
// path.
constexpr std::size_t MaxMessage = PATH_MAX;
// A connection that has not sent its path by then is dropped.
constexpr int ConnectionTimeoutMs = 5000;
// Connections served at once; more wait in the socket's queue, so that a
// flood of connections that send nothing ties up a few descriptors only.
constexpr std::size_t MaxConnections = 8;
// The pause before accepting again when the process has no descriptor left.
constexpr int NoDescriptorPauseMs = 200;
constexpr const char Acknowledgement[] = "ok\n";

bool FillAddress(sockaddr_un& address, const std::string& path)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits for the descriptor to be ready for events until the deadline.
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, RemainingMs(deadline));
        if (n > 0)
            return (p.revents & events) != 0;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

}  // namespace

std::string HandOverSocketPath()
{
    const std::string folder = InstanceFolder();
    return folder.empty() ? std::string() : folder + "/" + SocketName;
}

bool HandOverFile(const QString& path, int timeoutMs, QString* why)
{
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.isEmpty())
        return fail(QStringLiteral("no file name"));
    if (std::size_t(bytes.size()) >= MaxMessage)
        return fail(QStringLiteral("the path is %1 bytes long; the system opens paths of up to %2 bytes")
                        .arg(bytes.size())
                        .arg(MaxMessage - 1));
    if (bytes.contains('\0'))
        return fail(QStringLiteral("the path holds a NUL byte"));
    sockaddr_un address{};
    if (!FillAddress(address, HandOverSocketPath()))
        return fail(QStringLiteral("there is no private runtime folder to find the running window by"));
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const QString noAnswer =
        QStringLiteral("the running window did not take the file within %1 seconds").arg(timeoutMs / 1000.0);

    // The running copy may still be starting: it takes its lock first and
    // listens once its window is up.
    int fd = -1;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            break;
        ::close(fd);
        fd = -1;
        if (RemainingMs(deadline) == 0)
            return fail(noAnswer);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // QByteArray keeps a NUL after its bytes: it ends the message.
    const std::size_t length = std::size_t(bytes.size()) + 1;
    std::size_t sent = 0;
    while (sent < length) {
        if (!WaitFor(fd, POLLOUT, deadline)) {
            ::close(fd);
            return fail(noAnswer);
        }
        const ssize_t n = ::send(fd, bytes.constData() + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR) {
            ::close(fd);
            return fail(noAnswer);
        }
        if (n > 0)
            sent += std::size_t(n);
    }
    char answer[sizeof Acknowledgement] = {};
    std::size_t got = 0;
    while (got < sizeof Acknowledgement - 1 && WaitFor(fd, POLLIN, deadline)) {
        const ssize_t n = ::recv(fd, answer + got, sizeof Acknowledgement - 1 - got, 0);
        if (n <= 0 && !(n < 0 && errno == EINTR))
            break;
        if (n > 0)
            got += std::size_t(n);
    }
    ::close(fd);
    if (got == sizeof Acknowledgement - 1 && std::memcmp(answer, Acknowledgement, got) == 0)
        return true;
    return fail(noAnswer);
}

// The notifier and the timer may be the sender of the signal that drops the
// connection: both are deleted once control is back in the event loop.
struct FileHandOverListener::Connection {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* timeout = nullptr;
    QByteArray received;
};

struct FileHandOverListener::State {
    int fd = -1;
    std::string path;
    std::unique_ptr<QSocketNotifier> notifier;
    std::vector<std::unique_ptr<Connection>> connections;
    QTimer* pause = nullptr;  // runs while no connection is taken

    // The listening socket is watched while a connection can be taken.
    void watch()
    {
        if (notifier)
            notifier->setEnabled(!pause->isActive() && connections.size() < MaxConnections);
    }
};

FileHandOverListener::FileHandOverListener(QObject* parent)
    : QObject(parent), m_state(std::make_unique<State>())
{
    m_state->pause = new QTimer(this);
    m_state->pause->setSingleShot(true);
    connect(m_state->pause, &QTimer::timeout, this, [this] { m_state->watch(); });
}

FileHandOverListener::~FileHandOverListener()
{
    for (const auto& c : m_state->connections) {
        delete c->notifier;
        delete c->timeout;
        ::close(c->fd);
    }
    if (m_state->fd >= 0) {
        ::close(m_state->fd);
        ::unlink(m_state->path.c_str());
    }
}

bool FileHandOverListener::listen()
{
    if (m_state->fd >= 0)
        return true;
    sockaddr_un address{};
    const std::string path = HandOverSocketPath();
    if (!FillAddress(address, path))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // The caller holds the single-instance lock: a socket left at the name
    // belongs to a copy that has ended.
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    m_state->fd = fd;
    m_state->path = path;
    m_state->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_state->notifier.get(), &QSocketNotifier::activated, this, [this] { accept(); });
    return true;
}

void FileHandOverListener::pauseAccepting(int ms)
{
    m_state->pause->start(ms);
    m_state->watch();
}

void FileHandOverListener::accept()
{
    const int fd = ::accept4(m_state->fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        // The waiting connection stays queued while the process has no
        // descriptor for it; the notifier would report it again at once, so
        // it rests until some may be free.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            pauseAccepting(NoDescriptorPauseMs);
        return;
    }
    // Only this user's own processes may hand a file over.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    auto connection = std::make_unique<Connection>();
    Connection* c = connection.get();
    c->fd = fd;
    c->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(c->notifier, &QSocketNotifier::activated, this, [this, c] { readFrom(c); });
    c->timeout = new QTimer;
    c->timeout->setSingleShot(true);
    connect(c->timeout, &QTimer::timeout, this, [this, c] { drop(c); });
    c->timeout->start(ConnectionTimeoutMs);
    m_state->connections.push_back(std::move(connection));
    m_state->watch();
}

void FileHandOverListener::readFrom(Connection* c)
{
    char buffer[1024];
    const ssize_t n = ::recv(c->fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        drop(c);  // ended without a whole path
        return;
    }
    c->received.append(buffer, n);
    const qsizetype end = c->received.indexOf('\0');
    if (end >= qsizetype(MaxMessage)) {
        drop(c);
        return;
    }
    if (end < 0) {
        if (std::size_t(c->received.size()) >= MaxMessage)
            drop(c);
        return;
    }
    const QString path = QFile::decodeName(c->received.left(end));
    ::send(c->fd, Acknowledgement, sizeof Acknowledgement - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    drop(c);
    if (!path.isEmpty())
        emit fileReceived(path);
}

void FileHandOverListener::drop(Connection* c)
{
    auto& list = m_state->connections;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == c) {
            c->notifier->setEnabled(false);
            c->notifier->disconnect(this);
            c->notifier->deleteLater();
            c->timeout->stop();
            c->timeout->disconnect(this);
            c->timeout->deleteLater();
            ::close(c->fd);
            list.erase(it);
            m_state->watch();
            return;
        }
    }
}

}  // namespace pravik
