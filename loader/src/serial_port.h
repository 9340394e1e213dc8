// The serial port of the bootloader link, on termios.
//
// Half-duplex RS-485: the caller raises RTS before it writes and drops it
// before it reads. A pseudo-terminal has no modem lines; RTS changes are then
// ignored. Serial errors are not reported as such: a failed write or read is
// a reply that did not arrive, and the protocol's retries deal with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fwlink {

class SerialPort {
  public:
    SerialPort() = default;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort() { close(); }

    // Opens the device for exclusive reading and writing with DTR held off.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // 8 data bits, no parity, 1 stop bit, raw, no flow control.
    void setSpeed(int baud);
    // Discards input not read yet (output never waits: every write drains
    // it), then drops RTS.
    void purge();
    void setRts(bool on);
    // Writes all bytes and waits until they have left the port.
    void write(const uint8_t* data, std::size_t size);
    // Reads up to max bytes; returns what arrived within the total time-out.
    std::size_t read(uint8_t* data, std::size_t max);

    static constexpr int ReadTimeoutMs = 35;

  private:
    int m_fd = -1;
};

void SleepMs(int ms);

}  // namespace fwlink
