// The inventory of a plant: a CSV file with one row per device, written by
// hand or by "pravikctl scan --inventory-out", that fleet runs work from.
//
// The first row names the columns, in any order: name, port, speed and
// address must be there; kind, serial and file may be left out or left
// empty. A port is a plain text handed to the link as it is (COMn, or a
// network port's URL); a file is relative to the inventory's folder.
// Everything is checked before any device is contacted: every problem is
// reported with its line number, and one problem refuses the whole file.
#pragma once

#include "model/device_catalogue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pravik {

struct InventoryDevice {
    int line = 0;  // where the row stands in the file, from 1
    QString name;
    QString port;
    int speed = 9600;
    int address = 1;                 // 0 = whatever device is connected (alone on its port)
    std::optional<DeviceKind> kind;  // none: any kind
    QString serial;                  // as the device page shows it, "1234 P 5601"; empty: any
    QString file;                    // absolute path; empty: none
};

struct InventoryProblem {
    int line = 0;
    QString text;
};

struct Inventory {
    std::vector<InventoryDevice> devices;
    std::vector<InventoryProblem> problems;  // in line order; none when the file is good
};

// The columns, in the order scan writes them.
inline constexpr const char* InventoryColumns[] = {"name", "port",   "speed", "address",
                                                   "kind", "serial", "file"};

// Reads and checks the inventory at path.
Inventory ReadInventory(const QString& path);
// The same for text read already; folder is where relative files are.
Inventory ParseInventory(const QByteArray& text, const QString& folder);

// A serial number in any form a person may type ("1234 p 5601",
// "1234-5601", "12345601") as the device page shows it ("1234 P 5601");
// empty when the text is not one.
QString NormalSerial(const QString& text);

// One CSV field, quoted when it needs to be.
QString CsvField(const QString& text);

}  // namespace pravik
