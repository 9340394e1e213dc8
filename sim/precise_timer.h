// A one-shot timer with nanosecond deadlines on CLOCK_MONOTONIC.
//
// QTimer counts whole milliseconds, which is coarser than one character at
// 115200 bit/s (87 us); pacing the line and spotting the silent interval need
// finer steps, so this wraps a timerfd in the Qt event loop.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

class QSocketNotifier;

namespace sim {

// Monotonic clock in nanoseconds, the time base of the line.
std::int64_t NowNs();

class PreciseTimer : public QObject {
  public:
    explicit PreciseTimer(std::function<void()> onTimeout, QObject* parent = nullptr);
    ~PreciseTimer() override;

    // Fires once at the absolute monotonic time deadlineNs (at once when past).
    void startAt(std::int64_t deadlineNs);
    void stop();
    bool isActive() const { return m_active; }

  private:
    int m_fd = -1;
    bool m_active = false;
    QSocketNotifier* m_notifier = nullptr;
    std::function<void()> m_onTimeout;
};

}  // namespace sim
