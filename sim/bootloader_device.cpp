/*
 * Simulates a serial bootloader on a SimLine, configured by BootloaderOptions that
 * BootloaderOptionsFrom reads from the command line after AddBootloaderOptions has registered
 * them. received gathers bytes into m_request until expectedLength of its first byte is reached,
 * then handle dispatches the request to the greeting, speed, page or quit handlers. Those handlers
 * change m_flash (one byte vector, 0xFF where erased) and the line speed, and they answer through
 * reply. reply drops an answer whenever the peer's speed, read through m_peerSpeed (for example
 * from a TtySpeedProbe), differs from the line's speed. After "QQQ" the flash is dumped and the
 * quit handler runs, and from then on further bytes are ignored.
 */
#include "sim/bootloader_device.h"

#include <QCommandLineParser>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace sim {

namespace {

constexpr int BaseSpeed = 19200;  // the bootloader's speed after a restart and after quitting
// The length argument keeps the trailing NUL, so the greeting is exactly the 16 bytes that
// expectedLength asks for after 0xFF.
const QByteArray Greeting("\xFFTAVRO BOOTLOAD\0", 16);
const QByteArray Identification("YXP-40\0", 7);

struct SpeedCode {
    uint8_t code;
    int baud;
};
// A speed request must carry one of these codes followed by its bitwise complement.
constexpr std::array<SpeedCode, 3> SpeedCodes = {{{0x03, 115200}, {0x07, 57600}, {0x0B, 38400}}};

// The sum wraps at 16 bits, and bytes are added as unsigned: 0xFF and 0x02 give 0x0101.
uint16_t Sum(const QByteArray& bytes, int from, int count)
{
    uint16_t sum = 0;
    for (int i = from; i < from + count; ++i)
        sum = uint16_t(sum + uint8_t(bytes[i]));
    return sum;
}

// Parses "P:N".
bool ParsePair(const QString& text, int* first, int* second)
{
    // "3:2" sets 3 and 2; "3" or "3:2:1" returns false with both outputs untouched. Base 0 also
    // accepts a "0x" prefix.
    const QStringList parts = text.split(':');
    bool ok1 = false, ok2 = false;
    if (parts.size() == 2) {
        *first = parts[0].toInt(&ok1, 0);
        *second = parts[1].toInt(&ok2, 0);
    }
    return ok1 && ok2;
}

}  // namespace

void AddBootloaderOptions(QCommandLineParser& parser)
{
    parser.addOptions({
        {"boot-memcode", "Bootloader memory size code: 0 or 1 = 512 pages, 2-255 = 1024 pages (default 2).",
         "code"},
        {"boot-bad-greeting",
         "Damage the greeting answer: short (15 bytes), long (17 bytes) or byteN (change answer byte N, "
         "4-10).",
         "fault"},
        {"boot-fail-page", "Fail the first N writes or erases of page P.", "P:N"},
        {"boot-fail-reply", "Reply to a failed page write (default: none), e.g. OK or F.", "text"},
        {"boot-write-reply", "Reply to a good page write (default FO); bytes before FO are allowed.", "text"},
        {"boot-no-confirm",
         "Send no 'O' after the first N speed changes (-1: never); the speed still changes.", "N"},
        {"boot-ignore-speed", "Ignore the first N speed changes: no switch and no 'O' (-1: all).", "N"},
        {"boot-blank", "Start the bootloader with an erased flash (no firmware version)."},
        {"boot-flash-dump", "Write the flash to this file at the quit sequence and at exit.", "file"},
        {"boot-log", "Append one line per bootloader request to this file.", "file"},
    });
}

std::optional<BootloaderOptions> BootloaderOptionsFrom(const QCommandLineParser& parser, QString* error)
{
    BootloaderOptions o;
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return std::nullopt;
    };
    // ok is shared, and each toInt call sets it afresh, so a stale true cannot leak between
    // options.
    bool ok = true;
    if (parser.isSet("boot-memcode")) {
        o.memorySizeCode = parser.value("boot-memcode").toInt(&ok, 0);
        if (!ok || o.memorySizeCode < 0 || o.memorySizeCode > 255)
            return fail("--boot-memcode takes 0 to 255");
    }
    if (parser.isSet("boot-bad-greeting")) {
        const QString fault = parser.value("boot-bad-greeting");
        if (fault == "short") {
            o.greetingFault = BootloaderOptions::GreetingFault::Short;
        } else if (fault == "long") {
            o.greetingFault = BootloaderOptions::GreetingFault::Long;
        } else if (fault.startsWith("byte")) {
            o.greetingFault = BootloaderOptions::GreetingFault::WrongByte;
            // "byte7" leaves "7"; 4 to 10 lies inside the answer even when the Short fault removes
            // its last byte.
            o.wrongByte = fault.mid(4).toInt(&ok);
            if (!ok || o.wrongByte < 4 || o.wrongByte > 10)
                return fail("--boot-bad-greeting byteN takes N from 4 to 10");
        } else {
            return fail("--boot-bad-greeting takes short, long or byteN");
        }
    }
    if (parser.isSet("boot-fail-page")) {
        // A count of 0 parses fine and makes failThisTry never fail.
        if (!ParsePair(parser.value("boot-fail-page"), &o.failPage, &o.failCount) || o.failPage < 0 ||
            o.failPage > 1023 || o.failCount < 0)
            return fail("--boot-fail-page takes P:N, a page 0-1023 and a count");
    }
    if (parser.isSet("boot-fail-reply"))
        o.failReply = parser.value("boot-fail-reply").toLatin1();
    if (parser.isSet("boot-write-reply"))
        o.writeReply = parser.value("boot-write-reply").toLatin1();
    if (parser.isSet("boot-no-confirm")) {
        o.noConfirmCount = parser.value("boot-no-confirm").toInt(&ok);
        if (!ok || o.noConfirmCount < -1)
            return fail("--boot-no-confirm takes a count or -1");
    }
    if (parser.isSet("boot-ignore-speed")) {
        o.ignoreSpeedCount = parser.value("boot-ignore-speed").toInt(&ok);
        if (!ok || o.ignoreSpeedCount < -1)
            return fail("--boot-ignore-speed takes a count or -1");
    }
    // An unset option's value is an empty string, which dumpFlash's and log's callers treat as
    // off.
    o.blankFlash = parser.isSet("boot-blank");
    o.flashDump = parser.value("boot-flash-dump");
    o.requestLog = parser.value("boot-log");
    return o;
}

// m_pageCount reads m_options and m_flash reads m_pageCount, which relies on members being
// initialised in declaration order. The codes 0 and 1 give 512 pages, and every other code gives
// 1024.
BootloaderDevice::BootloaderDevice(SimLine& line, BootloaderOptions options)
    : m_line(line), m_options(std::move(options)), m_pageCount(m_options.memorySizeCode < 2 ? 512 : 1024),
      m_flash(std::size_t(m_pageCount) * PageSize, 0xFF)
{
    m_line.setSpeed(BaseSpeed);
}

BootloaderDevice::~BootloaderDevice()
{
    // Together with quit, this writes the dump both at the quit sequence and at destruction.
    if (!m_options.flashDump.isEmpty())
        dumpFlash(m_options.flashDump);
}

void BootloaderDevice::setFirmwareVersion(int major, int minor, int build)
{
    // The version sits in the fifth page from the end (page 1019 of 1024) as minor, major, then
    // build low byte and high byte; build 0x0102 stores 0x02 and then 0x01.
    uint8_t* info = &m_flash[std::size_t(m_pageCount - 5) * PageSize];
    info[0] = uint8_t(minor);
    info[1] = uint8_t(major);
    info[2] = uint8_t(build & 0xFF);
    info[3] = uint8_t(build >> 8);
}

std::optional<BootloaderDevice::FirmwareVersion> BootloaderDevice::firmwareVersion() const
{
    const uint8_t* info = &m_flash[std::size_t(m_pageCount - 5) * PageSize];
    // An erased first byte means no version, so a minor number of 255 also reads as none.
    if (info[0] == 0xFF)
        return std::nullopt;
    return FirmwareVersion{info[1], info[0], info[2] | info[3] << 8};
}

bool BootloaderDevice::dumpFlash(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(reinterpret_cast<const char*>(m_flash.data()), qint64(m_flash.size()));
    return file.commit();
}

int BootloaderDevice::expectedLength(uint8_t first)
{
    switch (first) {
    case 0xFF:
        return 16;
    case 'S':
    case 'Q':
        return 3;
    case 'R':
    case 'E':
        return 5;
    case 'W':
        // A page write is the letter, two page bytes, the page data and two checksum bytes.
        return 3 + PageSize + 2;
    default:
        // Any other first byte is a whole request of one byte, answered by handle with that byte
        // plus one.
        return 1;  // an echo probe
    }
}

bool BootloaderDevice::inStep() const
{
    // Without a peer speed (no callback, or a speed of 0) every answer is sent.
    const int peer = m_peerSpeed ? m_peerSpeed() : 0;
    return peer <= 0 || peer == m_line.speed();
}

void BootloaderDevice::reply(const QByteArray& bytes)
{
    if (inStep())
        m_line.send(bytes);
    else
        log(QString("answer lost at %1 bit/s").arg(m_line.speed()));
}

void BootloaderDevice::received(const QByteArray& bytes)
{
    if (m_restarting)
        return;  // the device is on its way back to its firmware
    for (char c : bytes) {
        m_request.append(c);
        // The request is copied and the buffer cleared before handling, so the next byte starts a
        // new request.
        if (m_request.size() == expectedLength(uint8_t(m_request[0]))) {
            const QByteArray request = m_request;
            m_request.clear();
            if (handle(request)) {
                m_restarting = true;
                // The device restarts into its firmware; the handler may replace
                // (and destroy) this personality, so nothing here is touched after it.
                auto handler = m_quitHandler;
                if (handler)
                    handler();
                return;
            }
        }
    }
}

bool BootloaderDevice::handle(const QByteArray& request)
{
    switch (uint8_t(request[0])) {
    case 0xFF:
        answerGreeting(request);
        break;
    case 'S':
        changeSpeed(request);
        break;
    case 'R':
    case 'W':
    case 'E':
        pageRequest(request);
        break;
    case 'Q':
        // A 'Q' request other than "QQQ", such as "QQX", gets no answer.
        if (request == "QQQ") {
            quit();
            return true;
        }
        break;
    default:
        log(QString("echo %1").arg(uint8_t(request[0])));
        // For example, 'A' (65) is answered with 'B' (66).
        reply(QByteArray(1, char(uint8_t(request[0]) + 1)));
        break;
    }
    return false;
}

void BootloaderDevice::answerGreeting(const QByteArray& request)
{
    // The whole 16-byte request must match; a damaged greeting gets no answer.
    if (request != Greeting) {
        log("greeting damaged");
        return;
    }
    QByteArray answer(16, '\0');
    // Bytes 0 to 3 hold bootValue, most significant byte first; the identification fills bytes 4
    // to 10, and bytes 13 to 15 stay zero.
    for (int i = 0; i < 4; ++i)
        answer[i] = char(m_options.bootValue >> (24 - 8 * i));
    answer.replace(4, Identification.size(), Identification);
    answer[11] = char(m_options.memorySizeCode);
    answer[12] = char(m_options.answerByte12);
    switch (m_options.greetingFault) {
    case BootloaderOptions::GreetingFault::None:
        break;
    case BootloaderOptions::GreetingFault::Short:
        answer.chop(1);
        break;
    case BootloaderOptions::GreetingFault::Long:
        answer.append('\0');
        break;
    case BootloaderOptions::GreetingFault::WrongByte:
        // XOR with 0x20 changes a single bit of the chosen byte.
        answer[m_options.wrongByte] = char(answer[m_options.wrongByte] ^ 0x20);
        break;
    }
    log(QString("greeting %1 bytes").arg(answer.size()));
    reply(answer);
}

void BootloaderDevice::changeSpeed(const QByteArray& request)
{
    const uint8_t code = uint8_t(request[1]);
    auto it = std::find_if(SpeedCodes.begin(), SpeedCodes.end(),
                           [code](const SpeedCode& s) { return s.code == code; });
    // The third byte must be the complement of the code: code 0x07 needs 0xF8.
    if (it == SpeedCodes.end() || uint8_t(request[2]) != uint8_t(~code)) {
        log("speed request damaged");
        return;
    }
    ++m_speedChanges;
    const int baud = it->baud;
    // With a count of -1 every change is ignored; otherwise the first N are. An ignored change
    // neither switches the speed nor answers.
    if (m_options.ignoreSpeedCount < 0 || m_speedChanges <= m_options.ignoreSpeedCount) {
        log(QString("speed %1 ignored").arg(baud));
        return;
    }
    // counted numbers only the changes that took effect. With an ignore count of 2 and a
    // no-confirm count of 1, the 3rd request counts as 1 and goes unconfirmed, and the 4th counts
    // as 2 and is confirmed. A no-confirm count of -1 confirms none.
    const int counted = m_speedChanges - std::max(m_options.ignoreSpeedCount, 0);
    const bool confirm = m_options.noConfirmCount >= 0 && counted > m_options.noConfirmCount;
    log(QString("speed %1%2").arg(baud).arg(confirm ? "" : " unconfirmed"));
    m_line.setSpeed(baud);
    // The 'O' leaves after a delay at the new speed, so reply drops it unless the peer has
    // switched by then. Qt drops the call if m_timers is destroyed first.
    if (confirm)
        QTimer::singleShot(m_options.confirmDelayMs, &m_timers, [this] { reply("O"); });
}

bool BootloaderDevice::failThisTry(int page)
{
    // Reads return before this point, so only writes and erases of the chosen page use up the
    // failCount tries.
    if (page != m_options.failPage || m_failedTries >= m_options.failCount)
        return false;
    ++m_failedTries;
    return true;
}

void BootloaderDevice::pageRequest(const QByteArray& request)
{
    const char letter = request[0];
    // Only the low two bits of the second byte count, giving pages 0 to 1023: 0x01 and 0x23 give
    // page 0x123 (291).
    const int page = (uint8_t(request[1]) & 0x03) << 8 | uint8_t(request[2]);
    const int dataSize = letter == 'W' ? PageSize : 0;
    // The checksum follows the data with its high byte first, and it covers the two page bytes
    // plus the data.
    const uint16_t checksum = uint16_t(uint8_t(request[3 + dataSize]) << 8 | uint8_t(request[4 + dataSize]));
    // This gives labels such as "W 0123" for the log.
    const QString what = QString("%1 %2").arg(letter).arg(page, 4, 16, QChar('0')).toUpper();
    if (Sum(request, 1, 2 + dataSize) != checksum) {
        log(what + " checksum");
        return;
    }
    // On a 512-page flash, pages 512 to 1023 pass the checksum but are refused here without an
    // answer.
    if (page >= m_pageCount) {
        log(what + " beyond flash");
        return;
    }
    uint8_t* at = &m_flash[std::size_t(page) * PageSize];
    if (letter == 'R') {
        // A read answers with the page followed by its 16-bit sum, high byte first.
        QByteArray contents(reinterpret_cast<const char*>(at), PageSize);
        const uint16_t sum = Sum(contents, 0, PageSize);
        contents.append(char(sum >> 8)).append(char(sum & 0xFF));
        log(what);
        reply(contents);
        return;
    }
    if (failThisTry(page)) {
        log(what + " fail");
        // A failed write is answered only when failReply is set, and a failed erase is never
        // answered.
        if (letter == 'W' && !m_options.failReply.isEmpty())
            reply(m_options.failReply);
        return;
    }
    if (letter == 'W')
        std::copy(request.begin() + 3, request.begin() + 3 + PageSize, at);
    else
        std::fill(at, at + PageSize, 0xFF);
    log(what + " ok");
    reply(letter == 'W' ? m_options.writeReply : QByteArray("O"));
}

void BootloaderDevice::quit()
{
    log("quit");
    if (!m_options.flashDump.isEmpty())
        dumpFlash(m_options.flashDump);
}

void BootloaderDevice::log(const QString& line)
{
    if (m_options.requestLog.isEmpty())
        return;
    // The file is opened and appended to for each line, so every line is on disk as soon as it is
    // logged.
    QFile file(m_options.requestLog);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((line + '\n').toLatin1());
}

TtySpeedProbe::TtySpeedProbe(const QString& ttyPath)
{
    // When opening fails, m_fd stays negative and speed reports 0, which inStep treats as no peer
    // speed.
    m_fd = ::open(QFile::encodeName(ttyPath).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

TtySpeedProbe::~TtySpeedProbe()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int TtySpeedProbe::speed() const
{
    termios tio{};
    if (m_fd < 0 || ::tcgetattr(m_fd, &tio) != 0)
        return 0;
    // The output speed constant is mapped back to bit/s, covering only the speeds listed here.
    switch (::cfgetospeed(&tio)) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 0;  // a speed no device uses: not checked
    }
}

}  // namespace sim
