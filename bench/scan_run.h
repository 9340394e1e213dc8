// A search of one bus (device/bus_scan.h) on a thread of its own, with a
// register link of its own, so that whoever started it keeps answering
// meanwhile: the window's "Find devices" and pravikctl's scan, one per port.
//
// What the search finds goes to the listener, on the search's thread, as it
// comes; the listener's cancelled() ends it after the request under way. The
// link reports a port that cannot be opened or fails on the way to onError,
// also on the search's thread; nothing else is shown. The link and its
// messages end with the search.
#pragma once

#include "device/bus_scan.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace pravik {

class ScanRun {
  public:
    using ErrorSink = std::function<void(const QString& text)>;

    // The search of port, started by start(). onEnd, when given, is called
    // on the search's thread once the search is over.
    ScanRun(int port, ScanSettings settings, std::unique_ptr<ScanListener> listener, ErrorSink onError,
            std::function<void()> onEnd = nullptr);
    // Waits for a search started to end; its listener tells when
    // (cancelled()).
    ~ScanRun();
    ScanRun(const ScanRun&) = delete;
    ScanRun& operator=(const ScanRun&) = delete;

    void start();
    bool isFinished() const;
    void wait();
    // How the search ended, once it has.
    BusScan::End end() const { return BusScan::End(m_end.load()); }
    // The search's thread, for a front end that waits for its finished
    // signal in an event loop.
    QThread& thread() { return *m_thread; }

  private:
    std::unique_ptr<ScanListener> m_listener;
    std::atomic<int> m_end{int(BusScan::End::Done)};
    std::unique_ptr<QThread> m_thread;
};

}  // namespace pravik
