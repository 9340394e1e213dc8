// The firmware-update switches of the command line.
#pragma once

#include "model/device_catalogue.h"
#include "model/update_mode.h"

#include <QStringList>

namespace pravik {

// The update start mode and the kind it fixes: mode 0 is a normal start,
// 255 allows an update of any kind, and 1..22 is the update of kind mode - 1,
// which that kind is then fixed to.
struct UpdateSwitch {
    int mode = 0;
    DeviceKind kind = 0;
};

// Reads the switch from the program's arguments (without the program name).
// Only the first argument counts, compared as a whole word with its ASCII
// letters lower-cased: "/fu", "aktualizuj" or "update", optionally followed by
// a kind 1..21 written without leading zeros. Anything else is a normal start.
UpdateSwitch ParseUpdateSwitch(const QStringList& arguments);

// The file to open at start (the desktop passes a register file this way):
// the first argument when it is no update switch and no option (a leading
// '-') and names a register file (".dlc") or a file that exists; empty
// otherwise, so other words start the program as before. Only the first
// argument counts here as well.
QString FileArgument(const QStringList& arguments);

// The traffic trace asked for with "--trace FILE" or "--trace=FILE", an
// option beyond the switches above: it may stand anywhere, and the first
// argument keeps its meaning whatever follows it ("update7 --trace t.txt"
// is still the update of kind 7). A "--trace" that is the first argument
// makes, like any other word there, a normal start.
struct TraceOption {
    QString file;   // empty when no trace was asked for
    QString error;  // why the option cannot be used; empty when it can
};
TraceOption ParseTraceOption(const QStringList& arguments);

}  // namespace pravik
