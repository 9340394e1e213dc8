// A run over the devices of an inventory: one bench per bus (port), each on
// a thread of its own, so that the buses work side by side while the devices
// of one bus take their turns. One device failing never stops the others.
//
// What is done to each device is the caller's action, run on the bus's
// thread with that bus's bench and operator. stop() lets every bus finish the
// device task in progress (a write is never cut off halfway), then the
// devices not started are reported as skipped.
#pragma once

#include "bench/bench_thread.h"
#include "bench/device_outcome.h"
#include "device/device_link.h"
#include "device/operator.h"
#include "fleet/inventory.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pravik {

// What the buses tell while they run; called on the buses' threads, so an
// implementation must lock what it shares.
class FleetListener {
  public:
    virtual ~FleetListener() = default;
    virtual void deviceStarted(const InventoryDevice& device) = 0;
    // The progress label and percent (-1: none) of the task in progress.
    virtual void deviceProgress(const InventoryDevice& device, const QString& label, int percent) = 0;
    virtual void deviceEnded(const InventoryDevice& device, const DeviceOutcome& outcome) = 0;
};

// The operator of one bus: nobody is there to answer, so every question is
// answered No (Cancel) and kept with the messages (the run asks its own
// question before it starts); messages are kept for the device in progress;
// progress goes to the listener; a stop of the run shows as the cancel flag.
class FleetOperator : public Operator {
  public:
    FleetOperator(FleetListener& listener, const std::atomic<bool>& stop) : m_listener(listener), m_stop(stop)
    {
    }

    void beginDevice(const InventoryDevice* device);
    QStringList takeMessages();
    // A message of the action itself, kept like those of the tasks.
    void note(const QString& text) { m_messages << text; }

    void showError(const QString& text) override;
    Answer ask(const QString& text, Buttons buttons, Icon icon, Answer defaultButton) override;
    void setTaskPanel(const QString&) override {}
    void setStatePanel(const QString&) override {}
    void setProgressLabel(const QString& text) override;
    void setProgressVisible(bool) override {}
    void setProgressContent(Content) override {}
    void setProgressRange(int maximum) override { m_maximum = maximum; }
    void setProgressValue(int value) override;
    void setCancelEnabled(bool) override {}
    void processEvents() override;

  private:
    FleetListener& m_listener;
    const std::atomic<bool>& m_stop;
    const InventoryDevice* m_device = nullptr;
    QStringList m_messages;
    QString m_label;
    int m_maximum = 0;
};

class FleetRun {
  public:
    // Runs on the bus's thread for one device; the outcome's time and
    // messages are filled in by the run.
    using Action = std::function<DeviceOutcome(Bench&, FleetOperator&, const InventoryDevice&)>;
    // The link a bus's bench talks to its devices over, made before the bus
    // starts, with the bus's operator (tests put devices of their own process
    // there); none: the bench's register link.
    using LinkFactory = std::function<std::unique_ptr<DeviceLink>(const QString& bus, Operator& op)>;

    FleetRun(std::vector<InventoryDevice> devices, Action action, FleetListener& listener);
    // Lets every bus finish its device in progress, then ends.
    ~FleetRun();
    FleetRun(const FleetRun&) = delete;
    FleetRun& operator=(const FleetRun&) = delete;

    // The buses in the order the inventory first names them.
    const QStringList& buses() const { return m_buses; }

    // Before start: each bus's bench talks over a link of the factory's.
    void setLinkFactory(LinkFactory factory) { m_linkFactory = std::move(factory); }

    // Hands every device to its bus and returns at once.
    void start();
    // Waits up to ms for the run to end; true once every device has its outcome.
    bool waitFor(int ms);
    // No device starts from now on; tasks in progress see the cancel flag.
    void stop() { m_stop = true; }
    bool stopped() const { return m_stop; }
    // The outcomes in inventory order, once waitFor returned true.
    std::vector<DeviceOutcome> outcomes();

  private:
    struct Bus {
        std::unique_ptr<FleetOperator> op;
        std::unique_ptr<DeviceLink> link;  // outlives the bench
        std::unique_ptr<BenchThread> bench;
    };

    std::vector<InventoryDevice> m_devices;
    Action m_action;
    LinkFactory m_linkFactory;
    FleetListener& m_listener;
    std::atomic<bool> m_stop{false};
    QStringList m_buses;
    std::vector<Bus> m_benches;
    std::vector<std::future<DeviceOutcome>> m_futures;
};

}  // namespace pravik
