// Measures register-link throughput against the virtual device with its
// bytes paced at the line speed: 16-register reads per second, and how close
// that comes to what the line itself allows.
//
//   pravik-link-benchmark [--speeds 9600,115200] [--seconds 3]
//
// The line's floor for one read is its bytes on the wire (8 request + 37
// answer, 10 bits each) plus 3.5 character times of silence before the
// answer and again before the next request.
#include "device/modbus.h"
#include "device/register_link.h"
#include "device/unattended_operator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool RunAt(int speed, double seconds, const QString& simProgram)
{
    QTemporaryDir ports;
    qputenv("PRAVIK_PORTS_DIR", ports.path().toLocal8Bit());
    QProcess sim;
    sim.start(simProgram,
              {QStringLiteral("--ports-dir"), ports.path(), QStringLiteral("--port"), QStringLiteral("COM9"),
               QStringLiteral("--speed"), QString::number(speed), QStringLiteral("--pace")});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(simProgram));
        return false;
    }
    pravik::UnattendedOperator op;
    op.onError = [](const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); };
    pravik::RegisterLink link(op);
    link.OpenLink(9, speed);
    if (!link.isOpen())
        return false;

    std::uint16_t words[16];
    int reads = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.nsecsElapsed() < qint64(seconds * 1e9)) {
        if (link.ReadRegisters(1, 0x40, 16, words) != pravik::LinkOk) {
            std::fprintf(stderr, "read failed at %d bit/s\n", speed);
            return false;
        }
        ++reads;
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    link.CloseLink();
    sim.terminate();
    sim.waitForFinished(3000);

    // The floor with 3.5 character times of silence, and with the fixed
    // 1.75 ms that Modbus RTU prescribes from 19200 bit/s up (what both ends
    // here keep).
    const double charTime = 10.0 / speed;
    const double wire = (8 + 37) * charTime;
    const double floorChars = wire + 2 * 3.5 * charTime;
    const double floorRule = wire + 2 * (speed > 19200 ? 0.00175 : 3.5 * charTime);
    const double each = elapsed / reads;
    std::printf("%7d bit/s: %6.1f reads/s (%.2f ms each); floor %.2f ms (ratio %.2f), "
                "with the 1.75 ms rule %.2f ms (ratio %.2f)\n",
                speed, 1.0 / each, each * 1000, floorChars * 1000, each / floorChars, floorRule * 1000,
                each / floorRule);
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
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Time per speed."),
                                     QStringLiteral("s"), QStringLiteral("3"));
    cli.addOptions({speeds, seconds});
    cli.process(app);
    const QString simProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/pravik-sim");
    for (const QString& s : cli.value(speeds).split(QLatin1Char(',')))
        if (!RunAt(s.toInt(), cli.value(seconds).toDouble(), simProgram))
            return 1;
    return 0;
}
