// pravikctl fleet INVENTORY ACTION: one action over every device of an
// inventory (fleet/inventory.h), the buses side by side, the devices of a
// bus in turn.
//
//   read    identify and back up every device
//   check   compare each device with its file; a device that differs has drifted
//   write   write each device's file, with backup and verify after the write
//   update  update each device's firmware (in a pravikctl update of its own
//           per device, since the firmware loader serves one port a process)
//
// A device whose kind or serial number is not the inventory's is refused for
// write and update and reported. Live progress per bus goes to standard
// error on a terminal, a line per device otherwise; at the end a table
// (or with json one document) on standard output, and with a report file the
// same there. Exit status 0 when every device is done, 1 when one failed,
// differs, was refused or skipped, or the question was not answered yes, 2
// for a bad inventory (every problem reported with its line, before any
// device is contacted).
#pragma once

#include "cli/command_line.h"

#include "fleet/fleet_run.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pravik::cli {

struct FleetOptions {
    QString inventory;
    QString action;  // read, check, write or update
    bool yes = false;
    bool json = false;
    QString report;  // a file for the report too: JSON when it ends in .json, else the table
    bool backup = true;
    bool verify = true;
    bool slow = false;
};

// Whether action is one of the four.
bool IsFleetAction(const QString& action);

// The files a run reads: the inventory and the file of each device it
// names (as far as the inventory can be read; its problems are reported by
// the run).
std::vector<NamedFile> FleetInputs(const QString& inventory);

// The port number a device's port is opened as; none when it has none.
using FleetPortNumber = std::function<std::optional<int>(const QString& port)>;
// What the run does to each device: the bench's action (bench/device_safety.h)
// with the options' choices and pravikctl's words, the update in a pravikctl
// of its own.
FleetRun::Action FleetAction(const FleetOptions& options, FleetPortNumber portNumber);

int RunFleet(const FleetOptions& options);

}  // namespace pravik::cli
