// The file hand-over between a second start and the running copy: any path
// the system can open arrives whole, a longer one is refused with a reason,
// and a flood of connections while the process has no descriptor left does
// not keep a core busy.
#include "tests/support/printers.h"

#include <pravik/file_hand_over.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <ctime>
#include <thread>
#include <vector>

using namespace pravik;

namespace {

// The socket in a private runtime folder of the test.
class HandOver : public ::testing::Test {
  protected:
    void SetUp() override
    {
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        ASSERT_TRUE(m_listener.listen());
        QObject::connect(&m_listener, &FileHandOverListener::fileReceived,
                         [this](const QString& path) { m_received << path; });
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_oldRuntime); }

    // Hands path over from another thread, as a second start would, while
    // this one runs the listener's event loop; false with the reason when it
    // was not taken.
    bool handOver(const QString& path, QString* why = nullptr)
    {
        std::atomic<bool> done = false;
        bool taken = false;
        std::thread second([&] {
            taken = HandOverFile(path, 10000, why);
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        second.join();
        QCoreApplication::processEvents();
        return taken;
    }

    QTemporaryDir m_runtime;
    QByteArray m_oldRuntime;
    FileHandOverListener m_listener;
    QStringList m_received;
};

TEST_F(HandOver, EveryPathTheSystemOpensArrivesWholeALongerOneIsRefused)
{
    // The longest path the system opens: PATH_MAX bytes with its NUL.
    QString longest = QStringLiteral("/tmp");
    while (longest.size() < PATH_MAX - 1)
        longest +=
            QStringLiteral("/") + QString(qMin(200, PATH_MAX - 2 - int(longest.size())), QLatin1Char('d'));
    ASSERT_EQ(longest.size(), PATH_MAX - 1);
    const QString paths[] = {
        QStringLiteral("/tmp/boiler.dlc"),
        QStringLiteral("/tmp/two\nlines.dlc"),
        QStringLiteral("/tmp/ends in a line break\n"),
        QStringLiteral("/tmp/kocioł ∆ \t.dlc"),
        longest,
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.left(40).toStdString());
        QString why;
        EXPECT_TRUE(handOver(path, &why)) << why.toStdString();
    }
    EXPECT_EQ(m_received, QStringList(std::begin(paths), std::end(paths)));

    m_received.clear();
    QString why;
    EXPECT_FALSE(HandOverFile(longest + QStringLiteral("x"), 10000, &why));
    EXPECT_EQ(why, QStringLiteral("the path is %1 bytes long; the system opens paths of up to %2 bytes")
                       .arg(PATH_MAX)
                       .arg(PATH_MAX - 1));
    EXPECT_FALSE(HandOverFile({}, 10000, &why));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_received, QStringList{});
}

// Connections that send nothing, waiting while the process has no free
// descriptor to accept them with: the listener rests instead of trying
// again and again, and takes files as soon as descriptors are free again.
TEST_F(HandOver, ConnectionFloodWithoutFreeDescriptorsDoesNotSpinAndPassesAfterwards)
{
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' runtime opens files of its own while it checks a call;
    // with every descriptor taken it reports calls it could not check.
    GTEST_SKIP() << "needs free descriptors the sanitizers' runtime would take";
#endif
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = HandOverSocketPath();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    // Room for the flood's own ends and little more.
    const int highest = ::dup(0);
    ::close(highest);
    rlimit low = old;
    low.rlim_cur = rlim_t(highest) + 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);

    std::vector<int> flood;
    for (int i = 0; i < 32; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        // Those beyond the socket's queue are refused; the queued ones wait.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            flood.push_back(fd);
        else
            ::close(fd);
    }
    ASSERT_FALSE(flood.empty());
    std::vector<int> filler;
    for (int fd = ::dup(0); fd >= 0; fd = ::dup(0))
        filler.push_back(fd);
    ASSERT_EQ(errno, EMFILE);

    timespec cpu0{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    QElapsedTimer wall;
    wall.start();
    // The event loop waits for events as the program's does.
    QEventLoop loop;
    QTimer::singleShot(1500, &loop, &QEventLoop::quit);
    loop.exec();
    timespec cpu1{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    const double cpuMs = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
    // Trying again and again takes as much of a core as it is given, even on
    // a busy machine far more than this; resting takes a few milliseconds.
    EXPECT_LT(cpuMs, 150.0) << "over " << wall.elapsed() << " ms";

    for (int fd : filler)
        ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
    for (int fd : flood)
        ::close(fd);
    QString why;
    EXPECT_TRUE(handOver(QStringLiteral("/tmp/after the flood.dlc"), &why)) << why.toStdString();
    EXPECT_EQ(m_received, QStringList{QStringLiteral("/tmp/after the flood.dlc")});
}

}  // namespace
