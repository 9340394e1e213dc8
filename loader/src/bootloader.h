// The device side of the serial bootloader, as the library talks to it:
// greeting, echo probe, speed change, page read, write and erase, and the
// quit sequence, with the line turned around by RTS for every request.
#pragma once

#include "loader/include/fwlink.h"
#include "loader/src/serial_port.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fwlink {

class Bootloader {
  public:
    // Opens the port at 19200 bit/s unless it is open already. False when it cannot be opened.
    bool openPort(int portNumber, const std::string& name = {});
    // Purges and closes the port (no quit sequence).
    void closePort();
    bool portOpen() const { return m_port.isOpen(); }

    // Greets the bootloader up to ten times, then changes speed and reads the
    // information page. False when no attempt found a usable bootloader.
    bool connect(uint8_t speedChoice);
    bool identified() const { return m_devInfo.flags & 1; }
    const FwlDevInfo& devInfo() const { return m_devInfo; }
    uint16_t pageCount() const { return m_pageCount; }

    bool echoProbe();
    bool writePage(uint16_t page, const uint8_t* data);
    bool erasePage(uint16_t page);
    void readPage(uint16_t page);
    void quit();

  private:
    bool attempt(uint8_t speedChoice);
    bool changeSpeed(uint8_t speedChoice);
    // Raises RTS and writes one part of a request.
    void send(const uint8_t* data, std::size_t size);
    void sendPageRequest(char letter, uint16_t page, const uint8_t* data);
    // Sleeps, drops RTS: the end of every request.
    void endRequest(int sleepMs);
    void setLine(int baud);

    // What an answer is expected to be, for its line in the trace.
    enum class Answer { Greeting, Echo, SpeedConfirmation, Page, WriteConfirmation, EraseConfirmation };
    // Reads an answer (see SerialPort::read) and traces it.
    std::size_t receive(uint8_t* data, std::size_t max, Answer expected);
    void trace(const char* direction, const uint8_t* data, std::size_t size,
               const std::string& decoded) const;

    // The traffic trace's descriptor (-1 without one), taken from the
    // environment when the port opens, and the requests' bytes gathered
    // until each request ends.
    int m_traceFd = -1;
    std::string m_portName;
    std::vector<uint8_t> m_request;

    SerialPort m_port;
    uint16_t m_pageCount = 512;
    FwlDevInfo m_devInfo{};
    uint8_t m_infoPage[258]{};
    uint8_t m_writeReply[5]{};
};

}  // namespace fwlink
