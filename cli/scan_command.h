// pravikctl scan: finds the devices on one or more buses (device/bus_scan.h),
// the ports in parallel, one thread per port.
#pragma once

#include "device/bus_scan.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace pravik::cli {

// "1-199", "1,5,10-20": addresses 1 to 199, in order, each once. A usage
// error for anything else.
std::vector<int> ParseAddresses(const QString& text);
// "9600", "9600,57600" or "all" (every line speed the program offers).
std::vector<int> ParseSpeeds(const QString& text);
// "COM7", "COM7,COM8", "tcp://host:4001,COM8": each port once, a COMn as
// "COMn", a URL as written.
QStringList ParsePorts(const QString& text);

// Runs the scan and prints each device as it is found, then a summary; the
// exit status: 0 when a device was found, 1 when none. Ctrl+C stops it at
// once with what was found so far.
// With json the lines of the devices go to standard error and the summary is
// one JSON document on standard output.
// With inventoryOut the devices found are also written there as an inventory
// (fleet/inventory.h) with one row each, named after port and address; a
// device found at address 255 (alone on its bus) gets address 0. A file that
// cannot be written fails the scan.
// The ports are named as ParsePorts gives them.
int RunScan(const QStringList& ports, const ScanSettings& settings, bool json = false,
            const QString& inventoryOut = QString());

}  // namespace pravik::cli
