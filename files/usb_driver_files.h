// The firmware files of the USB-host controller of the loggers, and the
// rules around them: which files the program folder holds (scanned once at
// start-up), what the label `WersjaUsbDrv` shows, when the group
// `UsbUpdateBox` is offered, and the fixed file names on a flash disk.
//
// The controller comes in two generations. Files for the first are named
// ftrfb_main_MM_mm.ftd or ftrfb_main_K_M_mm.ftd with K 0 or 1, files for the
// second ftrfb_main_2_M_mm.ftd; the version parts are hexadecimal.
#pragma once

#include "model/device_catalogue.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pravik {

// The newest controller firmware file of one generation.
struct USBDRVINFO {
    std::uint8_t generation = 0;  // 1 or 2 once a file of the generation was seen, else 0
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    QString path;  // empty when no file with a version above 0.0 was found
};

struct UsbDriverFiles {
    USBDRVINFO firstGeneration;
    USBDRVINFO secondGeneration;
    // The record for a device of this controller generation: the first
    // generation's for 1, the second's for anything else (2, or not known).
    const USBDRVINFO& forDevice(int generation) const
    {
        return generation == 1 ? firstGeneration : secondGeneration;
    }
};

// What a controller firmware file name says: its generation and version.
struct UsbDriverFileName {
    int generation = 0;  // 1 or 2
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
};
// Reads a name of the form ftrfb_main_*.ftd; nothing for a name that does
// not follow the rules (no digit after "ftrfb_main_", a generation of 3 or
// more, a version part that is not hexadecimal).
std::optional<UsbDriverFileName> ParseUsbDriverFileName(const QString& fileName);

// Lists ftrfb_main_*.ftd in the folder and keeps the newest file of each
// generation; of files with the same version the first in name order stays.
UsbDriverFiles ScanUsbDriverFiles(const QString& folder);
// The same over several folders, in order: a newer file wins, and of files
// with the same version the one found first stays.
UsbDriverFiles ScanUsbDriverFiles(const QStringList& folders);

// Where the program looks for controller firmware: its own folder, then the
// data folder of an installed program (share/pravik beside its bin folder).
QStringList UsbDriverFolders(const QString& programFolder);

// The controller version the device reports in register 0xFFF8: generation
// = bits 12-15 plus 1, major = bits 8-11, minor = bits 0-7. A word of 0
// means no controller, or not known: generation 0.
struct UsbControllerVersion {
    int generation = 0;
    int major = 0;
    int minor = 0;
};
UsbControllerVersion UsbControllerVersionOf(std::uint16_t word);

// `WersjaUsbDrv`: the newest file for the device's generation (1 or 2; any
// other value has none) as "VNC1L  v1.3.05", or the translated " not exist".
QString UsbDriverFileText(const UsbDriverFiles& files, int deviceGeneration);

// Names on the flash disk: the controller firmware for a device of this
// generation ("ftrfb.ftd" for 1, "FTRFBV2.FTD" otherwise), and the
// configuration file of a kind ("CFG_Q00.dlc" to "CFG_Q21.dlc").
QString ControllerFileName(int generation);
QString ConfigurationFileName(DeviceKind kind);

// Visibility of `UsbUpdateBox` at the moments that decide it; nothing means
// the group stays as it is. mode is the firmware-update start mode.
// - start-up in an update mode: shown for a logger kind fixed by the mode.
std::optional<bool> UsbUpdateBoxAtStartup(int mode, DeviceKind updateKind);
// - a kind is applied: hidden in normal operation, shown for a logger kind.
std::optional<bool> UsbUpdateBoxOnKindApplied(int mode, DeviceKind kind);
// - a kind is chosen in the device list (after it is applied): hidden in
//   modes 0 and 255.
std::optional<bool> UsbUpdateBoxOnKindChosen(int mode);
// - identification has read the controller version word (0 changes
//   nothing): for a logger shown when the newest file for the device's
//   generation is newer than its controller, or in mode 255 always, hidden
//   otherwise; for other kinds hidden in normal operation.
std::optional<bool> UsbUpdateBoxOnControllerRead(int mode, DeviceKind kind, const UsbDriverFiles& files,
                                                 std::uint16_t controllerWord);

}  // namespace pravik
