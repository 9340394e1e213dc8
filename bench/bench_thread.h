// A bench on a thread of its own, so that several links can work side by
// side (one bench per bus).
//
// The bench is built on the thread and ends there: its register link's
// connection, its drive watcher and every object a task creates belong to
// that thread and its event loop, which also runs the link's waits. Tasks
// are handed over with run() and run one after another, in the order given,
// each to its end before the next starts (also while a task waits on its
// link); the bench is touched only from its tasks. The operator given talks for
// this bench alone and is called on the bench's thread.
#pragma once

#include "bench/bench.h"

#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <type_traits>

namespace pravik {

class BenchThread {
  public:
    // Starts the thread and builds the bench on it; returns once it is built.
    // op, view, driverFolder and deviceLink as for a Bench.
    explicit BenchThread(Operator& op, ConfigurationFileView* view = nullptr, QString driverFolder = {},
                         DeviceLink* deviceLink = nullptr);
    // Runs the tasks handed over so far to their end, then ends the bench on
    // its thread and the thread.
    ~BenchThread();
    BenchThread(const BenchThread&) = delete;
    BenchThread& operator=(const BenchThread&) = delete;

    // Hands task over to the bench's thread and returns at once; the future
    // gives the task's result (or what it threw) once it has run.
    template <class Task> auto run(Task task) -> std::future<std::invoke_result_t<Task&, Bench&>>
    {
        using Result = std::invoke_result_t<Task&, Bench&>;
        auto promise = std::make_shared<std::promise<Result>>();
        auto future = promise->get_future();
        post([promise, task = std::move(task)](Bench& bench) mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    task(bench);
                    promise->set_value();
                } else {
                    promise->set_value(task(bench));
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        return future;
    }

    QThread& thread() { return m_thread; }

  private:
    // The thread's body: the bench, then the event loop until the end.
    class Thread : public QThread {
      public:
        explicit Thread(BenchThread& owner) : m_owner(owner) {}

      protected:
        void run() override;

      private:
        BenchThread& m_owner;
    };

    void post(std::function<void(Bench&)> task);
    // On the thread: the tasks queued, one after another.
    void runQueued();

    Operator& m_operator;
    ConfigurationFileView* m_view;
    QString m_driverFolder;
    DeviceLink* m_deviceLink;
    Thread m_thread{*this};
    std::mutex m_mutex;  // guards m_context and m_bench while built, and m_queue
    std::condition_variable m_built;
    std::deque<std::function<void(Bench&)>> m_queue;
    bool m_running = false;        // a task is in progress (touched on the thread only)
    QObject* m_context = nullptr;  // lives on the thread; tasks are queued to it
    Bench* m_bench = nullptr;
};

}  // namespace pravik
