// The traffic trace: one line per frame on the serial line (see
// pravik/trace_line.h for the form), for whoever debugs a line.
//
// The program opens the trace file once at start (--trace FILE) and installs
// it for the whole run before any link opens; every Modbus connection opened
// afterwards writes its frames there, and so does the firmware loader, which
// gets the descriptor through the environment. Without a trace the
// connections keep a null pointer and pay one test per transfer.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pravik {

class TrafficTrace {
  public:
    // Opens path for the trace. A regular file is emptied first; anything
    // else (a pipe, a terminal, /dev/null) is written to as it is and never
    // truncated; a folder is refused. Null with *error set when it cannot be
    // used.
    static std::unique_ptr<TrafficTrace> open(const QString& path, QString* error);
    ~TrafficTrace();
    TrafficTrace(const TrafficTrace&) = delete;
    TrafficTrace& operator=(const TrafficTrace&) = delete;

    int fd() const { return m_fd; }

    // One line: "tx" or "rx", the port ("COM3"), the bytes (none for a
    // time-out) and what they are.
    void frame(const char* direction, const std::string& port, const std::uint8_t* bytes, std::size_t size,
               const std::string& decoded) const;

  private:
    explicit TrafficTrace(int fd) : m_fd(fd) {}
    int m_fd;
};

// Makes trace the one every link opened from now on writes to (null: none),
// and hands its descriptor to the firmware loader. Call before any link
// opens; the trace must outlive every link.
void InstallTrafficTrace(TrafficTrace* trace);
TrafficTrace* InstalledTrafficTrace();

// A Modbus RTU frame decoded for the trace: slave, function, register range
// or values, exception code, and whether its CRC is good. request tells a
// request from an answer (functions 3 and 16 differ between the two).
std::string DecodeModbusFrame(const std::uint8_t* bytes, std::size_t size, bool request);

}  // namespace pravik
