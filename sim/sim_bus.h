// Several virtual devices on one line, as an RS-485 bus carries them.
//
// Every device hears every request and answers as a lone device would; the
// bus then puts the answers on the line. One answer goes out as it is. Two
// or more answers at once (the address 255 that every device answers, or two
// devices given the same address) drive the line together, and the master
// receives one damaged frame: the answers laid over one another (a low bit
// wins, as on the wire) with a CRC that does not match.
#pragma once

#include "sim/device_profile.h"
#include "sim/modbus_slave.h"
#include "sim/register_store.h"
#include "sim/sim_line.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sim {

// One device of the bus as the command line gives it.
struct BusDeviceSpec {
    DeviceProfile profile;
    ModbusOptions modbus;
};

// "ADDR:KIND[:VERSION[:SERIAL[:FAULTS]]]" over the defaults given: address
// 1-247, kind 0-21, version MAJOR.MINOR (empty: the kind's default), serial
// number as eight hexadecimal digits (empty: 1234 and 5600 plus the
// address), faults a comma list of no-answer, bad-crc (every answer),
// bad-crc=N (the first N answers) and drop=N. Nothing
// and a message in *error when the text is not of that form.
std::optional<BusDeviceSpec> ParseBusDevice(const QString& text, const DeviceProfile& profile,
                                            const ModbusOptions& modbus, QString* error);

// Lays answers given at the same moment over one another as the line does:
// byte by byte the low bits win, the longest answer sets the length, and the
// CRC never matches (identical answers are not identical on the wire).
QByteArray CollidedAnswer(const std::vector<QByteArray>& answers);

class SimBus : public SimPersonality {
  public:
    SimBus(SimLine& line, const std::vector<BusDeviceSpec>& devices);
    ~SimBus() override;

    // The master's line speed as its port is set; bytes sent at another
    // speed than the bus's are garbage to the devices and go unheard.
    void setPeerSpeed(std::function<int()> speed) { m_peerSpeed = std::move(speed); }

    void received(const QByteArray& bytes) override;
    void lineIdle() override;

  private:
    struct Member;
    void sendAnswers();

    SimLine& m_line;
    std::vector<std::unique_ptr<Member>> m_members;
    std::function<int()> m_peerSpeed;
};

}  // namespace sim
