// The virtual device as a whole: one line and the personality that currently
// speaks on it.
//
// Personalities are registered by name with a factory; the device starts in
// one and can switch to another at any time, for example when the Modbus
// slave is told to restart into its bootloader. A switch requested from
// inside a personality takes effect once control has left it.
#pragma once

#include "sim/pty_line.h"
#include "sim/sim_line.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace sim {

class SimDevice : public QObject {
  public:
    using Factory = std::function<std::unique_ptr<SimPersonality>(SimDevice&)>;

    explicit SimDevice(PtyLine& line, QObject* parent = nullptr);
    ~SimDevice() override;

    PtyLine& line() { return m_line; }

    void addPersonality(const QString& name, Factory factory);
    bool hasPersonality(const QString& name) const { return m_factories.count(name) != 0; }
    QString current() const { return m_currentName; }

    // Switches at once; only for use outside a personality's own calls.
    bool switchTo(const QString& name);
    // Switches once the current call into the personality has returned.
    void requestSwitch(const QString& name);
    // What the Modbus slave does when told to restart into its bootloader.
    void switchToBootloader();

    static constexpr const char* ModbusPersonality = "modbus";
    static constexpr const char* BootloaderPersonality = "bootloader";

  private:
    PtyLine& m_line;
    std::map<QString, Factory> m_factories;
    std::unique_ptr<SimPersonality> m_current;
    QString m_currentName;
};

}  // namespace sim
