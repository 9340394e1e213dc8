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

}  // namespace pravik
