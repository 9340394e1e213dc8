/*
 * Incoming bytes collect in a buffer until a frame can be cut off: at once when its length is
 * known from the function code (3, 6, 16), otherwise when the line goes silent. Each frame then
 * passes the CRC check, the address filter and the fault-injection options in that order before
 * execute decodes it into a read or write on the RegisterStore. Writes are also reported to
 * ServiceRegisters, which may call back to enter the bootloader. The counters dropFirst and
 * badCrcFirst are used up as requests pass. Once the write limit is reached the slave stays silent
 * for the rest of its life.
 */
#include "sim/modbus_slave.h"

#include "sim/modbus_rtu.h"

#include <cstdio>

namespace sim {

namespace {

constexpr std::uint8_t IllegalFunction = 1;
constexpr std::uint8_t IllegalValue = 3;

// Modbus words are big-endian on the wire, unlike the CRC; bytes 0x12 0x34 give 0x1234.
std::uint16_t Word(const QByteArray& b, int at)
{
    return std::uint16_t((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}

void AppendWord(QByteArray& b, std::uint16_t w)
{
    b.append(char(w >> 8));
    b.append(char(w & 0xFF));
}

// The exception answer sets the top bit of the function, so 3 becomes 0x83, followed by the code.
QByteArray Exception(std::uint8_t function, std::uint8_t code)
{
    QByteArray pdu;
    pdu.append(char(function | 0x80));
    pdu.append(char(code));
    return pdu;
}

// Length of the request frame at the head of the buffer, once it can be told:
// -1 while unknown (too short, or a function whose length this slave does not
// know; such a frame ends at the silent interval).
int RequestLength(const QByteArray& b)
{
    if (b.size() < 2)
        return -1;
    switch (std::uint8_t(b[1])) {
    case 3:
    case 6:
        return 8;
    case 16:
        // The header is seven bytes (address, function, start, count, byte count). The data and
        // two CRC bytes follow it, so a write of 2 registers (byte count 4) is 13 bytes.
        return b.size() < 7 ? -1 : 9 + std::uint8_t(b[6]);
    default:
        return -1;
    }
}

}  // namespace

ModbusSlave::ModbusSlave(SimLine& line, RegisterStore& registers, const DeviceProfile& profile,
                         ModbusOptions options, std::function<void()> enterBootloader)
    : m_line(line), m_registers(registers), m_options(std::move(options)),
      m_enterBootloader(std::move(enterBootloader)), m_service(registers, profile, m_options.erase, [this] {
          if (m_enterBootloader)
              m_enterBootloader();
      })
{
    if (!m_options.requestLog.isEmpty()) {
        m_requestLog.setFileName(m_options.requestLog);
        if (!m_requestLog.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            std::fprintf(stderr, "pravik-sim: cannot write the request log %s\n",
                         qPrintable(m_options.requestLog));
    }
}

// The PDU is the frame without its address byte and its two CRC bytes. A read of 2 registers at
// 0x10 from slave 1 logs "1 3 0010 2". A single write of 0x1234 to 5 logs "1 6 0005 1 = 1234".
QByteArray RequestLogLine(const QByteArray& frame)
{
    const QByteArray pdu = frame.mid(1, frame.size() - 3);
    const int function = pdu.isEmpty() ? -1 : std::uint8_t(pdu[0]);
    const auto hex4 = [](std::uint16_t w) {
        return QByteArray::number(w, 16).toUpper().rightJustified(4, '0');
    };
    QByteArray line = QByteArray::number(std::uint8_t(frame[0])) + ' ' + QByteArray::number(function) + ' ';
    if ((function == 3 || function == 6) && pdu.size() == 5) {
        line += hex4(Word(pdu, 1)) + ' ';
        line += function == 3 ? QByteArray::number(Word(pdu, 3)) : "1 = " + hex4(Word(pdu, 3));
        return line;
    }
    // Only a write whose length agrees with its own count is decoded. Any other frame falls
    // through to the raw hex dump.
    if (function == 16 && pdu.size() >= 6 && pdu.size() == 6 + 2 * Word(pdu, 3)) {
        const int count = Word(pdu, 3);
        line += hex4(Word(pdu, 1)) + ' ' + QByteArray::number(count) + " =";
        for (int i = 0; i < count; ++i)
            line += ' ' + hex4(Word(pdu, 6 + 2 * i));
        return line;
    }
    return frame.toHex(' ');
}

void ModbusSlave::logRequest(const QByteArray& frame)
{
    if (m_requestLog.isOpen())
        m_requestLog.write(RequestLogLine(frame) + '\n');
}

void ModbusSlave::received(const QByteArray& bytes)
{
    // One read can hold several requests, or only part of one. The buffer carries the rest over to
    // the next call.
    m_buffer += bytes;
    takeCompleteFrames();
}

void ModbusSlave::takeCompleteFrames()
{
    // Answer as soon as a request of known length is complete: the master
    // needs nothing more, and the silent interval after it only separates
    // frames.
    for (;;) {
        const int length = RequestLength(m_buffer);
        // A function of unknown length stays in the buffer until lineIdle hands it over.
        if (length < 0 || m_buffer.size() < length)
            return;
        const QByteArray frame = m_buffer.left(length);
        m_buffer.remove(0, length);
        handleFrame(frame);
    }
}

void ModbusSlave::lineIdle()
{
    // Whatever is left at the silent interval is one frame: a function of
    // unknown length, or a broken fragment that fails its CRC.
    if (!m_buffer.isEmpty())
        handleFrame(m_buffer);
    m_buffer.clear();
}

void ModbusSlave::handleFrame(const QByteArray& frame)
{
    if (m_options.log) {
        std::printf("<- %s\n", frame.toHex(' ').constData());
        std::fflush(stdout);
    }
    if (!CrcMatches(frame))
        return;  // a damaged request is not answered
    const std::uint8_t address = std::uint8_t(frame[0]);
    // Requests for 255 and 0 are taken as well as the slave's own address, and from here on each
    // of them counts as heard.
    if (address != m_options.address && address != 255 && address != 0)
        return;
    ++m_heard;
    logRequest(frame);
    if (m_options.noAnswer)
        return;
    if (m_options.dropFirst > 0) {
        // A dropped request is not carried out either, not just left unanswered.
        --m_options.dropFirst;
        return;
    }
    // A device taken off the line partway through a write: the writes up to
    // the limit are carried out, then nothing more is answered.
    const std::uint8_t function = frame.size() > 1 ? std::uint8_t(frame[1]) : 0;
    // The count goes up only while a limit is set. With a limit of 2, writes 0 and 1 pass and the
    // third write sets m_gone, so it is not carried out. From then on reads go unanswered too.
    if (m_options.silentAfterWrites >= 0 && (function == 6 || function == 16) &&
        m_writesTaken++ >= m_options.silentAfterWrites)
        m_gone = true;
    if (m_gone)
        return;
    // CrcMatches demands at least 4 bytes, so the PDU holds at least the function byte that
    // execute reads.
    const QByteArray pdu = execute(frame.mid(1, frame.size() - 3));
    if (address == 0)
        return;  // broadcasts are carried out silently
    QByteArray answer = WithCrc(char(address) + pdu);
    // damaged is decided before the countdown, so badCrcFirst = 1 damages exactly the first
    // answer.
    const bool damaged = m_options.badCrc || m_options.badCrcFirst > 0;
    if (m_options.badCrcFirst > 0)
        --m_options.badCrcFirst;
    // XOR with a nonzero value always changes the CRC high byte, so the master must reject the
    // answer.
    if (damaged)
        answer[answer.size() - 1] = char(answer[answer.size() - 1] ^ 0x5A);
    if (m_options.log) {
        std::printf("-> %s\n", answer.toHex(' ').constData());
        std::fflush(stdout);
    }
    m_line.send(answer);
}

QByteArray ModbusSlave::execute(const QByteArray& pdu)
{
    const std::uint8_t function = std::uint8_t(pdu[0]);
    switch (function) {
    case 3: {
        if (pdu.size() != 5)
            return Exception(function, IllegalValue);
        const int count = Word(pdu, 3);
        // 125 registers make 250 data bytes, the most the one-byte count in the answer can hold.
        if (count < 1 || count > 125)
            return Exception(function, IllegalValue);
        if (const int fault = accessFault(Word(pdu, 1), count, false))
            return Exception(function, std::uint8_t(fault));
        return readHolding(Word(pdu, 1), count);
    }
    case 6: {
        if (pdu.size() != 5)
            return Exception(function, IllegalValue);
        const std::uint16_t value = Word(pdu, 3);
        // Function 6 is not range-checked here because writeRegisters runs accessFault itself.
        return writeRegisters(function, Word(pdu, 1), &value, 1);
    }
    case 16: {
        const int count = pdu.size() >= 6 ? Word(pdu, 3) : 0;
        // The count must agree with both the byte count field and the real PDU length. This also
        // keeps the loop below within the 123-word array.
        if (count < 1 || count > 123 || std::uint8_t(pdu[5]) != count * 2 || pdu.size() != 6 + count * 2)
            return Exception(function, IllegalValue);
        std::uint16_t words[123];
        for (int i = 0; i < count; ++i)
            words[i] = Word(pdu, 6 + 2 * i);
        return writeRegisters(function, Word(pdu, 1), words, count);
    }
    default:
        return Exception(function, IllegalFunction);
    }
}

// Returns 0 when access is allowed, otherwise the exception code to send.
int ModbusSlave::accessFault(std::uint16_t start, int count, bool write) const
{
    // A block past the last register is refused before anything else.
    if (start + count <= 0x10000) {
        for (int i = 0; i < count; ++i) {
            const std::uint16_t reg = std::uint16_t(start + i);
            // Registers are checked in rising order, so the lowest register in the block with a
            // configured exception decides the code.
            if (const auto it = m_options.exceptions.find(reg); it != m_options.exceptions.end())
                return it.value();
        }
    }
    return m_registers.accessFault(start, count, write);
}

QByteArray ModbusSlave::readHolding(std::uint16_t start, int count)
{
    QByteArray pdu;
    pdu.append(char(3));
    pdu.append(char(count * 2));
    for (int i = 0; i < count; ++i)
        AppendWord(pdu, m_registers.value(std::uint16_t(start + i)));
    return pdu;
}

QByteArray ModbusSlave::writeRegisters(std::uint8_t function, std::uint16_t start, const std::uint16_t* words,
                                       int count)
{
    // The check comes before any store, so a refused block leaves every register untouched.
    if (const int fault = accessFault(start, count, true))
        return Exception(function, std::uint8_t(fault));
    for (int i = 0; i < count; ++i)
        if (!m_options.ignoredWrites.contains(std::uint16_t(start + i)))
            m_registers.write(std::uint16_t(start + i), words[i]);
    // The service is told about the whole block, including registers whose writes were ignored.
    m_service.written(start, count);
    if (m_options.log && *m_service.lastEvent()) {
        std::printf("** %s\n", m_service.lastEvent());
        std::fflush(stdout);
    }
    QByteArray pdu;
    pdu.append(char(function));
    AppendWord(pdu, start);
    // Function 6 echoes the value written; function 16 echoes the register count.
    AppendWord(pdu, function == 6 ? words[0] : std::uint16_t(count));
    return pdu;
}

}  // namespace sim
