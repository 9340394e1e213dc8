// Real peers for wire tests: the virtual device, or a pymodbus server on one
// end of a socat pseudo-terminal pair, each published as a COMn link in a
// private ports folder. Each peer starts in its constructor, is ready when
// it returns, and is stopped and cleaned up in its destructor.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>

namespace pravik::testing {

// A private ports folder, installed as PRAVIK_PORTS_DIR for this process.
class PortsFolder {
  public:
    PortsFolder();
    ~PortsFolder();
    QString path() const { return m_dir.path(); }
    QString link(int n) const { return m_dir.path() + QStringLiteral("/COM%1").arg(n); }

  private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// pravik-sim on COM<port> of the folder, with extra command-line arguments:
// the one way tests start the virtual device, as a Modbus slave or as a
// bootloader. It is ready once it has printed its banner, which it does
// right before it starts serving the line.
class SimPeer {
  public:
    SimPeer(const PortsFolder& ports, int port, const QStringList& arguments);
    ~SimPeer();
    bool ready() const { return m_ready; }
    QString banner() const { return m_banner; }
    // The pseudo-terminal the device serves, as its banner names it.
    QString linePath() const;
    // Output printed since start (with --log: every request and answer).
    QString output();
    // Waits until the output holds text; false when it did not come in time
    // or the device ended first.
    bool waitForOutput(const QString& text, int ms = 10000);

    // Ends the device the orderly way (SIGTERM): it removes its port link
    // and completes its files. Harmless when it has ended already.
    void stop();
    // Ends the device at once (SIGKILL), as when the adapter is pulled: the
    // line vanishes under whoever uses it.
    void kill();
    // Kills the device as soon as its output holds text. Works while the
    // test's own thread waits in a transfer, since the output is watched
    // from the event loop that transfer runs.
    void killWhenOutputHolds(const QString& text);
    bool killed() const { return m_killed; }
    // When the device was killed.
    std::chrono::steady_clock::time_point killTime() const { return m_killTime; }

  private:
    void collect();

    QProcess m_process;
    bool m_ready = false;
    bool m_killed = false;
    std::chrono::steady_clock::time_point m_killTime;
    QString m_banner;
    QString m_output;
    QString m_killTrigger;
};

// A pymodbus RTU server answering every address (single=True) on one end of
// a socat pair whose other end is COM<port>. Holding register r starts with
// the value r + offset.
class PymodbusPeer {
  public:
    PymodbusPeer(const PortsFolder& ports, int port, int baud, int offset);
    ~PymodbusPeer();
    bool ready() const { return m_ready; }
    QString log();

  private:
    QProcess m_socat;
    QProcess m_server;
    QString m_serverEnd;
    bool m_ready = false;
};

// ser2net on loopback in front of a device's line (the pseudo-terminal a
// SimPeer serves): a raw TCP accepter and a telnet accepter with the
// serial-port control option, each on a free port of 127.0.0.1. It is ready
// once both accept connections.
class Ser2netPeer {
  public:
    Ser2netPeer(const QString& linePath, int baud);
    ~Ser2netPeer();
    bool ready() const { return m_ready; }
    QString rawUrl() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_rawPort); }
    QString rfc2217Url() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_rfc2217Port); }
    QString output();
    // Waits until ser2net holds the line no more. It lets the line go a
    // moment after a client leaves; until then a client of the other
    // accepter is turned away ("device already in use").
    bool waitUntilLineFree();

  private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_linePath;
    int m_rawPort = 0;
    int m_rfc2217Port = 0;
    bool m_ready = false;
};

// A pymodbus Modbus TCP server on a free port of 127.0.0.1, answering every
// unit identifier. Holding register r starts with the value r + offset. Ready
// once it accepts a connection.
class PymodbusTcpPeer {
  public:
    explicit PymodbusTcpPeer(int offset);
    ~PymodbusTcpPeer();
    bool ready() const { return m_ready; }
    QString url() const { return QStringLiteral("modbus-tcp://127.0.0.1:%1").arg(m_port); }

  private:
    QProcess m_server;
    int m_port = 0;
    bool m_ready = false;
};

// A network port entry in the ports folder: COM<port> holding the URL.
void WritePortUrl(const PortsFolder& ports, int port, const QString& url);

// A loopback port nothing listens on at the moment.
int FreeLoopbackPort();

// Path of pravik-sim in the build, and whether socat and Debian's python
// with pymodbus are there.
QString SimProgram();
bool HavePymodbus();

}  // namespace pravik::testing
