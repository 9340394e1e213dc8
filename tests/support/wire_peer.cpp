#include "tests/support/wire_peer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QThread>

namespace pravik::testing {

QString SimProgram()
{
    return QStringLiteral(PRAVIK_SIM_PROGRAM);
}

bool HavePymodbus()
{
    const QString socat = QStringLiteral(PRAVIK_SOCAT);
    const QString python = QStringLiteral(PRAVIK_SYSTEM_PYTHON);
    if (socat.isEmpty() || python.isEmpty() || socat.endsWith(QLatin1String("NOTFOUND")) ||
        python.endsWith(QLatin1String("NOTFOUND")))
        return false;
    return QProcess::execute(
               python, {QStringLiteral("-c"), QStringLiteral("import pymodbus.server, serial_asyncio")}) == 0;
}

namespace {

// The orderly way first: a peer that ends on SIGTERM removes its port link
// and completes its files, which tests check afterwards. A busy machine may
// take seconds to let it run; only a peer that hangs is killed.
void StopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// Reads standard output until a line starting with prefix arrives; returns it.
QString WaitForLine(QProcess& process, const QString& prefix, QString* seen, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
            *seen += line + QLatin1Char('\n');
            if (line.startsWith(prefix))
                return line;
        }
        if (process.state() == QProcess::NotRunning)
            return {};
        process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return {};
}

}  // namespace

PortsFolder::PortsFolder()
{
    m_hadPrevious = qEnvironmentVariableIsSet("PRAVIK_PORTS_DIR");
    m_previous = qgetenv("PRAVIK_PORTS_DIR");
    qputenv("PRAVIK_PORTS_DIR", m_dir.path().toLocal8Bit());
}

PortsFolder::~PortsFolder()
{
    if (m_hadPrevious)
        qputenv("PRAVIK_PORTS_DIR", m_previous);
    else
        qunsetenv("PRAVIK_PORTS_DIR");
}

SimPeer::SimPeer(const PortsFolder& ports, int port, const QStringList& arguments)
{
    QStringList args{QStringLiteral("--ports-dir"), ports.path(), QStringLiteral("--port"),
                     QStringLiteral("COM%1").arg(port)};
    args += arguments;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(SimProgram(), args);
    if (!m_process.waitForStarted(5000))
        return;
    QString seen;
    m_banner = WaitForLine(m_process, QStringLiteral("pravik-sim: "), &seen);
    m_ready = !m_banner.isEmpty();
}

SimPeer::~SimPeer()
{
    stop();
}

QString SimPeer::linePath() const
{
    // "pravik-sim: <link> -> <line>, modbus, ..."
    return m_banner.section(QStringLiteral(" -> "), 1).section(QLatin1Char(','), 0, 0);
}

void SimPeer::collect()
{
    m_output += QString::fromLocal8Bit(m_process.readAllStandardOutput());
    if (!m_killTrigger.isEmpty() && m_output.contains(m_killTrigger)) {
        m_killTrigger.clear();
        kill();
    }
}

QString SimPeer::output()
{
    m_process.waitForReadyRead(20);
    collect();
    return m_output;
}

bool SimPeer::waitForOutput(const QString& text, int ms)
{
    QDeadlineTimer deadline(ms);
    for (collect(); !m_output.contains(text); collect()) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

void SimPeer::stop()
{
    StopProcess(m_process);
}

void SimPeer::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_killTime = std::chrono::steady_clock::now();
    m_process.waitForFinished(3000);
    m_killed = true;
}

void SimPeer::killWhenOutputHolds(const QString& text)
{
    m_killTrigger = text;
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { collect(); });
    collect();
}

PymodbusPeer::PymodbusPeer(const PortsFolder& ports, int port, int baud, int offset)
{
    m_serverEnd = ports.path() + QStringLiteral("/server-end%1").arg(port);
    const QString link = ports.link(port);
    // -x dumps every byte in hex to standard error: the log of the wire.
    m_socat.start(QStringLiteral(PRAVIK_SOCAT),
                  {QStringLiteral("-x"), QStringLiteral("pty,raw,echo=0,link=") + link,
                   QStringLiteral("pty,raw,echo=0,link=") + m_serverEnd});
    if (!m_socat.waitForStarted(5000))
        return;
    QDeadlineTimer deadline(5000);
    while (!(QFileInfo::exists(link) && QFileInfo::exists(m_serverEnd)) && !deadline.hasExpired())
        QThread::msleep(5);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(QStringLiteral(PRAVIK_SYSTEM_PYTHON), {QStringLiteral(PRAVIK_PYMODBUS_SERVER), m_serverEnd,
                                                          QString::number(baud), QString::number(offset)});
    if (!m_server.waitForStarted(5000))
        return;
    QString seen;
    m_ready = !WaitForLine(m_server, QStringLiteral("ready"), &seen, 15000).isEmpty();
}

PymodbusPeer::~PymodbusPeer()
{
    StopProcess(m_server);
    StopProcess(m_socat);
}

QString PymodbusPeer::log()
{
    m_socat.waitForReadyRead(20);
    return QString::fromLocal8Bit(m_socat.readAllStandardError());
}

// Whether a socket listens on the loopback port, as the system's socket
// table tells. No connection is made: a server that serves one client at a
// time (ser2net) would still be busy with a probe when the test connects.
bool Listening(int port)
{
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString local = QStringLiteral(":%1 ").arg(port, 4, 16, QLatin1Char('0')).toUpper();
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QStringList fields = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
            // sl, local address, remote address, state (0A: listening)
            if (fields.size() > 3 && (fields[1] + QLatin1Char(' ')).endsWith(local) &&
                fields[3] == QLatin1String("0A"))
                return true;
        }
    }
    return false;
}

// Waits until something listens on the loopback port; false when the
// process ended first or nothing came in time.
bool WaitForListener(QProcess& process, int port)
{
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        if (Listening(port))
            return true;
        process.waitForReadyRead(20);  // still starting
    }
    return false;
}

PymodbusTcpPeer::PymodbusTcpPeer(int offset)
{
    m_port = FreeLoopbackPort();
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(QStringLiteral(PRAVIK_SYSTEM_PYTHON),
                   {QStringLiteral(PRAVIK_PYMODBUS_SERVER), QStringLiteral("tcp:%1").arg(m_port),
                    QStringLiteral("0"), QString::number(offset)});
    m_ready = m_server.waitForStarted(5000) && WaitForListener(m_server, m_port);
}

PymodbusTcpPeer::~PymodbusTcpPeer()
{
    StopProcess(m_server);
}

int FreeLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

void WritePortUrl(const PortsFolder& ports, int port, const QString& url)
{
    QFile entry(ports.link(port));
    QFile::remove(entry.fileName());
    if (entry.open(QIODevice::WriteOnly))
        entry.write(url.toUtf8() + "\n");
}

Ser2netPeer::Ser2netPeer(const QString& linePath, int baud) : m_linePath(linePath)
{
    m_rawPort = FreeLoopbackPort();
    m_rfc2217Port = FreeLoopbackPort();
    while (m_rfc2217Port == m_rawPort)
        m_rfc2217Port = FreeLoopbackPort();
    // Both accepters reach the one line; kickolduser lets a new connection
    // take the line from one its client has left behind. The raw accepter
    // passes on what the line sends at once (chardelay off, nodelay), so
    // answers come in pieces; the telnet one as ser2net comes, which holds
    // them until the line has been quiet, so they come whole.
    const QString connector = QStringLiteral("serialdev,%1,%2n81,local").arg(linePath).arg(baud);
    const QString config = QStringLiteral("%YAML 1.1\n---\n"
                                          "connection: &raw\n"
                                          "  accepter: tcp(nodelay),127.0.0.1,%1\n"
                                          "  connector: %3\n"
                                          "  options:\n    kickolduser: true\n    chardelay: false\n"
                                          "connection: &rfc2217\n"
                                          "  accepter: telnet(rfc2217),tcp,127.0.0.1,%2\n"
                                          "  connector: %3\n"
                                          "  options:\n    kickolduser: true\n")
                               .arg(m_rawPort)
                               .arg(m_rfc2217Port)
                               .arg(connector);
    QFile file(m_dir.filePath(QStringLiteral("ser2net.yaml")));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
        return;
    file.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(PRAVIK_SER2NET),
                    {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-P"),
                     m_dir.filePath(QStringLiteral("ser2net.pid")), QStringLiteral("-c"), file.fileName()});
    if (!m_process.waitForStarted(10000))
        return;
    // Ready when both accepters take a connection (each closed at once).
    m_ready = WaitForListener(m_process, m_rawPort) && WaitForListener(m_process, m_rfc2217Port);
}

Ser2netPeer::~Ser2netPeer()
{
    StopProcess(m_process);
}

bool Ser2netPeer::waitUntilLineFree()
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(m_process.processId());
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        bool holds = false;
        for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::Files | QDir::System))
            holds = holds || fd.symLinkTarget() == m_linePath;
        if (!holds)
            return true;
        m_process.waitForReadyRead(10);
    }
    return false;
}

QString Ser2netPeer::output()
{
    return QString::fromLocal8Bit(m_process.readAll());
}

}  // namespace pravik::testing
