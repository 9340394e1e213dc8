// What a fleet run shows: the progress of each bus while it runs, the table
// at the end and the JSON document of the run
// (docs/pravikctl-json.schema.json).
#pragma once

#include "fleet/fleet_run.h"
#include "fleet/inventory.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <vector>

namespace pravik::cli {

// "1 device", "3 devices".
QString Count(int n, const char* one, const char* many);

// Live progress on standard error: on a terminal one line per bus, redrawn
// in place, with each device's outcome written above them as it ends;
// otherwise one line per device as it ends.
class FleetProgress : public FleetListener {
  public:
    FleetProgress(const std::vector<InventoryDevice>& devices, bool terminal) : m_terminal(terminal)
    {
        for (const InventoryDevice& d : devices) {
            if (!m_buses.count(d.port))
                m_order << d.port;
            ++m_buses[d.port].count;
        }
    }

    void deviceStarted(const InventoryDevice& d) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        Bus& bus = m_buses[d.port];
        bus.device = d.name;
        bus.label.clear();
        bus.percent = -1;
    }
    void deviceProgress(const InventoryDevice& d, const QString& label, int percent) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        Bus& bus = m_buses[d.port];
        bus.label = label;
        bus.percent = percent;
    }
    void deviceEnded(const InventoryDevice& d, const DeviceOutcome& outcome) override;

    // Draws the bus lines again (terminal only); last: only what ended since,
    // the bus lines cleared.
    void draw(bool last = false);

  private:
    struct Bus {
        int count = 0;
        int ended = 0;
        QString device;
        QString label;
        int percent = -1;
    };
    bool m_terminal;
    std::mutex m_mutex;
    std::map<QString, Bus> m_buses;
    QStringList m_order;
    QString m_pending;
    int m_drawn = 0;
};

// The table: device, port, action, result, time and message, one row per
// device in inventory order, then the count of each result.
QString FleetTable(const std::vector<InventoryDevice>& devices, const std::vector<DeviceOutcome>& outcomes,
                   const QString& action);

// One cell of the CSV report, always quoted: control characters escaped,
// and an apostrophe before a first character that would make a spreadsheet
// take the cell for a formula (=, +, -, @, a tab or a carriage return).
QString ReportCell(const QString& text);

// The CSV report: a header row, then one row per device in inventory order.
QString FleetCsv(const std::vector<InventoryDevice>& devices, const std::vector<DeviceOutcome>& outcomes,
                 const QString& action);

// What --report FILE holds: the document when FILE ends in .json, the CSV
// report when it ends in .csv, else the table.
QByteArray FleetReportBytes(const QString& path, const QJsonObject& document, const QString& table,
                            const std::vector<InventoryDevice>& devices,
                            const std::vector<DeviceOutcome>& outcomes, const QString& action);

// The document of the run; outcomes in the devices' order.
QJsonObject FleetDocument(const QString& inventory, const QString& action, int exitCode,
                          const std::vector<InventoryDevice>& devices,
                          const std::vector<DeviceOutcome>& outcomes, bool stopped);

}  // namespace pravik::cli
