// The service command and status registers of the virtual device: the
// memory erase handshake and the restart into the bootloader.
//
// Both commands are two writes of three words at 0xFFFD: first the key
// (0x4D36, then 0x6A6A for the erase or 0x9696 for the bootloader, then
// 0x8000), then the serial number words and the command (0x4000 erase,
// 0x0200 bootloader). After an erase command the status register 0xFFFF
// reads 1 when the device stands in its "Device information" menu and
// accepts the erase, 0 otherwise. Each write of 0x4000 to the status register
// then moves the erase on; the status reads 0x80 plus the percent done, up to
// 0xE4 when the memory is empty.
#pragma once

#include "sim/device_profile.h"
#include "sim/register_store.h"

#include <cstdint>
#include <functional>

namespace sim {

struct EraseOptions {
    bool inMenu = false;  // the device stands in its "Device information" menu
    int step = 10;        // percent per status poll
    int notReadyAt = -1;  // from this percent on the status loses bit 7 (-1 never)
    int stallAt = -1;     // the erase stops advancing at this percent (-1 never)
};

class ServiceRegisters {
  public:
    ServiceRegisters(RegisterStore& registers, const DeviceProfile& profile, EraseOptions options,
                     std::function<void()> enterBootloader);

    // Called after words were stored at start .. start+count-1.
    void written(std::uint16_t start, int count);

    // What the device did last, for its log: "erase armed", "erase refused",
    // "erase done", "bootloader entry"; empty when nothing happened.
    const char* lastEvent() const { return m_event; }

  private:
    void commandWritten();
    void statusWritten(std::uint16_t value);
    void setStatus(std::uint16_t value) { m_registers.setValue(RegisterStore::ServiceStatus, value); }

    RegisterStore& m_registers;
    const DeviceProfile& m_profile;
    EraseOptions m_options;
    std::function<void()> m_enterBootloader;
    std::uint16_t m_keyGiven = 0;  // second key word of the last key write, 0 when none
    bool m_eraseArmed = false;
    int m_percent = -1;  // -1 before the first poll of an erase
    const char* m_event = "";
};

}  // namespace sim
