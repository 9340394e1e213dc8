// The serial-port list: "COM" followed by the number of every port present,
// or the single item "[none]", with one item selected. The port selector of
// the main window shows it; these functions hold its rules so they can be
// used and tested without a widget.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pravik {

struct PortList {
    std::vector<std::string> items;    // "COM1", "COM3", ... or "[none]"
    std::vector<std::string> devices;  // the device each item resolves to, for showing beside it
    int selected = -1;                 // index into items
};

// Whether port n is there to be listed.
enum class PortPresence { Absent, Present };
using PortProbe = std::function<PortPresence(int n)>;

// Tries to open the device of COMn: present when the open succeeds or fails
// for any reason but a missing device (a port held by another program, or
// one the user may not open, is still listed). A network port entry of the
// ports folder is present without being tried.
PortPresence ProbePort(int n);

// Rebuilds the list from ports 1 to 64 and selects the first item.
void FillPortList(PortList& list, const PortProbe& probe = ProbePort);
// Selects "COM<n>" and returns true when it is listed; otherwise false and
// the selection stays.
bool SelectPort(PortList& list, int n);
// The number of the selected item: its text with every "COM" removed
// (ignoring case) as an integer, or -1 when that is not one (as for "[none]").
int SelectedPort(const PortList& list);

}  // namespace pravik
