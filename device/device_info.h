// Texts and figures of the device page, computed from what an identification
// read. Everything here is a pure function of register values: the page
// shows the results, and texts that are message identifiers (units, the
// recording state) are translated by the page when it shows them, so a
// language switch can render them again from the stored values.
#pragma once

#include "model/firmware_features.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pravik {

// "%X.%02X  ( b.%u )" for the firmware the image store offers; the build is
// shown by its low 16 bits.
std::string OfferedVersionText(unsigned major, unsigned minor, std::uint32_t build);

// ", USB vG.M.mm" for a USB controller version word; empty for 0 (no
// controller or not known).
std::string UsbVersionText(std::uint16_t usbVersion);

// "2.38": a firmware version word as the device page and the scan show it.
std::string VersionNumberText(std::uint16_t versionWord);

// The device's firmware version with the USB text inside the brackets:
// "2.38  ( b.1, USB v2.2.0A )".
std::string DeviceVersionText(std::uint16_t versionWord, std::uint16_t build, const std::string& usbText);

// "%04X P %03X" of the two serial number words (registers 42 and 43): the
// one form of a serial number wherever the program or pravikctl shows or
// names one (device page, scan, inventories, reports, backup folders).
std::string SerialNumberText(std::uint16_t serial1, std::uint16_t serial2);

struct SerialNumber {
    std::uint16_t serial1 = 0;  // register 42
    std::uint16_t serial2 = 0;  // register 43
    friend auto operator<=>(const SerialNumber&, const SerialNumber&) = default;
};

// A serial number in any form a person may type: the device page's
// "1234 P 5603" (also "1234 P 003" or "1234P5603"), "1234-5603", "1234 5603"
// or "12345603", in either letter case, blanks around it ignored. The first
// word takes four hexadecimal digits; the second one to four after a
// separator, three or four without one. None for anything else.
std::optional<SerialNumber> ParseSerialNumber(std::string_view text);

// How long the free memory lasts: a number and the message identifier of
// its unit. Both are empty for 0 seconds.
struct RemainingTime {
    std::string number;
    std::string unit;
};
RemainingTime FormatRemainingTime(std::uint32_t seconds);

// 0 no channel recorded, 1 recording stops when the memory is full, 2 cyclic.
enum RecordingState : int { RecordingDisabled = 0, RecordingStopsWhenFull = 1, RecordingCyclic = 2 };
// Message identifier of a recording state; anything but 0 and 1 is cyclic.
const char* RecordingStateText(int state);

// What the identification's memory registers mean for the page.
struct MemoryFigures {
    bool gaugeVisible = false;  // Zajete: only for devices with a memory
    int gaugePosition = 0;      // percent used, 0 to 100
    int recordingState = RecordingDisabled;
    bool recordingStateVisible = false;  // BrakPamieci: memory full or nothing recorded
    std::uint32_t remainingSeconds = 0;
};
// size: register 45 (kB); activeMask: register 48; recordingMode: register 51;
// used: register 56; remainingHigh/Low: registers 57 and 58.
MemoryFigures ComputeMemoryFigures(std::uint16_t size, std::uint16_t activeMask, std::uint16_t recordingMode,
                                   std::uint16_t used, std::uint16_t remainingHigh,
                                   std::uint16_t remainingLow);

// Whether the firmware update is offered: the offered image is newer than the
// device's firmware and the device's serial number lies in the image's serial
// window. The window bounds are the 32-bit values as stored in the image's
// program information (second serial word in the low half), so their halves
// are exchanged before the comparison.
struct OfferedFirmware {
    unsigned major = 0;
    unsigned minor = 0;
    std::uint32_t build = 0;
    std::uint32_t serialLow = 0;
    std::uint32_t serialHigh = 0;
};
bool ShouldOfferUpdate(const OfferedFirmware& offered, FirmwareVersion device, std::uint16_t serial1,
                       std::uint16_t serial2);

}  // namespace pravik
