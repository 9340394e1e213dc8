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

// Path of pravik-sim in the build, and whether socat and Debian's python
// with pymodbus are there.
QString SimProgram();
bool HavePymodbus();

}  // namespace pravik::testing
