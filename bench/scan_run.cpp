/*
 * Wraps a bus search in a QThread that is made at construction and run by start(). The thread owns
 * its operator and link, and it stores the search's end as an int in an atomic.
 */
#include "bench/scan_run.h"

#include "device/register_link.h"
#include "device/unattended_operator.h"

#include <QThread>

namespace pravik {

ScanRun::ScanRun(int port, ScanSettings settings, std::unique_ptr<ScanListener> listener, ErrorSink onError,
                 std::function<void()> onEnd)
    : m_listener(std::move(listener))
{
    m_thread.reset(QThread::create(
        [this, port, settings = std::move(settings), onError = std::move(onError), onEnd = std::move(onEnd)] {
            {
                UnattendedOperator op;
                op.onError = onError;
                RegisterLink link(op);
                // The inner braces destroy the link and its operator before onEnd runs.
                m_end = int(BusScan(link, *m_listener).run(port, settings));
            }
            if (onEnd)
                onEnd();
        }));
}

ScanRun::~ScanRun()
{
    // The thread's lambda uses this and m_listener, so this wait keeps it from outliving them.
    // QThread::wait returns at once for a thread never started.
    m_thread->wait();
}

void ScanRun::start()
{
    m_thread->start();
}

bool ScanRun::isFinished() const
{
    return m_thread->isFinished();
}

void ScanRun::wait()
{
    m_thread->wait();
}

}  // namespace pravik
