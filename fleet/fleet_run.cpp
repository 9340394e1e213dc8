/*
 * Runs one action over many inventory devices, with one bus per distinct port. Each bus has its
 * own FleetOperator, which turns the core's dialogs into collected messages and progress calls to
 * the listener, and a BenchThread that runs the tasks given to it. start queues one task per
 * device on its port's bench and keeps each future; waitFor and outcomes read those futures. A
 * stop flag shared with every operator makes queued tasks skip once the run is destroyed.
 */
#include "fleet/fleet_run.h"

#include <chrono>

namespace pravik {

namespace {

QString FirstLine(const QString& message)
{
    QString text = message;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Line ends are folded first so the split finds the break; "  Timeout\r\nretry" gives
    // "Timeout".
    return text.trimmed().section(QLatin1Char('\n'), 0, 0);
}

}  // namespace

void FleetOperator::beginDevice(const InventoryDevice* device)
{
    // Clears per-device state between devices that share the operator; beginDevice(nullptr) after
    // a task also stops progress reports.
    m_device = device;
    m_messages.clear();
    m_label.clear();
    setCancelRequested(false);
    clearFailure();
}

QStringList FleetOperator::takeMessages()
{
    QStringList messages;
    messages.swap(m_messages);
    return messages;
}

void FleetOperator::showError(const QString& text)
{
    QString message = text;
    message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_messages << message.trimmed();
}

Operator::Answer FleetOperator::ask(const QString& text, Buttons buttons, Icon, Answer)
{
    QString message = text;
    message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    message = message.trimmed();
    // Only a plain Ok box is acknowledged. A question with a choice gets No for Yes/No and Cancel
    // otherwise, and is logged with " -> no".
    if (buttons == Buttons::Ok) {
        m_messages << message;
        return Answer::Ok;
    }
    m_messages << message + QStringLiteral(" -> no");
    return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
}

void FleetOperator::setProgressLabel(const QString& text)
{
    m_label = text;
    // Line ends become spaces so the label stays on one line.
    m_label.replace(QLatin1String("\r\n"), QLatin1String(" "));
    if (m_device)
        m_listener.deviceProgress(*m_device, m_label, -1);
}

void FleetOperator::setProgressValue(int value)
{
    if (m_device)
        m_listener.deviceProgress(*m_device, m_label, m_maximum > 0 ? value * 100 / m_maximum : -1);
}

void FleetOperator::processEvents()
{
    // The stop flag is polled here, so a running action sees the cancel request at its next
    // event-processing call.
    if (m_stop)
        setCancelRequested(true);
}

FleetRun::FleetRun(std::vector<InventoryDevice> devices, Action action, FleetListener& listener)
    : m_devices(std::move(devices)), m_action(std::move(action)), m_listener(listener)
{
    // Ports in first-seen order without duplicates; a port's index here is its bus's index in
    // m_benches.
    for (const InventoryDevice& d : m_devices)
        if (!m_buses.contains(d.port))
            m_buses << d.port;
}

FleetRun::~FleetRun()
{
    // The flag is set before the benches go, so tasks still queued skip instead of running.
    m_stop = true;
    // The bench threads end after the tasks handed to them, which now skip.
    m_benches.clear();
}

void FleetRun::start()
{
    for (int b = 0; b < m_buses.size(); ++b) {
        Bus bus;
        bus.op = std::make_unique<FleetOperator>(m_listener, m_stop);
        if (m_linkFactory)
            bus.link = m_linkFactory(m_buses[b], *bus.op);
        bus.bench = std::make_unique<BenchThread>(*bus.op, nullptr, QString(), bus.link.get());
        m_benches.push_back(std::move(bus));
    }
    for (const InventoryDevice& device : m_devices) {
        // Every device port was added in the constructor, so indexOf finds it.
        Bus& bus = m_benches[std::size_t(m_buses.indexOf(device.port))];
        FleetOperator* op = bus.op.get();
        // The task holds device by reference into m_devices, so that vector must not change while
        // tasks run.
        m_futures.push_back(bus.bench->run([this, op, &device](Bench& bench) {
            if (m_stop) {
                DeviceOutcome skipped;
                skipped.message = QStringLiteral("not started: the run was stopped");
                m_listener.deviceEnded(device, skipped);
                return skipped;
            }
            m_listener.deviceStarted(device);
            op->beginDevice(&device);
            const auto t0 = std::chrono::steady_clock::now();
            DeviceOutcome outcome;
            try {
                // An exception from the action becomes a Failed outcome carrying its text, so the
                // future holds an outcome rather than the exception.
                outcome = m_action(bench, *op, device);
            } catch (const std::exception& e) {
                outcome.result = DeviceOutcome::Result::Failed;
                outcome.message = QString::fromLocal8Bit(e.what());
            }
            outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // The operator's messages come first, then the action's own.
            outcome.messages = op->takeMessages() + outcome.messages;
            // A failure takes the error the core reported last, the one that
            // ended the device's task; its table line is that error's first.
            if (outcome.result == DeviceOutcome::Result::Failed && !outcome.error)
                outcome.error = op->lastFailure();
            // The table line is the action's message if it gave one, else the first line of the
            // error, else, when not Done, the first line of the first collected message.
            if (outcome.message.isEmpty() && outcome.error)
                outcome.message = FirstLine(outcome.error->message());
            if (outcome.message.isEmpty() && outcome.result != DeviceOutcome::Result::Done &&
                !outcome.messages.isEmpty())
                outcome.message = outcome.messages.first().section(QLatin1Char('\n'), 0, 0);
            op->beginDevice(nullptr);
            m_listener.deviceEnded(device, outcome);
            return outcome;
        }));
    }
}

bool FleetRun::waitFor(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // All futures share one deadline, so the whole wait is at most ms, not ms per device.
    for (std::future<DeviceOutcome>& f : m_futures)
        if (f.wait_until(until) != std::future_status::ready)
            return false;
    return true;
}

std::vector<DeviceOutcome> FleetRun::outcomes()
{
    std::vector<DeviceOutcome> list;
    for (std::future<DeviceOutcome>& f : m_futures)
        list.push_back(f.get());
    return list;
}

}  // namespace pravik
