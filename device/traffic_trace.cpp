/*
 * Writes the traffic trace and decodes Modbus RTU frames into the text its lines carry. open
 * produces a descriptor that TrafficTrace owns and closes. InstallTrafficTrace publishes one trace
 * in two ways: through an atomic pointer that InstalledTrafficTrace reads, and through an
 * environment variable holding the descriptor number. DecodeModbusFrame checks the CRC and hands
 * the PDU, without the slave byte and CRC, to DecodePdu. DecodePdu names reads and writes of
 * functions 3, 6 and 16 and exception answers, and calls any other frame not understood.
 */
#include "device/traffic_trace.h"

#include <pravik/modbus_crc.h>
#include <pravik/trace_line.h>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pravik {

namespace {

std::atomic<TrafficTrace*> installedTrace{nullptr};

// Big-endian 16-bit word from two bytes, as Modbus sends registers; the caller ensures at + 1 lies
// inside the buffer.
std::uint16_t WordAt(const std::uint8_t* bytes, std::size_t at)
{
    return std::uint16_t(bytes[at] << 8 | bytes[at + 1]);
}

std::string Hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFFu);
    return text;
}

// "0x0100..0x0107 (8)", or "0x0100 (1)" for one register; register numbers
// wrap at 0xFFFF as on the wire.
std::string Range(unsigned start, unsigned count)
{
    // A count of 0 or 1 shows one address: start 0x0100 with count 0 gives "0x0100 (0)". For more,
    // the last address wraps through Hex4's mask: start 0xFFFE with count 4 gives "0xFFFE..0x0001
    // (4)".
    if (count <= 1)
        return Hex4(start) + " (" + std::to_string(count) + ")";
    return Hex4(start) + ".." + Hex4(start + count - 1) + " (" + std::to_string(count) + ")";
}

std::string Words(const std::uint8_t* bytes, std::size_t at, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        char word[8];
        // Word i is read big-endian from at + 2i; each caller first checks that the PDU size
        // covers count words.
        std::snprintf(word, sizeof word, " %04X", unsigned(WordAt(bytes, at + 2 * i)));
        text += word;
    }
    return text;
}

const char* ExceptionName(unsigned code)
{
    switch (code) {
    case 1:
        return "illegal function";
    case 2:
        return "illegal data address";
    case 3:
        return "illegal data value";
    case 4:
        return "device failure";
    case 5:
        return "acknowledge";
    case 6:
        return "device busy";
    default:
        return "unknown";
    }
}

// What the PDU (function code onwards, CRC cut off) says.
std::string DecodePdu(const std::uint8_t* pdu, std::size_t size, bool request)
{
    const unsigned function = pdu[0];
    const std::string fn = "function " + std::to_string(function);
    // The high bit marks an exception answer in either direction; its code is the next byte, or
    // "?" when the PDU is a single byte.
    if (function & 0x80)
        return "function " + std::to_string(function & 0x7F) + " exception " +
               (size >= 2 ? std::to_string(pdu[1]) + " (" + ExceptionName(pdu[1]) + ")" : std::string("?"));
    if (request) {
        // Function 3 and 6 requests are five bytes: the function, the address, then a count (3) or
        // the value (6).
        if ((function == 3 || function == 6) && size == 5)
            return function == 3 ? "read " + Range(WordAt(pdu, 1), WordAt(pdu, 3))
                                 : "write " + Hex4(WordAt(pdu, 1)) + " =" + Words(pdu, 3, 1);
        // A function 16 request is the function, the address, a count n, a byte count, then n
        // words, so it must be 6 + 2n bytes with a byte count of 2n; for n = 2 that is 10 bytes.
        if (function == 16 && size >= 6 && size == 6u + 2u * WordAt(pdu, 3) && pdu[5] == 2 * WordAt(pdu, 3))
            return "write " + Range(WordAt(pdu, 1), WordAt(pdu, 3)) + " =" + Words(pdu, 6, WordAt(pdu, 3));
        return fn + ", not understood";
    }
    // A read answer is the function, a byte count, then that many bytes, which must be even to
    // split into words.
    if (function == 3 && size >= 2 && size == 2u + pdu[1] && pdu[1] % 2 == 0)
        return "read answer, " + std::to_string(pdu[1] / 2) + (pdu[1] == 2 ? " word =" : " words =") +
               Words(pdu, 2, pdu[1] / 2u);
    if (function == 6 && size == 5)
        return "written " + Hex4(WordAt(pdu, 1)) + " =" + Words(pdu, 3, 1);
    // The function 16 answer echoes only the address and count, which is how its five bytes are
    // told from a request.
    if (function == 16 && size == 5)
        return "written " + Range(WordAt(pdu, 1), WordAt(pdu, 3));
    return fn + ", not understood";
}

}  // namespace

std::string DecodeModbusFrame(const std::uint8_t* bytes, std::size_t size, bool request)
{
    // Four bytes is the least that holds a slave address, a function code and the two CRC bytes.
    if (size < 4)
        return "frame too short (" + std::to_string(size) + " bytes)";
    const std::uint16_t crc = ModbusCrc(bytes, size - 2);
    // The CRC is computed over everything before its two bytes and travels low byte first.
    const bool crcGood = bytes[size - 2] == (crc & 0xFF) && bytes[size - 1] == (crc >> 8);
    // The PDU is size - 3 bytes, leaving out the slave byte before it and the CRC after it.
    return "slave " + std::to_string(bytes[0]) + " " + DecodePdu(bytes + 1, size - 3, request) +
           (crcGood ? ", CRC good" : ", CRC bad");
}

std::unique_ptr<TrafficTrace> TrafficTrace::open(const QString& path, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("cannot write the trace to %1: %2").arg(path, why);
        return nullptr;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no file name"));
    // Not truncated at open: only a regular file is emptied, once it is known
    // to be one. Non-blocking for the open only, so that a pipe nobody reads
    // is refused instead of hanging the start.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) {
        const int cause = errno;
        // Opening a folder for writing fails with EISDIR; a FIFO with no reader fails with ENXIO
        // because of O_NONBLOCK.
        if (cause == EISDIR)
            return fail(QStringLiteral("it is a folder"));
        if (cause == ENXIO)
            return fail(QStringLiteral("it is a pipe that nobody reads"));
        return fail(QString::fromLocal8Bit(std::strerror(cause)));
    }
    struct stat info {};
    // A folder that got past open, or an fstat failure, is also refused as a folder.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("it is a folder"));
    }
    if (S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
        const int cause = errno;
        ::close(fd);
        return fail(QString::fromLocal8Bit(std::strerror(cause)));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<TrafficTrace>(new TrafficTrace(fd));
}

TrafficTrace::~TrafficTrace()
{
    // A trace destroyed while installed uninstalls itself first, clearing the pointer and the
    // environment variable before its descriptor closes.
    if (installedTrace.load() == this)
        InstallTrafficTrace(nullptr);
    ::close(m_fd);
}

void TrafficTrace::frame(const char* direction, const std::string& port, const std::uint8_t* bytes,
                         std::size_t size, const std::string& decoded) const
{
    // A trace that cannot be written (a full disk) does not stop the task.
    static_cast<void>(trace::WriteLine(
        m_fd, trace::Line(trace::MonotonicMicroseconds(), direction, port, bytes, size, decoded)));
}

void InstallTrafficTrace(TrafficTrace* trace)
{
    installedTrace.store(trace);
    if (trace)
        ::setenv(trace::FdVariable, std::to_string(trace->fd()).c_str(), 1);
    else
        ::unsetenv(trace::FdVariable);
}

TrafficTrace* InstalledTrafficTrace()
{
    return installedTrace.load(std::memory_order_relaxed);
}

}  // namespace pravik
