/*
 * Arms a Linux timerfd with absolute CLOCK_MONOTONIC deadlines and watches it through a
 * QSocketNotifier in the Qt event loop. When the notifier fires, the expiration count is read to
 * clear the descriptor, and the callback runs once if the timer is still armed. m_active holds
 * that armed state, so an expiration that was already pending when stop() ran is swallowed.
 */
#include "sim/precise_timer.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace sim {

std::int64_t NowNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 2 s and 500 ns give 2000000500.
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

PreciseTimer::PreciseTimer(std::function<void()> onTimeout, QObject* parent)
    : QObject(parent), m_onTimeout(std::move(onTimeout))
{
    m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0) {
        std::perror("pravik-sim: timerfd_create");
        // Without a timer the line cannot be paced, so the process ends here.
        std::exit(1);
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        std::uint64_t expirations = 0;
        // The descriptor is non-blocking, so a read with nothing pending fails and is ignored.
        if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations || !m_active)
            return;
        // m_active is cleared before the callback so that the callback may re-arm the timer.
        m_active = false;
        m_onTimeout();
    });
}

PreciseTimer::~PreciseTimer()
{
    // The notifier is removed before its descriptor is closed.
    delete m_notifier;
    ::close(m_fd);
}

void PreciseTimer::startAt(std::int64_t deadlineNs)
{
    // A zero it_value would disarm the timer; a deadline in the past fires at once.
    if (deadlineNs < 1)
        deadlineNs = 1;
    itimerspec when{};
    when.it_value.tv_sec = deadlineNs / 1000000000;
    // For example, 1500000000 ns splits into tv_sec 1 and tv_nsec 500000000.
    when.it_value.tv_nsec = deadlineNs % 1000000000;
    ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &when, nullptr);
    m_active = true;
}

void PreciseTimer::stop()
{
    itimerspec when{};
    ::timerfd_settime(m_fd, 0, &when, nullptr);
    m_active = false;
}

}  // namespace sim
