// A device in the test's own process, behind the DeviceLink interface, for
// tests of the device operations without a serial line.
//
// It is the virtual device's register side: the same register table per
// kind and firmware, the same default values, the same write lock and erase
// and bootloader handshakes as pravik-sim, answering its own address and 255.
// Every request it hears is logged in pravik-sim's request-log format, so a
// test reads what "went on the wire" the same way against either.
#pragma once

#include "device/device_link.h"
#include "device/operator.h"
#include "sim/device_profile.h"
#include "sim/register_store.h"
#include "sim/service_registers.h"

#include <QMap>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace pravik::testing {

class FakeDevice : public DeviceLink {
  public:
    // The device of a kind on its default firmware.
    static sim::DeviceProfile defaultProfile(int kind);

    explicit FakeDevice(Operator& op, const sim::DeviceProfile& profile = defaultProfile(19),
                        const sim::EraseOptions& erase = {});
    ~FakeDevice() override;

    // A fresh device, as a restarted pravik-sim; the request log goes on.
    void reset(const sim::DeviceProfile& profile, const sim::EraseOptions& erase = {});
    sim::RegisterStore& registers() { return *m_registers; }

    // Its own slave address; 255 is answered as well.
    int address = 1;
    // false: OpenLink fails as on a port that does not exist.
    bool portPresent = true;
    // The port it is on: OpenLink on another fails as on a port that does
    // not exist. -1: whatever port is opened.
    int port = -1;
    // Any access to one of these registers is answered with the exception.
    QMap<std::uint16_t, std::uint8_t> exceptions;
    // A request whose log line starts with a key is heard but not carried
    // out, and ends with the key's result instead, as a fault on the line
    // would.
    QMap<QString, LinkResult> faults;

    // Request-log lines heard since the last call.
    QStringList requests();

    void OpenLink(int portNumber, int speed) override;
    void CloseLink() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    int portNumber() const override { return m_portNumber; }
    LinkResult ReadRegisters(std::uint16_t slave, std::uint16_t start, std::uint16_t count,
                             std::uint16_t* words) override;
    LinkResult WriteRegister(std::uint16_t slave, std::uint16_t reg, std::uint16_t value) override;
    LinkResult WriteRegisters(std::uint16_t slave, std::uint16_t start, std::uint16_t count,
                              const std::uint16_t* words) override;
    bool CheckLinkResult(LinkResult result) override;

  private:
    // Whether the request reaches the device and what stops it before it is
    // carried out: nothing (nullopt) or the result to return.
    std::optional<LinkResult> hear(std::uint16_t slave, const QString& logLine);
    LinkResult exception(std::uint16_t start, int count, bool write);
    LinkResult write(std::uint16_t slave, int function, std::uint16_t start, std::uint16_t count,
                     const std::uint16_t* words);

    Operator& m_op;
    sim::DeviceProfile m_profile;  // the service registers keep a reference to it
    std::unique_ptr<sim::RegisterStore> m_registers;
    std::unique_ptr<sim::ServiceRegisters> m_service;
    bool m_open = false;
    int m_portNumber = -1;
    int m_lastException = 0;
    QStringList m_log;
    int m_seen = 0;
};

}  // namespace pravik::testing
