// A fleet run in the test's own process: each bus's bench talks to a device
// there (FakeDevice) through the run's link factory, and does to it what
// pravikctl fleet does.
#include "cli/fleet_command.h"
#include "cli/fleet_report.h"

#include "fleet/fleet_run.h"
#include "tests/support/fake_device.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace pravik;
using namespace pravik::testing;

namespace {

// Each callback ignores its arguments, so progress reports go nowhere and the test judges the run
// only by its outcomes and the document built from them.
class QuietListener : public FleetListener {
  public:
    void deviceStarted(const InventoryDevice&) override {}
    void deviceProgress(const InventoryDevice&, const QString&, int) override {}
    void deviceEnded(const InventoryDevice&, const DeviceOutcome&) override {}
};

// Every device gets 9600 bit/s, address 1 and kind 19, so the two rows differ only by line, name
// and port, and kind 19 matches the profile the link factory gives each FakeDevice.
InventoryDevice Device(int line, const char* name, const char* port)
{
    InventoryDevice d;
    d.line = line;
    d.name = QString::fromLatin1(name);
    d.port = QString::fromLatin1(port);
    d.speed = 9600;
    d.address = 1;
    d.kind = DeviceKind(19);
    return d;
}

TEST(FleetRunInProcess, ADeviceThatDoesNotAnswerFailsItsRowWithNoResponseAndTheOtherIsBackedUp)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());

    const std::vector<InventoryDevice> devices{Device(2, "boiler", "COM1"), Device(3, "tank", "COM2")};
    cli::FleetOptions options;
    options.action = QStringLiteral("read");
    QuietListener listener;
    // The port lambda drops the first three characters and reads the rest as a number: "COM2"
    // gives 2.
    FleetRun run(
        devices,
        cli::FleetAction(options, [](const QString& port) { return std::optional(port.mid(3).toInt()); }),
        listener);
    // COM2's device listens at another address: the inventory's gets no answer.
    run.setLinkFactory([](const QString& bus, Operator& op) {
        // Each bus gets its own FakeDevice, built on the Operator the run hands the factory.
        auto device = std::make_unique<FakeDevice>(op, FakeDevice::defaultProfile(19));
        device->address = bus == QLatin1String("COM2") ? 9 : 1;
        return device;
    });
    run.start();
    // The body is empty: waitFor is polled in steps of 100 until it returns true.
    while (!run.waitFor(100)) {
    }
    const std::vector<DeviceOutcome> outcomes = run.outcomes();
    ASSERT_EQ(outcomes.size(), 2u);

    // Rows are expected in inventory order: row 0 is boiler on COM1 and row 1 is tank on COM2.
    const QJsonArray rows = cli::FleetDocument(QStringLiteral("plant.csv"), options.action, cli::ExitFailed,
                                               devices, outcomes, false)
                                .value(QStringLiteral("devices"))
                                .toArray();
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject done = rows[0].toObject();
    EXPECT_EQ(done.value(QStringLiteral("result")).toString(), QStringLiteral("done"));
    EXPECT_EQ(done.value(QStringLiteral("message")).toString(), QStringLiteral("backed up"));
    EXPECT_EQ(done.value(QStringLiteral("kind")).toInt(), 19);
    // The backup path lies under the temporary folder because XDG_DATA_HOME was pointed there
    // before the run started.
    EXPECT_TRUE(done.value(QStringLiteral("backup")).toString().startsWith(data.path()));
    EXPECT_FALSE(done.contains(QStringLiteral("errorId")));

    const QJsonObject failed = rows[1].toObject();
    EXPECT_EQ(failed.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
    EXPECT_EQ(failed.value(QStringLiteral("errorId")).toString(), QStringLiteral("noResponse"));
    EXPECT_FALSE(failed.value(QStringLiteral("message")).toString().isEmpty());
    EXPECT_FALSE(failed.contains(QStringLiteral("backup")));
    qunsetenv("XDG_DATA_HOME");
}

}  // namespace
