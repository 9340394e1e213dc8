#include "bench/bench_thread.h"

#include <QObject>

namespace pravik {

BenchThread::BenchThread(Operator& op, ConfigurationFileView* view, QString driverFolder,
                         DeviceLink* deviceLink)
    : m_operator(op), m_view(view), m_driverFolder(std::move(driverFolder)), m_deviceLink(deviceLink)
{
    m_thread.setObjectName(QStringLiteral("bench"));
    m_thread.start();
    std::unique_lock lock(m_mutex);
    m_built.wait(lock, [this] { return m_context != nullptr; });
}

BenchThread::~BenchThread()
{
    // Behind every task handed over so far, and never inside one: an exit
    // delivered in a task's wait would end that wait's event loop too.
    post([this](Bench&) { m_thread.exit(); });
    m_thread.wait();
}

void BenchThread::Thread::run()
{
    QObject context;
    Bench bench(m_owner.m_operator, m_owner.m_view, m_owner.m_driverFolder, m_owner.m_deviceLink);
    {
        std::lock_guard lock(m_owner.m_mutex);
        m_owner.m_bench = &bench;
        m_owner.m_context = &context;
    }
    m_owner.m_built.notify_all();
    exec();
}

void BenchThread::post(std::function<void(Bench&)> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(task));
    }
    QMetaObject::invokeMethod(
        m_context, [this] { runQueued(); }, Qt::QueuedConnection);
}

void BenchThread::runQueued()
{
    // A task's waits on the link run the thread's event loop, which delivers
    // the events of tasks handed over meanwhile: those return at once here,
    // and their tasks run after the one in progress, as the outer call goes on.
    if (m_running)
        return;
    m_running = true;
    for (;;) {
        std::function<void(Bench&)> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty())
                break;
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        task(*m_bench);
    }
    m_running = false;
}

}  // namespace pravik
