// The traffic trace's file and its decoding of Modbus frames.
#include "device/traffic_trace.h"

#include <pravik/modbus_crc.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace pravik;

namespace {

// The frame with its CRC appended.
std::vector<std::uint8_t> Framed(std::vector<std::uint8_t> bytes)
{
    // The CRC covers every byte already in the frame and goes after it low byte first, so a frame
    // of n bytes comes back with n + 2, the low CRC byte at index n and the high one last.
    const std::uint16_t crc = ModbusCrc(bytes.data(), bytes.size());
    bytes.push_back(std::uint8_t(crc & 0xFF));
    bytes.push_back(std::uint8_t(crc >> 8));
    return bytes;
}

// One row of the decode table: the raw bytes, whether they are decoded as a request or as an
// answer, and the exact text the decoder must return.
struct DecodeCase {
    std::vector<std::uint8_t> frame;
    bool request;
    const char* decoded;
};

TEST(TrafficTrace, FramesAreDecodedWithSlaveFunctionRegistersValuesExceptionAndCrc)
{
    // Damaged in the CRC's high byte, and in its low byte only.
    std::vector<std::uint8_t> damaged = Framed({0x01, 0x03, 0x00, 0x21, 0x00, 0x01});
    // The CRC's high byte is the last one appended, so flipping bits there breaks the check while
    // the body still decodes as a read of one register at 0x0021.
    damaged.back() ^= 0x5A;
    std::vector<std::uint8_t> damagedLow = Framed({0x01, 0x03, 0x02, 0x12, 0x34});
    // Index size() - 2 is the CRC's low byte, and one flipped bit there is enough for "CRC bad";
    // the body is an answer with byte count 2, so one word, 1234.
    damagedLow[damagedLow.size() - 2] ^= 0x01;
    // Worked ranges: start 0x0028 with count 6 ends at 0x0028 + 6 - 1 = 0x002D, and start 0xFFFF
    // with count 2 wraps to 0x0000. Function bytes 0x83 and 0x90 are functions 3 and 16 with the
    // top bit set, so they decode as exceptions with codes 2 and 160. The same function-6 bytes
    // read as "write" when they are a request and as "written" when they are an answer.
    const DecodeCase cases[] = {
        {Framed({0xFF, 0x03, 0x00, 0x21, 0x00, 0x01}), true, "slave 255 read 0x0021 (1), CRC good"},
        {Framed({0x01, 0x03, 0x00, 0x28, 0x00, 0x06}), true, "slave 1 read 0x0028..0x002D (6), CRC good"},
        {Framed({0x01, 0x03, 0x04, 0x12, 0x34, 0xAB, 0xCD}), false,
         "slave 1 read answer, 2 words = 1234 ABCD, CRC good"},
        {Framed({0x01, 0x06, 0x01, 0x00, 0x00, 0x07}), true, "slave 1 write 0x0100 = 0007, CRC good"},
        {Framed({0x01, 0x06, 0x01, 0x00, 0x00, 0x07}), false, "slave 1 written 0x0100 = 0007, CRC good"},
        {Framed({0x01, 0x10, 0xFF, 0xFF, 0x00, 0x02, 0x04, 0x00, 0x01, 0x00, 0x02}), true,
         "slave 1 write 0xFFFF..0x0000 (2) = 0001 0002, CRC good"},
        {Framed({0x01, 0x10, 0x00, 0x60, 0x00, 0x02}), false, "slave 1 written 0x0060..0x0061 (2), CRC good"},
        {Framed({0x01, 0x83, 0x02}), false,
         "slave 1 function 3 exception 2 (illegal data address), CRC good"},
        {Framed({0x01, 0x90, 0xA0}), false, "slave 1 function 16 exception 160 (unknown), CRC good"},
        {damaged, true, "slave 1 read 0x0021 (1), CRC bad"},
        {damagedLow, false, "slave 1 read answer, 1 word = 1234, CRC bad"},
        // A count that disagrees with the bytes, a function nobody uses.
        {Framed({0x01, 0x10, 0x00, 0x60, 0x00, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02}), true,
         "slave 1 function 16, not understood, CRC good"},
        {Framed({0x01, 0x03, 0x03, 0x00, 0x01, 0x02}), false, "slave 1 function 3, not understood, CRC good"},
        {Framed({0x01, 0x2B}), false, "slave 1 function 43, not understood, CRC good"},
        {{0x01, 0x03, 0x00}, false, "frame too short (3 bytes)"},
    };
    // Each frame is passed with its full length, CRC included; the three-byte case has no CRC
    // appended and is reported only by its length.
    for (const DecodeCase& c : cases)
        EXPECT_EQ(DecodeModbusFrame(c.frame.data(), c.frame.size(), c.request), c.decoded);
}

// An empty array on a failed open makes the line-count assertion below fail when the file cannot
// be read.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(TrafficTrace, ARegularFileIsEmptiedAFolderRefusedAPipeWrittenAsItIs)
{
    QTemporaryDir dir;
    QString error;

    // A regular file starts empty and gets one line a frame.
    const QString file = dir.filePath(QStringLiteral("trace.txt"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old text is longer than both new lines together, so a file opened without truncation
    // would show it as extra text.
    old.write("an earlier trace, much longer than the new one\n");
    old.close();
    {
        // The trace lives only in this block, so it is destroyed before the file is read back.
        const std::unique_ptr<TrafficTrace> trace = TrafficTrace::open(file, &error);
        ASSERT_TRUE(trace) << error.toStdString();
        const std::uint8_t bytes[] = {0xFF, 0x03};
        // Each frame becomes one tab-separated line: a leading number, then direction, port, the
        // bytes as lowercase hex pairs and the note; with no bytes the byte field is "-".
        trace->frame("tx", "COM3", bytes, sizeof bytes, "two bytes");
        trace->frame("rx", "COM3", nullptr, 0, "time-out");
    }
    // Two newline-terminated lines split into three parts, the last one empty.
    const QList<QByteArray> lines = ReadAll(file).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("\ttx\tCOM3\tff 03\ttwo bytes")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("\trx\tCOM3\t-\ttime-out")) << lines[1].toStdString();
    // The leading field of the second line is not smaller than that of the first.
    EXPECT_LE(lines[0].split('\t')[0].toULongLong(), lines[1].split('\t')[0].toULongLong());

    // A folder, also behind a link, is refused in words.
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(dir.path(), link));
    // The folder and a symbolic link to it must both be refused with the same ending of the
    // message.
    for (const QString& folder : {dir.path(), link}) {
        EXPECT_FALSE(TrafficTrace::open(folder, &error));
        EXPECT_TRUE(error.endsWith(QStringLiteral("it is a folder"))) << error.toStdString();
    }
    EXPECT_FALSE(TrafficTrace::open(dir.filePath(QStringLiteral("no/such/folder/trace")), &error));
    EXPECT_FALSE(error.isEmpty());

    // A pipe is not truncated and is written to as it is; without a reader
    // it is refused at once instead of blocking the start.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(TrafficTrace::open(fifo, &error));
    EXPECT_TRUE(error.endsWith(QStringLiteral("it is a pipe that nobody reads"))) << error.toStdString();
    // Opening the read end with O_NONBLOCK returns at once without a writer, so this call cannot
    // hang; once it is open, the next TrafficTrace::open finds a reader.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        const std::unique_ptr<TrafficTrace> trace = TrafficTrace::open(fifo, &error);
        ASSERT_TRUE(trace) << error.toStdString();
        trace->frame("rx", "COM1", nullptr, 0, "time-out");
    }
    char got[128] = {};
    // Reading one byte less than the buffer keeps it null-terminated for the failure message.
    const ssize_t n = ::read(reader, got, sizeof got - 1);
    ::close(reader);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(QByteArray(got, int(n)).endsWith("\trx\tCOM1\t-\ttime-out\n")) << got;
}

TEST(TrafficTrace, InstallingHandsTheDescriptorToTheLoader)
{
    QTemporaryDir dir;
    QString error;
    {
        const std::unique_ptr<TrafficTrace> trace =
            TrafficTrace::open(dir.filePath(QStringLiteral("t")), &error);
        ASSERT_TRUE(trace);
        InstallTrafficTrace(trace.get());
        EXPECT_EQ(InstalledTrafficTrace(), trace.get());
        // Installing also exports the trace's descriptor number in FWLINK_TRACE_FD.
        EXPECT_EQ(qgetenv("FWLINK_TRACE_FD"), QByteArray::number(trace->fd()));
    }
    // A trace that goes uninstalls itself.
    EXPECT_EQ(InstalledTrafficTrace(), nullptr);
    // Destroying the installed trace clears both the installed pointer and the environment
    // variable.
    EXPECT_FALSE(qEnvironmentVariableIsSet("FWLINK_TRACE_FD"));
}

}  // namespace
