// The serial port of the bootloader link, on termios.
//
// Half-duplex RS-485: the caller raises RTS before it writes and drops it
// before it reads. A pseudo-terminal has no modem lines; RTS changes are then
// ignored. Serial errors are not reported as such: a failed write or read is
// a reply that did not arrive, and the protocol's retries deal with it.
//
// A port named by an rfc2217:// URL (Fwl_NamePort), or whose ports-folder
// entry holds one, is a telnet
// connection to a serial server instead: the speed and 8N1 are set on the
// far line through the serial-port control option, RTS is the server's
// business, and a write is done once the bytes are handed to the network.
// Other network ports cannot carry an update (the speed of a raw TCP port
// cannot be changed; a Modbus TCP gateway passes only Modbus): they do not
// open.
#pragma once

#include <pravik/telnet_com_port.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace fwlink {

class SerialPort {
  public:
    SerialPort() = default;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort() { close(); }

    // Opens COM<n>: its device, or its rfc2217:// connection. A name, when
    // given, is what the port stands for instead: a device path or a URL.
    bool openPort(int n, const std::string& name = {});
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

    // No connection is waited for longer than this.
    static constexpr int ConnectLimitMs = 2000;

  private:
    // Opens the port a URL names: only an rfc2217:// port can carry an
    // update.
    bool openUrl(const std::string& text);
    bool openNetwork(const std::string& host, int port);
    void sendRaw(const std::string& bytes);
    // Reads what the connection holds now, or waits up to waitNs for it;
    // false when nothing can come any more.
    bool receive(long long waitNs);

    int m_fd = -1;
    std::optional<pravik::TelnetComPort> m_telnet;  // set for a network port
    std::string m_received;                         // network data not read yet
};

void SleepMs(int ms);

}  // namespace fwlink
