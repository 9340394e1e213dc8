#include "loader/src/bootloader.h"

#include "loader/src/image_store_layout.h"
#include "pravik/com_port_path.h"

#include <array>
#include <cstring>

namespace fwlink {

namespace {

constexpr int BaseSpeed = 19200;
constexpr int ConnectAttempts = 10;
constexpr int SpeedChangeTries = 3;

constexpr uint8_t Greeting[16] = {0xFF, 'T', 'A', 'V', 'R', 'O', ' ', 'B',
                                  'O',  'O', 'T', 'L', 'O', 'A', 'D', 0x00};
constexpr std::size_t GreetingAnswerSize = 16;
// Answer bytes 4-10: the identification and its terminating NUL.
constexpr uint8_t Identification[7] = {'Y', 'X', 'P', '-', '4', '0', 0x00};

struct SpeedStep {
    uint8_t code;
    int baud;
};
// Speed choices 0, 1, 2; any other choice stays at the base speed.
constexpr std::array<SpeedStep, 3> SpeedSteps = {{{0x03, 115200}, {0x07, 57600}, {0x0B, 38400}}};

}  // namespace

bool Bootloader::openPort(int portNumber)
{
    if (m_port.isOpen())
        return true;
    if (!m_port.openPort(portNumber))
        return false;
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

void Bootloader::send(const uint8_t* data, std::size_t size)
{
    m_port.setRts(true);
    m_port.write(data, size);
}

void Bootloader::endRequest(int sleepMs)
{
    SleepMs(sleepMs);
    m_port.setRts(false);
}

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
    if (m_port.read(answer, sizeof answer) != GreetingAnswerSize)
        return false;
    if (std::memcmp(answer + 4, Identification, sizeof Identification) != 0)
        return false;

    m_devInfo.flags |= 1;
    m_devInfo.memorySizeCode = answer[11];
    m_devInfo.answerByte12 = answer[12];
    m_pageCount = answer[11] < 2 ? 512 : 1024;

    if (!echoProbe())
        return false;

    m_devInfo.bootValue =
        uint32_t(answer[0]) << 24 | uint32_t(answer[1]) << 16 | uint32_t(answer[2]) << 8 | answer[3];
    std::memset(m_devInfo.identification, 0, sizeof m_devInfo.identification);
    std::memcpy(m_devInfo.identification, answer + 4, sizeof Identification);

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
    for (uint8_t v = 0; v < 4; ++v) {
        uint8_t reply[5];
        send(&v, 1);
        endRequest(1);
        std::size_t n = m_port.read(reply, sizeof reply);
        if (n > 0 && reply[n - 1] == v + 1)
            return true;
    }
    return false;
}

bool Bootloader::changeSpeed(uint8_t speedChoice)
{
    if (speedChoice >= SpeedSteps.size())
        return echoProbe();
    const SpeedStep step = SpeedSteps[speedChoice];
    SleepMs(5);
    for (int i = 0; i < SpeedChangeTries; ++i) {
        m_port.purge();
        const uint8_t request[3] = {'S', step.code, static_cast<uint8_t>(~step.code)};
        send(request, sizeof request);
        endRequest(2);
        setLine(step.baud);
        m_port.purge();
        for (int r = 0; r < 3; ++r) {
            uint8_t b = 0;
            if (m_port.read(&b, 1) == 1 && b == 'O')
                return echoProbe();
        }
        // No confirmation: the bootloader may have switched anyway.
        if (echoProbe())
            return true;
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
    const uint8_t number[2] = {static_cast<uint8_t>((page >> 8) & 0x03), static_cast<uint8_t>(page & 0xFF)};
    uint16_t sum = uint16_t(number[0] + number[1]);
    if (data)
        for (std::size_t i = 0; i < PageSize; ++i)
            sum = uint16_t(sum + data[i]);
    const uint8_t checksum[2] = {static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum & 0xFF)};
    const uint8_t request = static_cast<uint8_t>(letter);

    m_port.purge();
    send(&request, 1);
    send(number, sizeof number);
    if (data)
        send(data, PageSize);
    send(checksum, sizeof checksum);
    endRequest(1);
}

void Bootloader::readPage(uint16_t page)
{
    if (page >= m_pageCount)
        return;
    sendPageRequest('R', page, nullptr);
    m_port.read(m_infoPage, sizeof m_infoPage);
}

bool Bootloader::writePage(uint16_t page, const uint8_t* data)
{
    if (page >= m_pageCount)
        return false;
    sendPageRequest('W', page, data);
    SleepMs(4);
    std::size_t n = m_port.read(m_writeReply, sizeof m_writeReply);
    return n >= 2 && m_writeReply[n - 2] == 'F' && m_writeReply[n - 1] == 'O';
}

bool Bootloader::erasePage(uint16_t page)
{
    if (page >= m_pageCount)
        return false;
    sendPageRequest('E', page, nullptr);
    uint8_t reply = 0;
    return m_port.read(&reply, 1) == 1 && reply == 'O';
}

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
