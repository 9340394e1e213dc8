// Real peers for wire tests: the virtual device, or a pymodbus server on one
// end of a socat pseudo-terminal pair, each published as a COMn link in a
// private ports folder. Each peer starts in its constructor, is ready when
// it returns, and is stopped and cleaned up in its destructor.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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

// pravik-sim on COM<port> of the folder, with extra command-line arguments.
class SimPeer {
  public:
    SimPeer(const PortsFolder& ports, int port, const QStringList& arguments);
    ~SimPeer();
    bool ready() const { return m_ready; }
    QString banner() const { return m_banner; }
    // Output printed since start (with --log: every request and answer).
    QString output();

  private:
    QProcess m_process;
    bool m_ready = false;
    QString m_banner;
    QString m_output;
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
