// The DeviceLink contract held against the register link over a
// pseudo-terminal to the virtual device, which logs every request it hears;
// built a second and third time with CONTRACT_NETWORK_PORT set to "raw" or
// "rfc2217", the link reaches the same device through ser2net on loopback.
#include "tests/device/device_link_contract.h"
#include "tests/support/wire_peer.h"

#include "device/modbus.h"
#include "device/register_link.h"

#include <QFile>
#include <QTemporaryDir>

using namespace pravik;
using namespace pravik::testing;

namespace {

class WireRig : public LinkRig {
  public:
    explicit WireRig(const DeviceSetup& setup)
    {
        QStringList args{QStringLiteral("--speed"),
                         QString::number(Speed),
                         QStringLiteral("--address"),
                         QString::number(setup.address),
                         QStringLiteral("--kind"),
                         QString::number(setup.kind),
                         QStringLiteral("--version"),
                         QStringLiteral("%1.%2")
                             .arg(setup.version >> 8, 0, 16)
                             .arg(setup.version & 0xFF, 2, 16, QLatin1Char('0')),
                         QStringLiteral("--build"),
                         QString::number(setup.build),
                         QStringLiteral("--request-log"),
                         logPath()};
        if (setup.locked)
            args << QStringLiteral("--locked");
        for (auto e = setup.exceptions.cbegin(); e != setup.exceptions.cend(); ++e)
            args << QStringLiteral("--exception") << QStringLiteral("%1:%2").arg(e.key()).arg(e.value());
        m_sim = std::make_unique<SimPeer>(m_ports, Port, args);
        EXPECT_TRUE(m_sim->ready());
#ifdef CONTRACT_NETWORK_PORT
        m_server = std::make_unique<Ser2netPeer>(m_sim->linePath(), Speed);
        EXPECT_TRUE(m_server->ready());
        const QString kind = QStringLiteral(CONTRACT_NETWORK_PORT);
        WritePortUrl(m_ports, m_port,
                     kind == QLatin1String("raw") ? m_server->rawUrl() : m_server->rfc2217Url());
#endif
    }
    DeviceLink& link() override
    {
        return m_link;
    }
    void open() override
    {
        m_link.OpenLink(m_port, Speed);
        ASSERT_TRUE(m_link.isOpen()) << op.errors.join(QLatin1Char('|')).toStdString();
        // The link's own time-out, without the retries: a request nobody
        // answers gives up after one second.
        modbus::SetMBnoRetry(m_link.handle(), 0);
    }
    QStringList requests() override
    {
        // The device logs a request before it answers, so every request
        // answered so far is in the log.
        QFile file(logPath());
        QStringList lines;
        if (file.open(QIODevice::ReadOnly))
            lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList fresh = lines.mid(m_seen);
        m_seen = int(lines.size());
        return fresh;
    }

  private:
    QString logPath() const
    {
        return m_logDir.filePath(QStringLiteral("requests.log"));
    }

    PortsFolder m_ports;
    QTemporaryDir m_logDir;
    std::unique_ptr<SimPeer> m_sim;
#ifdef CONTRACT_NETWORK_PORT
    std::unique_ptr<Ser2netPeer> m_server;
    int m_port = Port + 2;  // the ports-folder entry holding the URL
#else
    int m_port = Port;
#endif
    RegisterLink m_link{op};
    int m_seen = 0;
};

}  // namespace

std::unique_ptr<LinkRig> pravik::testing::MakeRig(const DeviceSetup& setup)
{
    return std::make_unique<WireRig>(setup);
}
