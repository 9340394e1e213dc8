#include "bench/bench_thread.h"

#include <QObject>

namespace pravik {

BenchThread::BenchThread(Operator& op, ConfigurationFileView* view, QString driverFolder)
    : m_operator(op), m_view(view), m_driverFolder(std::move(driverFolder))
{
    m_thread.setObjectName(QStringLiteral("bench"));
    m_thread.start();
    std::unique_lock lock(m_mutex);
    m_built.wait(lock, [this] { return m_context != nullptr; });
}

BenchThread::~BenchThread()
{
    // Queued behind every task handed over so far.
    QMetaObject::invokeMethod(
        m_context, [this] { m_thread.exit(); }, Qt::QueuedConnection);
    m_thread.wait();
}

void BenchThread::Thread::run()
{
    QObject context;
    Bench bench(m_owner.m_operator, m_owner.m_view, m_owner.m_driverFolder);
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
    QMetaObject::invokeMethod(
        m_context, [this, task = std::move(task)] { task(*m_bench); }, Qt::QueuedConnection);
}

}  // namespace pravik
