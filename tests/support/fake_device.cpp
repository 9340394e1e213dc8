/*
 * Serves DeviceLink calls from an in-memory register store built from a device profile. Every read
 * or write passes the same gate: hear checks that the link is open and the slave matches, logs the
 * request and looks for a fault keyed on the line; exception then checks the configured exceptions
 * and the store's own access rules. Only after both are registers read or written, and writes are
 * passed on to the service registers too. requests hands out the log in slices, remembering how
 * far it has been read.
 */
#include "tests/support/fake_device.h"

#include "tests/support/request_log.h"

#include "device/register_link.h"
#include "device/task_report.h"

namespace pravik::testing {

sim::DeviceProfile FakeDevice::defaultProfile(int kind)
{
    sim::DeviceProfile p;
    p.kind = kind;
    p.version = p.defaultVersion();
    return p;
}

FakeDevice::FakeDevice(Operator& op, const sim::DeviceProfile& profile, const sim::EraseOptions& erase)
    : m_op(op)
{
    reset(profile, erase);
}

FakeDevice::~FakeDevice() = default;

void FakeDevice::reset(const sim::DeviceProfile& profile, const sim::EraseOptions& erase)
{
    // The service registers are destroyed first because they hold references to the store and
    // profile that are replaced on the next lines.
    m_service.reset();
    m_profile = profile;
    m_registers = std::make_unique<sim::RegisterStore>(m_profile);
    m_service = std::make_unique<sim::ServiceRegisters>(*m_registers, m_profile, erase, nullptr);
}

QStringList FakeDevice::requests()
{
    // With five lines logged and m_seen at 3, the last two come back and m_seen becomes 5; reset
    // touches neither.
    QStringList fresh = m_log.mid(m_seen);
    m_seen = int(m_log.size());
    return fresh;
}

void FakeDevice::OpenLink(int portNumber, int)
{
    m_portNumber = portNumber;
    // The speed is ignored. With port 4, opening 4 succeeds and 3 fails; with port -1 any number
    // opens as long as portPresent holds.
    m_open = portPresent && (port < 0 || portNumber == port);
    if (!m_open)
        ShowError(m_op, eiPortOpenFailed, PortOpenFailureDetail(portNumber, {}));
}

std::optional<LinkResult> FakeDevice::hear(std::uint16_t slave, const QString& logLine)
{
    if (!m_open)
        return LinkFailed;  // no connection: a failure without a message of its own
    // A request for another slave is neither logged nor carried out.
    if (slave != address && slave != 255)
        return LinkNoResponse;
    m_log << logLine;
    // Faults are tried in QMap key order, so of overlapping prefixes the shorter one wins: "1 3"
    // is found before "1 3 0021".
    for (auto fault = faults.cbegin(); fault != faults.cend(); ++fault)
        if (logLine.startsWith(fault.key()))
            return fault.value();
    return std::nullopt;
}

LinkResult FakeDevice::exception(std::uint16_t start, int count, bool write)
{
    std::uint8_t code = 0;
    // The first register in the block carrying a configured exception decides the code; start + i
    // wraps, so start 0xFFFF with count 2 checks 0xFFFF, then 0x0000.
    for (int i = 0; i < count && !code; ++i)
        code = exceptions.value(std::uint16_t(start + i), 0);
    if (!code)
        code = m_registers->accessFault(start, count, write);
    if (!code)
        return LinkOk;
    // Kept for CheckLinkResult, which reports the code of the last exception.
    m_lastException = code;
    return LinkException;
}

LinkResult FakeDevice::ReadRegisters(std::uint16_t slave, std::uint16_t start, std::uint16_t count,
                                     std::uint16_t* words)
{
    // The request is logged before exceptions are checked, so a refused read still appears in
    // requests().
    if (const auto stopped = hear(slave, Read(slave, start, count)))
        return *stopped;
    if (const LinkResult refused = exception(start, count, false); refused != LinkOk)
        return refused;
    for (int i = 0; i < count; ++i)
        words[i] = m_registers->value(std::uint16_t(start + i));
    return LinkOk;
}

LinkResult FakeDevice::write(std::uint16_t slave, int function, std::uint16_t start, std::uint16_t count,
                             const std::uint16_t* words)
{
    // Gives the same line as WriteOne and WriteMany: slave 1 writing 1 to 0x0030 by function 6
    // logs "1 6 0030 1 = 0001".
    QString line = QStringLiteral("%1 %2 %3 %4 =").arg(slave).arg(function).arg(Hex4(start)).arg(count);
    for (int i = 0; i < count; ++i)
        line += QLatin1Char(' ') + Hex4(words[i]);
    if (const auto stopped = hear(slave, line))
        return *stopped;
    if (const LinkResult refused = exception(start, count, true); refused != LinkOk)
        return refused;
    for (int i = 0; i < count; ++i)
        m_registers->write(std::uint16_t(start + i), words[i]);
    // The service registers are told of the block only after all of its words are stored.
    m_service->written(start, count);
    return LinkOk;
}

LinkResult FakeDevice::WriteRegister(std::uint16_t slave, std::uint16_t reg, std::uint16_t value)
{
    return write(slave, 6, reg, 1, &value);
}

LinkResult FakeDevice::WriteRegisters(std::uint16_t slave, std::uint16_t start, std::uint16_t count,
                                      const std::uint16_t* words)
{
    return write(slave, 16, start, count, words);
}

bool FakeDevice::CheckLinkResult(LinkResult result)
{
    return pravik::CheckLinkResult(m_op, result, [this] { return m_lastException; });
}

}  // namespace pravik::testing
