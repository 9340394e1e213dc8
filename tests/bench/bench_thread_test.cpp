// Benches on threads of their own: two buses read side by side, each bench
// with its own link, operator and image, each reading its own virtual device.
#include "bench/bench_thread.h"
#include "tests/support/printers.h"
#include "tests/support/scripted_operator.h"
#include "tests/support/wire_peer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <array>
#include <atomic>
#include <memory>

#include <gtest/gtest.h>

using namespace pravik;
using namespace pravik::testing;

namespace {

constexpr int Speed = 115200;

struct Bus {
    int port;
    DeviceKind kind;
    const char* serial;
    std::uint16_t serial1;
    std::uint16_t serial2;
};

constexpr std::array<Bus, 2> Buses{{
    {21, 19, "1111:2222", 0x1111, 0x2222},
    {22, 12, "3333:4444", 0x3333, 0x4444},
}};

// What a read on one bus saw, taken on the bench's own thread.
struct Outcome {
    bool read = false;
    bool metOther = false;
    bool onOwnThread = false;
    DeviceKind kind = 0;
    std::uint16_t serial1 = 0;
    std::uint16_t serial2 = 0;
};

TEST(BenchThread, TwoBusesReadSideBySideEachItsOwnDevice)
{
    PortsFolder ports;
    std::vector<std::unique_ptr<SimPeer>> devices;
    for (const Bus& bus : Buses) {
        devices.push_back(std::make_unique<SimPeer>(
            ports, bus.port,
            QStringList{QStringLiteral("--speed"), QString::number(Speed), QStringLiteral("--kind"),
                        QString::number(bus.kind), QStringLiteral("--serial"),
                        QString::fromLatin1(bus.serial)}));
        ASSERT_TRUE(devices.back()->ready());
    }

    std::array<ScriptedOperator, 2> operators;
    std::array<std::unique_ptr<BenchThread>, 2> benches;
    for (std::size_t i = 0; i < benches.size(); ++i)
        benches[i] = std::make_unique<BenchThread>(operators[i]);

    // Both tasks wait for each other before they read: they can only meet
    // when each bench runs on a thread of its own.
    std::atomic<int> arrived = 0;
    std::array<std::future<Outcome>, 2> outcomes;
    for (std::size_t i = 0; i < benches.size(); ++i) {
        const Bus bus = Buses[i];
        outcomes[i] = benches[i]->run([&arrived, bus, &thread = benches[i]->thread()](Bench& bench) {
            Outcome out;
            out.onOwnThread = QThread::currentThread() == &thread &&
                              QThread::currentThread() != QCoreApplication::instance()->thread();
            ++arrived;
            QDeadlineTimer deadline(30000);
            while (arrived.load() < 2 && !deadline.hasExpired())
                QThread::yieldCurrentThread();
            out.metOther = arrived.load() == 2;
            out.read = bench.operations().readDeviceTask({bus.port, Speed, 0}).isDone();
            out.kind = bench.image().kind();
            out.serial1 = bench.operations().identification().serial1;
            out.serial2 = bench.operations().identification().serial2;
            bench.link().CloseLink();
            return out;
        });
    }

    for (std::size_t i = 0; i < benches.size(); ++i) {
        SCOPED_TRACE(Buses[i].port);
        const Outcome out = outcomes[i].get();
        EXPECT_TRUE(out.onOwnThread);
        EXPECT_TRUE(out.metOther);
        EXPECT_TRUE(out.read) << operators[i].errors.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(out.kind, Buses[i].kind);
        EXPECT_EQ(out.serial1, Buses[i].serial1);
        EXPECT_EQ(out.serial2, Buses[i].serial2);
        EXPECT_TRUE(operators[i].errors.isEmpty());
    }
}

// The bench is built and ended on its thread; a task that throws hands its
// exception to the caller, and later tasks still run.
TEST(BenchThread, TasksRunInOrderAndPassOnWhatTheyThrow)
{
    ScriptedOperator op;
    BenchThread bench(op);
    auto first = bench.run([](Bench& b) { b.image().SelectKind(12); });
    auto failing = bench.run([](Bench&) -> int { throw std::runtime_error("task failed"); });
    auto last = bench.run([](Bench& b) { return b.image().kind(); });
    first.get();
    EXPECT_THROW(failing.get(), std::runtime_error);
    EXPECT_EQ(last.get(), DeviceKind(12));
}

// Reads handed over together on one bus take their turns: the next never
// starts while one waits on the line, although those waits run the thread's
// event loop.
TEST(BenchThread, TasksHandedOverTogetherNeverRunInsideOneAnother)
{
    PortsFolder ports;
    SimPeer device(ports, Buses[0].port,
                   QStringList{QStringLiteral("--speed"), QString::number(Speed), QStringLiteral("--kind"),
                               QString::number(Buses[0].kind)});
    ASSERT_TRUE(device.ready());
    ScriptedOperator op;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    std::vector<std::future<bool>> reads;
    {
        BenchThread bench(op);
        for (int i = 0; i < 3; ++i)
            reads.push_back(bench.run([&running, &overlapped](Bench& b) {
                if (++running > 1)
                    overlapped = true;
                const bool read = b.operations().readDeviceTask({Buses[0].port, Speed, 0}).isDone();
                --running;
                return read;
            }));
        // The bench ends behind the tasks, not in the middle of one.
    }
    for (std::future<bool>& read : reads)
        EXPECT_TRUE(read.get()) << op.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(overlapped);
}

}  // namespace
