// Measures the device commands against the virtual device with its bytes
// paced at the line speed: the wall time of a full read and a full write of
// kind 19 with every firmware feature (each a whole task: open, identify,
// the configuration, close), and how it compares with what the line itself
// needs for the same requests.
//
//   pravik-device-benchmark [--speeds 9600,115200] [--runs 3] [--trace FILE]
//
// With --trace, each run reads twice more, once without the traffic trace and
// once with it into FILE, and the two medians are printed side by side with
// the trace's overhead.
//
// The floor of one request is its bytes on the wire in both directions (10
// bits each) plus the silent interval before the answer and again before the
// next request: 3.5 character times, or the fixed 1.75 ms that Modbus RTU
// prescribes above 19200 bit/s (what both ends here keep).
#include "device/device_operations.h"
#include "device/register_link.h"
#include "device/traffic_trace.h"
#include "device/unattended_operator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Port = 9;

// Bytes of request and answer for one line of the virtual device's request log.
int WireBytes(const QString& line)
{
    const QStringList f = line.split(QLatin1Char(' '));
    if (f.size() < 4)
        return 0;
    const int function = f[1].toInt();
    const int count = f[3].toInt();
    switch (function) {
    case 3:
        return 8 + 5 + 2 * count;
    case 6:
        return 8 + 8;
    case 16:
        return 9 + 2 * count + 8;
    default:
        return 0;
    }
}

struct Floor {
    int requests = 0;
    double seconds = 0;
};

Floor FloorOf(const QStringList& lines, int speed)
{
    const double charTime = 10.0 / speed;
    const double silence = speed > 19200 ? 0.00175 : 3.5 * charTime;
    Floor f;
    for (const QString& line : lines) {
        f.seconds += WireBytes(line) * charTime + 2 * silence;
        ++f.requests;
    }
    return f;
}

class LogReader {
  public:
    explicit LogReader(QString path) : m_path(std::move(path)) {}
    QStringList fresh()
    {
        QFile file(m_path);
        QStringList lines;
        if (file.open(QIODevice::ReadOnly))
            lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList out = lines.mid(m_seen);
        m_seen = int(lines.size());
        return out;
    }

  private:
    QString m_path;
    int m_seen = 0;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool RunAt(int speed, int runs, const QString& simProgram, const QString& tracePath)
{
    QTemporaryDir dir;
    qputenv("PRAVIK_PORTS_DIR", dir.path().toLocal8Bit());
    const QString log = dir.filePath(QStringLiteral("requests.log"));
    QProcess sim;
    sim.start(simProgram,
              {QStringLiteral("--ports-dir"), dir.path(), QStringLiteral("--port"),
               QStringLiteral("COM%1").arg(Port), QStringLiteral("--speed"), QString::number(speed),
               QStringLiteral("--pace"), QStringLiteral("--kind"), QStringLiteral("19"),
               QStringLiteral("--version"), QStringLiteral("3.34"), QStringLiteral("--build"),
               QStringLiteral("1"), QStringLiteral("--request-log"), log});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(simProgram));
        return false;
    }

    pravik::UnattendedOperator op;
    op.answer = pravik::Operator::Answer::Yes;
    op.onError = [](const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); };
    pravik::ConfigImage image;
    pravik::RegisterLink link(op);
    pravik::DeviceOperations ops(image, link, op);
    const pravik::LinkTarget target{Port, speed, 1};
    LogReader reader(log);

    std::unique_ptr<pravik::TrafficTrace> trace;
    if (!tracePath.isEmpty()) {
        QString error;
        trace = pravik::TrafficTrace::open(tracePath, &error);
        if (!trace) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
    }
    // A read with the trace installed or not; the link takes the trace when
    // the task opens it.
    const auto timedRead = [&](pravik::TrafficTrace* installed, std::vector<double>& times) {
        pravik::InstallTrafficTrace(installed);
        QElapsedTimer timer;
        timer.start();
        const bool done = ops.readDeviceTask(target).isDone();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
        pravik::InstallTrafficTrace(nullptr);
        return done;
    };

    std::vector<double> readTimes, writeTimes, plainTimes, tracedTimes;
    QStringList readLines, writeLines;
    for (int i = 0; i < runs; ++i) {
        if (trace && (!timedRead(nullptr, plainTimes) || !timedRead(trace.get(), tracedTimes)))
            return false;
        reader.fresh();
        QElapsedTimer timer;
        timer.start();
        if (!ops.readDeviceTask(target))
            return false;
        readTimes.push_back(double(timer.nsecsElapsed()) / 1e9);
        readLines = reader.fresh();

        timer.restart();
        if (!ops.writeDeviceTask(target))
            return false;
        writeTimes.push_back(double(timer.nsecsElapsed()) / 1e9);
        writeLines = reader.fresh();
    }
    sim.terminate();
    sim.waitForFinished(3000);

    const auto report = [speed](const char* what, const std::vector<double>& times,
                                const QStringList& lines) {
        const Floor f = FloorOf(lines, speed);
        const double t = Median(times);
        std::printf("%7d bit/s  %-5s %3d requests  %8.1f ms  floor %8.1f ms  ratio %.2f\n", speed, what,
                    f.requests, t * 1000, f.seconds * 1000, t / f.seconds);
    };
    report("read", readTimes, readLines);
    report("write", writeTimes, writeLines);
    if (trace) {
        const double plain = Median(plainTimes);
        const double traced = Median(tracedTimes);
        std::printf("%7d bit/s  read without the trace %8.1f ms, with it %8.1f ms: overhead %+.2f %%\n",
                    speed, plain * 1000, traced * 1000, (traced - plain) / plain * 100);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    const QCommandLineOption speeds(QStringLiteral("speeds"), QStringLiteral("Line speeds to measure."),
                                    QStringLiteral("list"), QStringLiteral("9600,115200"));
    const QCommandLineOption runs(QStringLiteral("runs"),
                                  QStringLiteral("Runs per speed (the median counts)."), QStringLiteral("n"),
                                  QStringLiteral("3"));
    const QCommandLineOption trace(QStringLiteral("trace"),
                                   QStringLiteral("Also time reads with the traffic trace into FILE."),
                                   QStringLiteral("FILE"));
    cli.addOptions({speeds, runs, trace});
    cli.process(app);
    const QString simProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/pravik-sim");
    for (const QString& s : cli.value(speeds).split(QLatin1Char(',')))
        if (!RunAt(s.toInt(), std::max(1, cli.value(runs).toInt()), simProgram, cli.value(trace)))
            return 1;
    return 0;
}
