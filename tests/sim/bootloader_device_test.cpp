// The bootloader personality on a recording line: request framing across
// arbitrary splits, checksums, faults, speed changes and the quit sequence.
#include "sim/bootloader_device.h"

#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

namespace {

// Stands in for the serial line: keeps every byte the device sends until take() and remembers the
// last speed set, starting at 9600 so that the device's own switch to 19200 on construction shows.
class RecordingLine : public sim::SimLine {
  public:
    void send(const QByteArray& bytes) override { sent += bytes; }
    void setSpeed(int baud) override { m_baud = baud; }
    int speed() const override { return m_baud; }

    QByteArray take()
    {
        QByteArray out = sent;
        sent.clear();
        return out;
    }
    QByteArray sent;

  private:
    int m_baud = 9600;
};

// Builds a page request: the letter, the page number high byte first, any data, then a 16-bit sum
// of every byte after the letter, high byte first. For 'E' and page 0x3FB the page bytes are 0x03
// and 0xFB, their sum is 0x00FE, so the request is 'E' 03 FB 00 FE.
QByteArray PageRequest(char letter, int page, const QByteArray& data = {})
{
    QByteArray request(1, letter);
    request.append(char(page >> 8)).append(char(page & 0xFF)).append(data);
    uint16_t sum = 0;
    for (int i = 1; i < request.size(); ++i)
        sum = uint16_t(sum + uint8_t(request[i]));
    return request.append(char(sum >> 8)).append(char(sum & 0xFF));
}

// One page of 256 bytes that differs by seed: Pattern(1) begins 1, 8, 15, and values past 255 wrap
// through the char conversion.
QByteArray Pattern(int seed)
{
    QByteArray data(256, '\0');
    for (int i = 0; i < 256; ++i)
        data[i] = char(i * 7 + seed);
    return data;
}

// The explicit length of 16 keeps the greeting's embedded and final zero bytes, which the plain
// C-string constructor would cut off.
const QByteArray Greeting("\xFFTAVRO BOOTLOAD\0", 16);

// Runs events for at least ms, and once more after that, so that a timer
// due within ms has fired however late this thread got to run.
void RunEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

TEST(BootloaderDevice, RequestsSplitAnywhereAreFramedAndChecked)
{
    RecordingLine line;
    sim::BootloaderDevice device(line, {});
    EXPECT_EQ(device.pageCount(), 1024);
    EXPECT_EQ(line.speed(), 19200);

    const QByteArray write = PageRequest('W', 0x3FB, Pattern(1));
    // Feeding the request one byte at a time checks that framing holds across any split.
    for (char c : write)
        device.received(QByteArray(1, c));
    EXPECT_EQ(line.take(), "FO");
    // Page 0x3FB is page 1019 of 1024, so its bytes start at 0x3FB * 256 in flash.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&device.flash()[0x3FB * 256]), 256), Pattern(1));
    // The version is expected to come from byte 1 of this page, here Pattern(1)[1] = 1 + 7 = 8.
    EXPECT_EQ(device.firmwareVersion()->major, int(uint8_t(Pattern(1)[1])));

    // A read and an echo probe in one chunk; the read answer carries its checksum.
    device.received(PageRequest('R', 0x3FB) + QByteArray(1, '\x02'));
    const QByteArray answer = line.take();
    // 256 data bytes and a two-byte checksum answer the read, then one byte answers the probe.
    ASSERT_EQ(answer.size(), 258 + 1);
    EXPECT_EQ(answer.left(256), Pattern(1));
    uint16_t sum = 0;
    for (char c : Pattern(1))
        sum = uint16_t(sum + uint8_t(c));
    EXPECT_EQ(uint8_t(answer[256]), sum >> 8);
    EXPECT_EQ(uint8_t(answer[257]), sum & 0xFF);
    EXPECT_EQ(answer[258], '\x03');

    // A damaged checksum is not answered and changes nothing.
    QByteArray damaged = PageRequest('E', 0x3FB);
    // Index 4 is the checksum's low byte, so 0xFE becomes 0xFF and the sum no longer matches.
    damaged[4] = char(damaged[4] + 1);
    device.received(damaged);
    EXPECT_TRUE(line.take().isEmpty());
    device.received(PageRequest('E', 0x3FB));
    EXPECT_EQ(line.take(), "O");
    // Once the page it came from is erased, no version is reported.
    EXPECT_FALSE(device.firmwareVersion());
}

TEST(BootloaderDevice, SmallFlashIgnoresPagesBeyondIt)
{
    RecordingLine line;
    sim::BootloaderOptions options;
    options.memorySizeCode = 1;
    sim::BootloaderDevice device(line, options);
    // Memory size code 1 gives 512 pages, numbered 0..511, so the write to 512 and the erase of
    // 600 below draw no answer.
    EXPECT_EQ(device.pageCount(), 512);
    device.received(PageRequest('W', 512, Pattern(2)));
    device.received(PageRequest('E', 600));
    EXPECT_TRUE(line.take().isEmpty());
    device.received(PageRequest('W', 507, Pattern(2)));
    EXPECT_EQ(line.take(), "FO");
}

TEST(BootloaderDevice, GreetingAnswerAndItsFaults)
{
    struct Case {
        sim::BootloaderOptions::GreetingFault fault;
        int size;
        int changedByte;
    };
    using F = sim::BootloaderOptions::GreetingFault;
    // Short drops the greeting answer's last byte, Long adds one, WrongByte changes the byte at
    // options.wrongByte; the greeting itself arrives split after 7 bytes.
    for (const Case& c :
         {Case{F::None, 16, -1}, Case{F::Short, 15, -1}, Case{F::Long, 17, -1}, Case{F::WrongByte, 16, 10}}) {
        RecordingLine line;
        sim::BootloaderOptions options;
        options.greetingFault = c.fault;
        options.wrongByte = 10;
        sim::BootloaderDevice device(line, options);
        device.received(Greeting.left(7));
        device.received(Greeting.mid(7));
        const QByteArray answer = line.take();
        ASSERT_EQ(answer.size(), c.size);
        QByteArray good("\x00\x01\x02\x03YXP-40\0\x02\0\0\0\0", 16);
        // Only the first 16 bytes are compared, so the extra byte of a long answer goes unchecked.
        for (int i = 0; i < std::min(c.size, 16); ++i)
            EXPECT_EQ(answer[i] == good[i], i != c.changedByte) << i;
    }
    RecordingLine line;
    sim::BootloaderDevice device(line, {});
    QByteArray wrong = Greeting;
    wrong[5] = 'X';
    device.received(wrong);
    EXPECT_TRUE(line.take().isEmpty());
}

TEST(BootloaderDevice, SpeedChangeSwitchesAtOnceAndConfirmsAfterwards)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    // The speed confirmation goes out from the event loop that RunEvents drives, which needs an
    // application object.
    QCoreApplication app(argc, argv);

    RecordingLine line;
    sim::BootloaderOptions options;
    // With noConfirmCount 1 the first speed change is not confirmed; the next one is.
    options.noConfirmCount = 1;
    sim::BootloaderDevice device(line, options);
    // A speed request is 'S', a code and its complement: 0x07 + 0xF8 = 0xFF.
    device.received(QByteArray("S\x07\xF8", 3));  // first change: switched but not confirmed
    EXPECT_EQ(line.speed(), 57600);
    RunEvents(20);
    EXPECT_TRUE(line.take().isEmpty());

    device.received(QByteArray("S\x03\xFC", 3));
    EXPECT_EQ(line.speed(), 115200);
    EXPECT_TRUE(line.sent.isEmpty());  // the UART is reconfigured before 'O' goes out
    RunEvents(20);
    EXPECT_EQ(line.take(), "O");

    // The complement of 0x0B would be 0xF4; 0xF5 sums to 0x100.
    device.received(QByteArray("S\x0B\xF5", 3));  // complement wrong: ignored
    RunEvents(20);
    EXPECT_EQ(line.speed(), 115200);
    EXPECT_TRUE(line.take().isEmpty());
}

TEST(BootloaderDevice, FailingPageFailsItsFirstTriesThenSucceeds)
{
    RecordingLine line;
    sim::BootloaderOptions options;
    options.failPage = 3;
    options.failCount = 2;
    // The failing page's first failCount writes get failReply instead of the usual "FO".
    options.failReply = "OK";
    sim::BootloaderDevice device(line, options);
    device.received(PageRequest('W', 3, Pattern(3)));
    EXPECT_EQ(line.take(), "OK");
    device.received(PageRequest('W', 3, Pattern(3)));
    EXPECT_EQ(line.take(), "OK");
    // The test takes 0xFF as the unwritten flash value, so the failed writes stored nothing.
    EXPECT_EQ(device.flash()[3 * 256], 0xFF);
    device.received(PageRequest('W', 3, Pattern(3)));
    EXPECT_EQ(line.take(), "FO");
    EXPECT_EQ(device.flash()[3 * 256], uint8_t(Pattern(3)[0]));
}

TEST(BootloaderDevice, QuitSequenceHandsBackAndMayDestroyTheDevice)
{
    RecordingLine line;
    auto device = std::make_unique<sim::BootloaderDevice>(line, sim::BootloaderOptions{});
    int quits = 0;
    // Resetting the pointer inside the handler destroys the device during its own received call;
    // the test passes only if received then touches nothing more and the trailing bytes draw no
    // answer.
    device->setQuitHandler([&] {
        ++quits;
        device.reset();  // the host replaces the personality from inside the handler
    });
    // Two Qs alone do not end the bootloader; the third in the next chunk does.
    device->received(QByteArray("QQ"));
    EXPECT_EQ(quits, 0);
    device->received(QByteArray("Q\x01\x02"));  // bytes after the quit sequence are not for the bootloader
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(device);
    EXPECT_TRUE(line.take().isEmpty());
}

TEST(BootloaderDevice, CommandLineValuesAreChecked)
{
    struct Case {
        QStringList args;
        bool ok;
    };
    // Parsing accepts every case; BootloaderOptionsFrom rejects the values: memory code 256,
    // greeting byte 3 while byte 10 passes, page 1024 beyond the default pages 0..1023, a page
    // without its count, and a negative no-confirm count.
    const Case cases[] = {
        {{"--boot-memcode", "1", "--boot-fail-page", "507:6", "--boot-bad-greeting", "byte10"}, true},
        {{"--boot-memcode", "256"}, false},
        {{"--boot-bad-greeting", "byte3"}, false},
        {{"--boot-bad-greeting", "garbled"}, false},
        {{"--boot-fail-page", "1024:1"}, false},
        {{"--boot-fail-page", "12"}, false},
        {{"--boot-no-confirm", "-2"}, false},
    };
    for (const Case& c : cases) {
        QCommandLineParser parser;
        sim::AddBootloaderOptions(parser);
        ASSERT_TRUE(parser.parse(QStringList{"pravik-sim"} + c.args)) << c.args.join(' ').toStdString();
        QString error;
        auto options = sim::BootloaderOptionsFrom(parser, &error);
        EXPECT_EQ(options.has_value(), c.ok) << c.args.join(' ').toStdString();
        // An error text is expected exactly when no options come back.
        EXPECT_EQ(error.isEmpty(), c.ok);
    }
}

}  // namespace
