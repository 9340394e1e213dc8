// Command-line switches that shape what the virtual device reports about
// itself (serial number, channel count, memory, USB controller) and how it
// behaves in the erase handshake, plus the request log.
#pragma once

#include "sim/device_profile.h"
#include "sim/modbus_slave.h"

#include <QCommandLineParser>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

// A holding register given a starting value on the command line.
struct RegisterPreset {
    std::uint16_t reg;
    std::uint16_t value;
};

class DeviceOptions {
  public:
    // Adds the switches to the parser.
    explicit DeviceOptions(QCommandLineParser& parser);
    // Applies the switches that were given; on a bad value calls fail.
    void apply(const QCommandLineParser& parser, DeviceProfile& profile, ModbusOptions& modbus,
               const std::function<void(const QString&)>& fail) const;
    // The registers given with --set, in command-line order; on a bad item
    // calls fail.
    std::vector<RegisterPreset> presets(const QCommandLineParser& parser,
                                        const std::function<void(const QString&)>& fail) const;

  private:
    QCommandLineOption m_serial, m_channels, m_memory, m_used, m_remaining, m_usb;
    QCommandLineOption m_inMenu, m_eraseStep, m_notReadyAt, m_stallAt, m_requestLog, m_set;
};

}  // namespace sim
