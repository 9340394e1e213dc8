// The holding registers of the virtual device.
//
// Which registers exist is one table of ranges, each with its access and the
// condition under which a device has it (kind, channel count, firmware). A
// register outside the table, or whose condition fails, does not exist: the
// slave answers exception 2 for it, as a real device does.
#pragma once

#include "sim/device_profile.h"

#include <array>
#include <cstdint>

namespace sim {

enum class Access : std::uint8_t { Absent, ReadOnly, ReadWrite };

class RegisterStore {
  public:
    explicit RegisterStore(const DeviceProfile& profile);

    Access access(std::uint16_t reg) const { return m_access[reg]; }
    std::uint16_t value(std::uint16_t reg) const { return m_value[reg]; }
    void setValue(std::uint16_t reg, std::uint16_t value) { m_value[reg] = value; }
    // A value written by the master: the device language written at 20 also
    // shows at 0xFFF7, where newer firmware lets it be read.
    void write(std::uint16_t reg, std::uint16_t value)
    {
        m_value[reg] = value;
        if (reg == Language)
            m_value[LanguageRead] = value;
    }

    // The device restarted into other firmware (after a firmware update):
    // its version registers and the set of registers it has follow the
    // profile's version; every other value stays.
    void restartWith(const DeviceProfile& profile);

    // Register writes are refused while the write permission register is 0.
    bool writesLocked() const { return m_value[WritePermission] == 0; }

    // The exception a real device answers for an access to start ..
    // start+count-1: 2 for a register it does not have (or a write to a
    // read-only one), 8 for a write while writes are locked (the service
    // registers stay writable); 0 when the access is allowed.
    std::uint8_t accessFault(std::uint16_t start, int count, bool write) const;

    static constexpr std::uint16_t Language = 0x14;
    static constexpr std::uint16_t LanguageRead = 0xFFF7;
    static constexpr std::uint16_t WritePermission = 0x23;
    static constexpr std::uint16_t ServiceCommand = 0xFFFD;
    static constexpr std::uint16_t ServiceStatus = 0xFFFF;

  private:
    void mapRegisters(const DeviceProfile& profile);
    void fillDefaults(const DeviceProfile& profile);

    std::array<Access, 65536> m_access{};
    std::array<std::uint16_t, 65536> m_value{};
};

}  // namespace sim
