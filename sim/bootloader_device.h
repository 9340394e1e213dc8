// The serial bootloader of the virtual device: what a device runs after the
// bootloader entry command, until the quit sequence sends it back to its
// firmware. It answers the greeting with its identification and memory size,
// echoes probes, changes the line speed on request and reads, writes and
// erases the pages of its flash (512 or 1024 pages of 256 bytes).
//
// Fault switches let tests and curious users play every error path of a
// firmware update: a damaged greeting, page writes that fail, a speed change
// without its confirmation.
#pragma once

#include "sim/sim_line.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QCommandLineParser;

namespace sim {

struct BootloaderOptions {
    enum class GreetingFault { None, Short, Long, WrongByte };

    int memorySizeCode = 2;           // 0 or 1: 512 pages, 2-255: 1024 pages
    uint32_t bootValue = 0x00010203;  // greeting answer bytes 0-3
    uint8_t answerByte12 = 0x00;
    GreetingFault greetingFault = GreetingFault::None;
    int wrongByte = 4;  // answer byte (4-10) changed by GreetingFault::WrongByte
    int failPage = -1;  // page whose first failCount writes or erases fail
    int failCount = 0;
    QByteArray failReply;          // reply to a failed write (empty: none)
    QByteArray writeReply = "FO";  // reply to a good write
    int noConfirmCount = 0;        // speed changes that get no 'O' (-1: all); the speed still changes
    int ignoreSpeedCount = 0;      // speed changes ignored altogether: no switch and no 'O' (-1: all)
    int confirmDelayMs = 5;        // the UART is reconfigured before 'O' goes out
    bool blankFlash = false;       // start with the whole flash erased, information page included
    QString flashDump;             // written at every quit and when the device goes away
    QString requestLog;            // one line per request
};

// Registers the bootloader switches (--boot-...) on a parser.
void AddBootloaderOptions(QCommandLineParser& parser);
// The options a parsed command line asks for; nullopt with a message on a bad value.
std::optional<BootloaderOptions> BootloaderOptionsFrom(const QCommandLineParser& parser, QString* error);

class BootloaderDevice : public SimPersonality {
  public:
    BootloaderDevice(SimLine& line, BootloaderOptions options);
    ~BootloaderDevice() override;

    void received(const QByteArray& bytes) override;

    // The speed the master has set on its side of the line, or 0 when unknown.
    // An answer sent at another speed than the master's is lost, as on a real
    // line. (Only answers are checked: the master may already have moved on
    // by the time a request is handled here, but it always reads at the
    // speed it expects the answer at.)
    void setPeerSpeed(std::function<int()> peerSpeed) { m_peerSpeed = std::move(peerSpeed); }

    // Called after the quit sequence; the host returns to the device's firmware
    // and may destroy this personality from inside the handler.
    void setQuitHandler(std::function<void()> handler) { m_quitHandler = std::move(handler); }

    int pageCount() const { return m_pageCount; }
    const std::vector<uint8_t>& flash() const { return m_flash; }
    // Puts a firmware version into the information page, as a programmed device has it.
    void setFirmwareVersion(int major, int minor, int build);
    struct FirmwareVersion {
        int major, minor, build;
    };
    // The version in the information page; nullopt while the page is erased.
    std::optional<FirmwareVersion> firmwareVersion() const;
    bool dumpFlash(const QString& path) const;

    static constexpr int PageSize = 256;

  private:
    // True for the quit sequence.
    bool handle(const QByteArray& request);
    void answerGreeting(const QByteArray& request);
    void changeSpeed(const QByteArray& request);
    void pageRequest(const QByteArray& request);
    void quit();
    bool failThisTry(int page);
    void log(const QString& line);
    bool inStep() const;
    void reply(const QByteArray& bytes);
    static int expectedLength(uint8_t first);

    SimLine& m_line;
    BootloaderOptions m_options;
    int m_pageCount;
    std::vector<uint8_t> m_flash;
    QByteArray m_request;
    int m_speedChanges = 0;
    int m_failedTries = 0;
    bool m_restarting = false;
    QObject m_timers;  // owns pending delayed answers, dropped with the device
    std::function<void()> m_quitHandler;
    std::function<int()> m_peerSpeed;
};

// Reads the speed a program has set on a pseudo-terminal. Opened when the
// device starts, before a program can take the port exclusively.
class TtySpeedProbe {
  public:
    explicit TtySpeedProbe(const QString& ttyPath);
    ~TtySpeedProbe();
    TtySpeedProbe(const TtySpeedProbe&) = delete;
    TtySpeedProbe& operator=(const TtySpeedProbe&) = delete;
    int speed() const;

  private:
    int m_fd = -1;
};

}  // namespace sim
