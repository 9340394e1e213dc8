/*
 * Drives one device's serial bootloader, one request at a time, over a port opened at a base
 * speed. `connect` repeats `attempt` up to ten times. An attempt sends the greeting, checks the
 * identification, probes with echoes and changes the line speed. `connect` then reads the device's
 * information page to fill in its firmware version. `send` raises RTS for each request, and
 * `endRequest` lowers it after a pause. When a trace descriptor is set, each request and each
 * answer is logged as one decoded line. `quit` ends the session and returns the line to the base
 * speed.
 */
#include "loader/src/bootloader.h"

#include "loader/src/image_store_layout.h"
#include "pravik/com_port_path.h"
#include "pravik/trace_line.h"

#include <array>
#include <cstring>

namespace fwlink {

namespace {

// The speed the port is opened at, and the one it returns to after `quit` or a failed speed
// change.
constexpr int BaseSpeed = 19200;
constexpr int ConnectAttempts = 10;
constexpr int SpeedChangeTries = 3;

// Sent as one request. `DecodeRequest` knows it only by an exact match of all sixteen bytes.
constexpr uint8_t Greeting[16] = {0xFF, 'T', 'A', 'V', 'R', 'O', ' ', 'B',
                                  'O',  'O', 'T', 'L', 'O', 'A', 'D', 0x00};
constexpr std::size_t GreetingAnswerSize = 16;
// Answer bytes 4-10: the identification and its terminating NUL.
constexpr uint8_t Identification[7] = {'Y', 'X', 'P', '-', '4', '0', 0x00};

// The code byte sent in an 'S' request, and the line speed to switch to after sending it.
struct SpeedStep {
    uint8_t code;
    int baud;
};
// Speed choices 0, 1, 2; any other choice stays at the base speed.
constexpr std::array<SpeedStep, 3> SpeedSteps = {{{0x03, 115200}, {0x07, 57600}, {0x0B, 38400}}};

std::string SpeedName(uint8_t code)
{
    for (const SpeedStep& step : SpeedSteps)
        if (step.code == code)
            return std::to_string(step.baud) + " bit/s";
    return "unknown speed";
}

// A page request: letter, page number (2 bytes), the page for a write, and
// the sum of the number and data bytes (2 bytes, high first).
std::string DecodePageRequest(const uint8_t* data, std::size_t size)
{
    // A write is a letter, two number bytes, PageSize data bytes and two checksum bytes. Read and
    // erase requests are 5 bytes. The sum covers bytes 1 up to size-3, which mirrors
    // `sendPageRequest`. For example, number bytes 0x01,0x2C decode as page 300.
    const bool write = data[0] == 'W';
    if (size != (write ? 5 + PageSize : 5))
        return "page request, " + std::to_string(size) + " bytes";
    uint16_t sum = 0;
    for (std::size_t i = 1; i + 2 < size; ++i)
        sum = uint16_t(sum + data[i]);
    const bool good = data[size - 2] == (sum >> 8) && data[size - 1] == (sum & 0xFF);
    const char* what = write ? "write" : data[0] == 'R' ? "read" : "erase";
    return std::string(what) + " page " + std::to_string((data[1] & 0x03) << 8 | data[2]) +
           (good ? ", checksum good" : ", checksum bad");
}

// Requests are classified by size and first byte, using the same framings that `attempt`,
// `echoProbe`, `changeSpeed`, `quit` and `sendPageRequest` send.
std::string DecodeRequest(const uint8_t* data, std::size_t size)
{
    if (size == sizeof Greeting && std::memcmp(data, Greeting, size) == 0)
        return "bootloader greeting";
    if (size == 1)
        return "echo probe " + std::to_string(data[0]);
    if (size == 3 && data[0] == 'S')
        return "speed change to " + SpeedName(data[1]) +
               (uint8_t(~data[1]) == data[2] ? ", check good" : ", check bad");
    if (size == 3 && data[0] == 'Q' && data[1] == 'Q' && data[2] == 'Q')
        return "quit";
    if (size >= 3 && (data[0] == 'R' || data[0] == 'W' || data[0] == 'E'))
        return DecodePageRequest(data, size);
    return "unknown request";
}

}  // namespace

void Bootloader::trace(const char* direction, const uint8_t* data, std::size_t size,
                       const std::string& decoded) const
{
    // A trace that cannot be written does not stop the update.
    static_cast<void>(
        pravik::trace::WriteLine(m_traceFd, pravik::trace::Line(pravik::trace::MonotonicMicroseconds(),
                                                                direction, m_portName, data, size, decoded)));
}

// With tracing off, bytes are returned unexamined. With tracing on, a read of zero bytes is logged
// as a time-out, and other answers are described by the kind the caller expects.
std::size_t Bootloader::receive(uint8_t* data, std::size_t max, Answer expected)
{
    const std::size_t n = m_port.read(data, max);
    if (m_traceFd < 0)
        return n;
    if (n == 0) {
        trace("rx", nullptr, 0,
              "time-out: no answer within " + std::to_string(SerialPort::ReadTimeoutMs) + " ms");
        return n;
    }
    std::string decoded;
    switch (expected) {
    case Answer::Greeting:
        decoded = n == GreetingAnswerSize && std::memcmp(data + 4, Identification, sizeof Identification) == 0
                      ? "greeting answer, memory code " + std::to_string(data[11])
                      : "greeting answer not understood";
        break;
    case Answer::Echo:
        decoded = "echo answer " + std::to_string(data[n - 1]);
        break;
    case Answer::SpeedConfirmation:
        decoded = data[0] == 'O' ? "speed change confirmed" : "speed change not confirmed";
        break;
    case Answer::Page:
        decoded = "page, " + std::to_string(n) + " bytes";
        break;
    case Answer::WriteConfirmation:
        decoded = n >= 2 && data[n - 2] == 'F' && data[n - 1] == 'O' ? "page written" : "page write failed";
        break;
    case Answer::EraseConfirmation:
        decoded = data[0] == 'O' ? "page erased" : "page erase failed";
        break;
    }
    trace("rx", data, n, decoded);
    return n;
}

// A port already open is kept, and the number and name passed in are ignored. Purging before and
// after the switch to the base speed drops bytes that arrived at the old setting.
bool Bootloader::openPort(int portNumber, const std::string& name)
{
    if (m_port.isOpen())
        return true;
    if (!m_port.openPort(portNumber, name))
        return false;
    m_traceFd = pravik::trace::FdFromEnvironment();
    m_portName = name.empty() ? "COM" + std::to_string(portNumber) : name;
    m_port.purge();
    setLine(BaseSpeed);
    m_port.purge();
    SleepMs(5);
    return true;
}

void Bootloader::closePort()
{
    if (!m_port.isOpen())
        return;
    m_port.purge();
    m_port.close();
}

void Bootloader::setLine(int baud)
{
    m_port.setSpeed(baud);
}

// Bytes are only collected here, so a request built from several sends traces as one line in
// `endRequest`.
void Bootloader::send(const uint8_t* data, std::size_t size)
{
    m_port.setRts(true);
    m_port.write(data, size);
    if (m_traceFd >= 0)
        m_request.insert(m_request.end(), data, data + size);
}

// RTS stays raised for `sleepMs` after the write and then drops.
void Bootloader::endRequest(int sleepMs)
{
    if (m_traceFd >= 0 && !m_request.empty()) {
        trace("tx", m_request.data(), m_request.size(), DecodeRequest(m_request.data(), m_request.size()));
        m_request.clear();
    }
    SleepMs(sleepMs);
    m_port.setRts(false);
}

// The identified flag is cleared first. The information page is page count minus 5, which is page
// 507 of 512 or page 1019 of 1024.
bool Bootloader::connect(uint8_t speedChoice)
{
    m_devInfo.flags &= ~1u;
    for (int i = 0; i < ConnectAttempts; ++i) {
        if (attempt(speedChoice)) {
            // The firmware version now in the device; an erased page means 1.00 build 1.
            readPage(static_cast<uint16_t>(m_pageCount - 5));
            if (m_infoPage[0] == 0xFF) {
                const uint8_t erased[4] = {0, 1, 1, 0};
                std::memcpy(m_infoPage, erased, sizeof erased);
            }
            FwlProgInfo& fw = m_devInfo.firmware;
            fw = FwlProgInfo{};
            // Byte 0 is the minor version, byte 1 the major version, and bytes 2-3 the build, low
            // byte first. For example, 05 02 34 12 gives 2.05 build 4660. An erased page, with
            // byte 0 at 0xFF, is replaced so that it reads 1.00 build 1.
            fw.major = m_infoPage[1];
            fw.minor = m_infoPage[0];
            fw.build = uint32_t(m_infoPage[2]) + 256u * m_infoPage[3];
            return true;
        }
    }
    return false;
}

bool Bootloader::attempt(uint8_t speedChoice)
{
    uint8_t answer[50];
    send(Greeting, sizeof Greeting);
    endRequest(1);
    SleepMs(4);
    // The answer must be exactly 16 bytes, with the identification at bytes 4-10.
    if (receive(answer, sizeof answer, Answer::Greeting) != GreetingAnswerSize)
        return false;
    if (std::memcmp(answer + 4, Identification, sizeof Identification) != 0)
        return false;

    m_devInfo.flags |= 1;
    m_devInfo.memorySizeCode = answer[11];
    m_devInfo.answerByte12 = answer[12];
    // A memory code of 0 or 1 means 512 pages, and any higher code means 1024 pages. `readPage`,
    // `writePage` and `erasePage` refuse pages at or above this count.
    m_pageCount = answer[11] < 2 ? 512 : 1024;

    if (!echoProbe())
        return false;

    m_devInfo.bootValue =
        uint32_t(answer[0]) << 24 | uint32_t(answer[1]) << 16 | uint32_t(answer[2]) << 8 | answer[3];
    std::memset(m_devInfo.identification, 0, sizeof m_devInfo.identification);
    std::memcpy(m_devInfo.identification, answer + 4, sizeof Identification);

    // A failed speed change sends quit, so the bootloader is left at the base speed before the
    // next attempt.
    if (!changeSpeed(speedChoice)) {
        quit();
        return false;
    }
    return true;
}

bool Bootloader::echoProbe()
{
    SleepMs(5);
    m_port.purge();
    // Values 0 to 3 are sent one at a time. The probe passes as soon as the last byte of a reply
    // is the value plus one. For example, sending 2 expects 3.
    for (uint8_t v = 0; v < 4; ++v) {
        uint8_t reply[5];
        send(&v, 1);
        endRequest(1);
        std::size_t n = receive(reply, sizeof reply, Answer::Echo);
        if (n > 0 && reply[n - 1] == v + 1)
            return true;
    }
    return false;
}

bool Bootloader::changeSpeed(uint8_t speedChoice)
{
    // Choices 3 and above keep the base speed and only check that the bootloader still answers.
    if (speedChoice >= SpeedSteps.size())
        return echoProbe();
    const SpeedStep step = SpeedSteps[speedChoice];
    SleepMs(5);
    for (int i = 0; i < SpeedChangeTries; ++i) {
        m_port.purge();
        const uint8_t request[3] = {'S', step.code, static_cast<uint8_t>(~step.code)};
        send(request, sizeof request);
        endRequest(2);
        // The request goes out at the current speed. Only after it is sent does the port switch to
        // the new speed, where up to three single-byte reads wait for 'O'.
        setLine(step.baud);
        m_port.purge();
        for (int r = 0; r < 3; ++r) {
            uint8_t b = 0;
            if (receive(&b, 1, Answer::SpeedConfirmation) == 1 && b == 'O')
                return echoProbe();
        }
        // No confirmation: the bootloader may have switched anyway.
        if (echoProbe())
            return true;
        // The bootloader answers at neither speed confirmed, so the port goes back to the base
        // speed. The speed change is retried only if the bootloader answers there, up to three
        // tries in all.
        setLine(BaseSpeed);
        m_port.purge();
        SleepMs(5);
        if (!echoProbe())
            return false;
    }
    return false;
}

void Bootloader::sendPageRequest(char letter, uint16_t page, const uint8_t* data)
{
    // Only the low ten bits of the page number are sent, which is enough for the page counts of
    // 512 and 1024. The checksum sums the number and data bytes. For example, reading page 300
    // sends 0x01 0x2C, and the checksum is 0x00 0x2D.
    const uint8_t number[2] = {static_cast<uint8_t>((page >> 8) & 0x03), static_cast<uint8_t>(page & 0xFF)};
    uint16_t sum = uint16_t(number[0] + number[1]);
    if (data)
        for (std::size_t i = 0; i < PageSize; ++i)
            sum = uint16_t(sum + data[i]);
    const uint8_t checksum[2] = {static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum & 0xFF)};
    const uint8_t request = static_cast<uint8_t>(letter);

    // Stale input is purged before the request so that it cannot be read as the answer.
    m_port.purge();
    send(&request, 1);
    send(number, sizeof number);
    if (data)
        send(data, PageSize);
    send(checksum, sizeof checksum);
    endRequest(1);
}

// The answer is read into `m_infoPage`, whatever its length. A page out of range sends nothing and
// leaves `m_infoPage` as it was.
void Bootloader::readPage(uint16_t page)
{
    if (page >= m_pageCount)
        return;
    sendPageRequest('R', page, nullptr);
    receive(m_infoPage, sizeof m_infoPage, Answer::Page);
}

bool Bootloader::writePage(uint16_t page, const uint8_t* data)
{
    if (page >= m_pageCount)
        return false;
    sendPageRequest('W', page, data);
    SleepMs(4);
    std::size_t n = receive(m_writeReply, sizeof m_writeReply, Answer::WriteConfirmation);
    // A write succeeds only when the reply ends in 'F' then 'O'.
    return n >= 2 && m_writeReply[n - 2] == 'F' && m_writeReply[n - 1] == 'O';
}

bool Bootloader::erasePage(uint16_t page)
{
    if (page >= m_pageCount)
        return false;
    sendPageRequest('E', page, nullptr);
    uint8_t reply = 0;
    return receive(&reply, 1, Answer::EraseConfirmation) == 1 && reply == 'O';
}

// The identified flag is cleared even when no port is open. After the quit request, the local line
// returns to the base speed.
void Bootloader::quit()
{
    m_devInfo.flags &= ~1u;
    if (!m_port.isOpen())
        return;
    SleepMs(5);
    const uint8_t request[3] = {'Q', 'Q', 'Q'};
    send(request, sizeof request);
    endRequest(2);
    SleepMs(3);
    setLine(BaseSpeed);
    m_port.purge();
}

}  // namespace fwlink
