/*
 * Runs the service handshake over the register store. written() acts only on a three-word write at
 * 0xFFFD or a one-word write at the status register. A command write either records a key or, with
 * the serial and a command, arms an erase or calls the bootloader hook. Status writes then step an
 * armed erase. The given key, the armed flag and the percent carry over between writes, the status
 * register always takes the result, and m_event names it for the log.
 */
#include "sim/service_registers.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint16_t Key1 = 0x4D36;
constexpr std::uint16_t EraseKey = 0x6A6A;
constexpr std::uint16_t BootloaderKey = 0x9696;
constexpr std::uint16_t KeyMark = 0x8000;
constexpr std::uint16_t EraseCommandRequests = 0x4000;
constexpr std::uint16_t BootloaderCommand = 0x0200;
// Bit 7 of the status, set while the erase runs; at 100 % it reads 0x80 + 100 = 0xE4.
constexpr std::uint16_t Erasing = 0x80;

}  // namespace

ServiceRegisters::ServiceRegisters(RegisterStore& registers, const DeviceProfile& profile,
                                   EraseOptions options, std::function<void()> enterBootloader)
    : m_registers(registers), m_profile(profile), m_options(options),
      m_enterBootloader(std::move(enterBootloader))
{
}

void ServiceRegisters::written(std::uint16_t start, int count)
{
    // Cleared first so lastEvent() names only what this write did; writes of any other shape
    // change nothing else.
    m_event = "";
    if (start == RegisterStore::ServiceCommand && count == 3)
        commandWritten();
    else if (start == RegisterStore::ServiceStatus && count == 1)
        statusWritten(m_registers.value(RegisterStore::ServiceStatus));
}

void ServiceRegisters::commandWritten()
{
    const std::uint16_t a = m_registers.value(0xFFFD), b = m_registers.value(0xFFFE),
                        c = m_registers.value(0xFFFF);
    // A key write only records the second word; it leaves an armed erase as it was.
    if (a == Key1 && (b == EraseKey || b == BootloaderKey) && c == KeyMark) {
        m_keyGiven = b;
        setStatus(0);
        return;
    }
    const bool serialMatches = a == m_profile.serial1 && b == m_profile.serial2;
    // Any non-key command uses up the key and disarms a running erase, so each command needs a
    // fresh key write; a wrong serial or command ends with status 0 and no event.
    const std::uint16_t key = m_keyGiven;
    m_keyGiven = 0;
    m_eraseArmed = false;
    setStatus(0);
    if (key == EraseKey && serialMatches && c == EraseCommandRequests) {
        // Accepted only while the operator holds the device in its menu.
        m_eraseArmed = m_options.inMenu;
        // -1 makes the first poll report 0 % instead of advancing.
        m_percent = -1;
        setStatus(m_eraseArmed ? 1 : 0);
        m_event = m_eraseArmed ? "erase armed" : "erase refused";
    } else if (key == BootloaderKey && serialMatches && c == BootloaderCommand) {
        m_event = "bootloader entry";
        if (m_enterBootloader)
            m_enterBootloader();  // takes effect after this answer has been queued
    }
}

void ServiceRegisters::statusWritten(std::uint16_t value)
{
    if (!m_eraseArmed || value != EraseCommandRequests) {
        setStatus(0);
        return;
    }
    // Checked on the percent before this poll: with stallAt 30 and step 10 the polls give 0, 10,
    // 20, 30, 30, and so on.
    const bool stalled = m_options.stallAt >= 0 && m_percent >= m_options.stallAt;
    if (m_percent < 0)
        m_percent = 0;
    else if (!stalled)
        m_percent = std::min(100, m_percent + std::max(1, m_options.step));
    // With notReadyAt 20 and step 10 the polls read 0x80, 0x8A, then 0x14, and the erase is
    // disarmed.
    if (m_options.notReadyAt >= 0 && m_percent >= m_options.notReadyAt) {
        m_eraseArmed = false;
        setStatus(std::uint16_t(m_percent & 0x7F));
        m_event = "erase broken off";
        return;
    }
    setStatus(std::uint16_t(Erasing + m_percent));
    // Later polls read 0 because the erase is no longer armed.
    if (m_percent == 100) {
        m_eraseArmed = false;
        m_registers.setValue(0x38, 0);  // memory used
        m_event = "erase done";
    }
}

}  // namespace sim
