/*
 * Puts several simulated slaves on one line. Each member owns its profile, register store and
 * Modbus slave, and that slave answers into a HeldLine instead of the line. received() and
 * lineIdle() pass the event to every member in turn, then sendAnswers() collects what each held
 * back and sends the lone answer or one collided frame. ParseBusDevice turns one command-line
 * device text into the profile and Modbus options a member is built from.
 */
#include "sim/sim_bus.h"

#include "sim/modbus_rtu.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace sim {

namespace {

// The line as one device of the bus sees it: what it sends is held back
// until the bus has heard from every device.
class HeldLine : public SimLine {
  public:
    // Only sending is buffered; speed calls go to the real line, so every member follows the one
    // bus speed.
    explicit HeldLine(SimLine& line) : m_line(line) {}
    void send(const QByteArray& bytes) override { m_held += bytes; }
    void setSpeed(int baud) override { m_line.setSpeed(baud); }
    int speed() const override { return m_line.speed(); }
    // Empties the buffer, so each answer is sent once.
    QByteArray take() { return std::exchange(m_held, QByteArray()); }

  private:
    SimLine& m_line;
    QByteArray m_held;
};

// Base 10 only; *value is written even when out of range, and false is returned then.
bool ParseInt(const QString& text, int low, int high, int* value)
{
    bool ok = false;
    *value = text.toInt(&ok, 10);
    return ok && *value >= low && *value <= high;
}

}  // namespace

struct SimBus::Member {
    // Fields are built in declaration order: registers are filled from this member's own profile
    // copy, and the slave gets held as its line, so its answers wait there.
    Member(SimLine& line, const BusDeviceSpec& spec)
        : profile(spec.profile), registers(profile), held(line),
          slave(held, registers, profile, spec.modbus, nullptr)
    {
    }
    DeviceProfile profile;
    RegisterStore registers;
    HeldLine held;
    ModbusSlave slave;
};

std::optional<BusDeviceSpec> ParseBusDevice(const QString& text, const DeviceProfile& profile,
                                            const ModbusOptions& modbus, QString* error)
{
    // Returns nullopt, so each check can return fail(...) directly; the message names the form,
    // the broken rule and the text.
    const auto fail = [&](const QString& why) {
        *error = QStringLiteral("--device takes ADDR:KIND[:VERSION[:SERIAL[:FAULTS]]] (%1), not \"%2\"")
                     .arg(why, text);
        return std::nullopt;
    };
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 5)
        return fail(QStringLiteral("two to five fields"));
    // Starts from the defaults given, so fields the text leaves empty keep them.
    BusDeviceSpec spec{profile, modbus};
    if (!ParseInt(parts[0], 1, 247, &spec.modbus.address))
        return fail(QStringLiteral("address 1-247"));
    if (!ParseInt(parts[1], 0, 21, &spec.profile.kind))
        return fail(QStringLiteral("kind 0-21"));
    // Follows the kind just parsed, before a VERSION field may replace it.
    spec.profile.version = spec.profile.defaultVersion();
    if (parts.size() > 2 && !parts[2].isEmpty()) {
        static const QRegularExpression Form(QStringLiteral("^([0-9A-Fa-f]{1,2})\\.([0-9A-Fa-f]{1,2})$"));
        const auto m = Form.match(parts[2]);
        if (!m.hasMatch())
            return fail(QStringLiteral("version MAJOR.MINOR such as 3.34"));
        // Each part is hex: "3.34" gives 0x0334.
        spec.profile.version =
            std::uint16_t((m.captured(1).toUInt(nullptr, 16) << 8) | m.captured(2).toUInt(nullptr, 16));
    }
    spec.profile.serial1 = 0x1234;
    // The default serial differs per address: address 5 gives 0x1234 and 0x5605.
    spec.profile.serial2 = std::uint16_t(0x5600 + spec.modbus.address);
    if (parts.size() > 3 && !parts[3].isEmpty()) {
        static const QRegularExpression Form(QStringLiteral("^[0-9A-Fa-f]{8}$"));
        if (!Form.match(parts[3]).hasMatch())
            return fail(QStringLiteral("serial number as eight hexadecimal digits"));
        // "12345678" gives serial1 0x1234 and serial2 0x5678.
        const uint serial = parts[3].toUInt(nullptr, 16);
        spec.profile.serial1 = std::uint16_t(serial >> 16);
        spec.profile.serial2 = std::uint16_t(serial & 0xFFFF);
    }
    if (parts.size() > 4) {
        // Each comma item must match one fault exactly; a later item overrides an earlier one of
        // the same kind.
        for (const QString& fault : parts[4].split(QLatin1Char(','))) {
            int n = 0;
            if (fault == QLatin1String("no-answer"))
                spec.modbus.noAnswer = true;
            else if (fault == QLatin1String("bad-crc"))
                spec.modbus.badCrc = true;
            else if (fault.startsWith(QLatin1String("drop=")) && ParseInt(fault.mid(5), 0, 1000000, &n))
                spec.modbus.dropFirst = n;
            else if (fault.startsWith(QLatin1String("bad-crc=")) && ParseInt(fault.mid(8), 0, 1000000, &n))
                spec.modbus.badCrcFirst = n;
            else
                return fail(QStringLiteral("faults no-answer, bad-crc, bad-crc=N, drop=N"));
        }
    }
    return spec;
}

QByteArray CollidedAnswer(const std::vector<QByteArray>& answers)
{
    // Past the end of a shorter answer the line stays at 0xFF, so only longer answers shape those
    // bytes; each byte is the AND of all answers there, as 0x03 and 0x05 give 0x01.
    qsizetype length = 0;
    for (const QByteArray& a : answers)
        length = std::max(length, a.size());
    QByteArray line(length, char(0xFF));
    for (const QByteArray& a : answers)
        for (qsizetype i = 0; i < a.size(); ++i)
            line[i] = char(line[i] & a[i]);
    // Identical answers AND to themselves with a valid CRC, so the last byte is changed to make
    // the master see a bad frame.
    if (CrcMatches(line))
        line[line.size() - 1] = char(line[line.size() - 1] ^ 0x5A);
    return line;
}

SimBus::SimBus(SimLine& line, const std::vector<BusDeviceSpec>& devices) : m_line(line)
{
    // Members sit behind unique_ptr, so the references between a member's fields stay valid as the
    // vector grows.
    for (const BusDeviceSpec& spec : devices)
        m_members.push_back(std::make_unique<Member>(line, spec));
}

SimBus::~SimBus() = default;

void SimBus::received(const QByteArray& bytes)
{
    // Bytes sent at another nonzero master speed are dropped before any member sees them; without
    // a peer speed, or at 0, they all pass.
    if (m_peerSpeed) {
        const int peer = m_peerSpeed();
        if (peer > 0 && peer != m_line.speed())
            return;
    }
    for (auto& m : m_members)
        m->slave.received(bytes);
    // Gathered after every member has handled the event, so answers to one request meet in one
    // collision.
    sendAnswers();
}

void SimBus::lineIdle()
{
    for (auto& m : m_members)
        m->slave.lineIdle();
    sendAnswers();
}

void SimBus::sendAnswers()
{
    std::vector<QByteArray> answers;
    for (auto& m : m_members)
        if (QByteArray a = m->held.take(); !a.isEmpty())
            answers.push_back(std::move(a));
    // No answer sends nothing; one goes out unchanged.
    if (answers.size() == 1)
        m_line.send(answers.front());
    else if (answers.size() > 1)
        m_line.send(CollidedAnswer(answers));
}

}  // namespace sim
