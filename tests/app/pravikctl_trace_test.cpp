// pravikctl's traffic trace against the virtual device, which logs every
// frame it hears and sends: the trace must hold the same frames, in the same
// order, each decoded.
#include "tests/app/pravikctl_process.h"
#include "tests/support/wire_peer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pravik::testing;

namespace {

// This is the COM number shared by the simulated device and pravikctl's --port.
constexpr int Port = 27;

// Holds fields 1, 3 and 4 of a trace line's five tab-separated fields; fields 0 and 2 are not
// checked.
struct TraceLine {
    QString direction;
    QString bytes;
    QString decoded;
};

// Used only to print a trace in failure messages.
QString Text(const QList<TraceLine>& lines)
{
    QString text;
    for (const TraceLine& line : lines)
        text += line.direction + QLatin1Char(' ') + line.bytes + QLatin1Char(' ') + line.decoded +
                QLatin1Char('\n');
    return text;
}

// An unreadable file gives an empty list. Any line without exactly five fields replaces the whole
// result with one "malformed" line holding that text, so a count check fails and shows it.
QList<TraceLine> ReadTrace(const QString& path)
{
    QFile file(path);
    QList<TraceLine> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QString& line :
         QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() != 5)
            return {{QStringLiteral("malformed"), line, {}}};
        lines << TraceLine{f[1], f[3], f[4]};
    }
    return lines;
}

// The frames of the trace as the device's log prints them: "<- " for what
// the device heard, "-> " for what it sent.
QStringList AsDeviceLog(const QList<TraceLine>& trace)
{
    // A bytes field of "-" records a try that got nothing back, so there is no frame to compare. A
    // tx line is what the device heard, hence "<- ".
    QStringList frames;
    for (const TraceLine& line : trace)
        if (line.bytes != QStringLiteral("-"))
            frames << (line.direction == QStringLiteral("tx") ? QStringLiteral("<- ")
                                                              : QStringLiteral("-> ")) +
                          line.bytes;
    return frames;
}

QStringList DeviceFrames(SimPeer& sim)
{
    // Only lines of an arrow, a space, then lowercase hex and spaces count, so the trace must
    // print bytes in lowercase for the lists to compare equal.
    static const QRegularExpression Frame(QStringLiteral("^(<-|->) [0-9a-f ]+$"));
    QStringList frames;
    for (const QString& line : sim.output().split(QLatin1Char('\n')))
        if (Frame.match(line).hasMatch())
            frames << line;
    return frames;
}

class PravikctlTrace : public ::testing::Test {
  protected:
    PortsFolder m_ports;
    QTemporaryDir m_dir;

    void SetUp() override
    {
        // The data folder, where backups go, lies inside the temporary folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    }
    QString trace() const { return m_dir.filePath(QStringLiteral("trace.txt")); }
    Outcome run(const QStringList& args)
    {
        // Every run traces to trace.txt in the temporary folder, and the test's own arguments
        // follow.
        return RunPravikctl(QStringList{QStringLiteral("--port"), QStringLiteral("COM%1").arg(Port),
                                        QStringLiteral("--speed"), QStringLiteral("115200"),
                                        QStringLiteral("--trace"), trace()} +
                            args);
    }
};

TEST_F(PravikctlTrace, TheTraceOfAReadHoldsEveryFrameTheDeviceLogged)
{
    SimPeer sim(m_ports, Port,
                {QStringLiteral("--kind"), QStringLiteral("19"), QStringLiteral("--speed"),
                 QStringLiteral("115200"), QStringLiteral("--log")});
    ASSERT_TRUE(sim.ready());
    const Outcome r = run({QStringLiteral("--no-backup"), QStringLiteral("read")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    const QList<TraceLine> lines = ReadTrace(trace());
    const QStringList traced = AsDeviceLog(lines);
    // More than 20 frames shows that the read's many requests were traced, not just the first.
    ASSERT_GT(traced.size(), 20);
    // The device's log can lag behind the command's exit. Waiting for the last frame keeps the
    // comparison from seeing a partial log.
    ASSERT_TRUE(sim.waitForOutput(traced.last()));
    EXPECT_EQ(traced, DeviceFrames(sim));
    // Every line is a frame: request, answer, request, answer, each decoded.
    ASSERT_EQ(lines.size(), traced.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Requests sit on even lines and answers on odd ones. With no --address given, every frame
        // is for slave 255.
        EXPECT_EQ(lines[i].direction, i % 2 ? QStringLiteral("rx") : QStringLiteral("tx"));
        EXPECT_TRUE(lines[i].decoded.startsWith(i % 2 ? QStringLiteral("slave 255 read answer, ")
                                                      : QStringLiteral("slave 255 read 0x")))
            << lines[i].decoded.toStdString();
        EXPECT_TRUE(lines[i].decoded.endsWith(QStringLiteral(", CRC good")))
            << lines[i].decoded.toStdString();
    }
}

TEST_F(PravikctlTrace, EveryTryAndWhyItGotNoAnswerAreTraced)
{
    struct Case {
        const char* fault;
        const char* note;
    };
    // Each fault must leave a "-" line after every try, giving the reason the try got no answer.
    const Case cases[] = {{"--no-answer", "time-out: no answer within 1000 ms"},
                          {"--bad-crc", "answer dropped: CRC bad"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SimPeer sim(m_ports, Port, {QString::fromLatin1(c.fault), QStringLiteral("--log")});
        ASSERT_TRUE(sim.ready());
        const Outcome r = run({QStringLiteral("identify")});
        EXPECT_EQ(r.exitCode, 1);

        // The request and its three repeats, each followed by what became
        // of it; the requests are those the device heard.
        const QList<TraceLine> lines = ReadTrace(trace());
        // The first request and three repeats give four tx lines, each followed by one note line.
        ASSERT_EQ(lines.size(), 8) << Text(lines).toStdString();
        const QStringList requests = AsDeviceLog(lines);
        ASSERT_TRUE(sim.waitForOutput(requests.last()));
        // Only what the device heard is compared, because it sent nothing back.
        EXPECT_EQ(requests, DeviceFrames(sim).filter(QStringLiteral("<- ")));
        for (qsizetype i = 0; i < lines.size(); i += 2) {
            EXPECT_EQ(lines[i].direction, QStringLiteral("tx"));
            EXPECT_EQ(lines[i + 1].direction, QStringLiteral("rx"));
            EXPECT_EQ(lines[i + 1].bytes, QStringLiteral("-"));
            EXPECT_EQ(lines[i + 1].decoded, QString::fromLatin1(c.note));
        }
    }
}

TEST_F(PravikctlTrace, ATraceThatCannotBeWrittenStopsTheCommandBeforeThePortOpens)
{
    SimPeer sim(m_ports, Port, {QStringLiteral("--log")});
    ASSERT_TRUE(sim.ready());
    // --trace names the temporary folder itself, which cannot be written as a file.
    const Outcome r = RunPravikctl({QStringLiteral("--port"), QStringLiteral("COM%1").arg(Port),
                                    QStringLiteral("--trace"), m_dir.path(), QStringLiteral("identify")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              QStringLiteral("pravikctl: cannot write the trace to %1: it is a folder\n").arg(m_dir.path()));
    // No "<-" in the device's log means it heard no frame.
    EXPECT_FALSE(sim.output().contains(QStringLiteral("<-")));
}

}  // namespace
