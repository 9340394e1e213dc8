// pravik-update-benchmark: times a whole firmware update as a user runs it,
// "pravikctl update", against the virtual device paced at the line speed,
// and sets it against the update's floor (bootloader_floor.h): the Modbus
// requests of the check and the restart request, the procedure's fixed
// waits, and the bootloader session with its pauses and fixed reads.
//
//   pravik-update-benchmark [KIND] [EXTRA PRAVIKCTL ARGUMENTS...]
//
// KIND is the device kind of the virtual device (default 6: 1020 pages). The
// device starts as a Modbus device at 115200 bit/s with firmware the update
// does not warn about. The logs and the flash dump are left in the folder it
// prints, for scripts/benchmark-update to check the flash.
#include "tools/bootloader_floor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int ModbusBaud = 115200;
constexpr double CodeReadingWait = 0.5;  // s, before the image is loaded

std::vector<std::string> Lines(const QString& path)
{
    QFile file(path);
    std::vector<std::string> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    while (!file.atEnd())
        lines.push_back(file.readLine().trimmed().toStdString());
    return lines;
}

void Print(const char* name, const bench::Floor& f)
{
    std::printf("  %-22s %8.3f s  (wire %7.3f, pauses %7.3f, fixed reads %7.3f; %ld bytes out, %ld in)\n",
                name, f.total(), f.wire, f.pauses, f.reads, f.bytesOut, f.bytesIn);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("6");
    QStringList extra;
    for (int i = 2; i < argc; ++i)
        extra << QString::fromLocal8Bit(argv[i]);

    QTemporaryDir work;
    work.setAutoRemove(false);
    const QString requests = work.filePath(QStringLiteral("requests.log"));
    const QString boot = work.filePath(QStringLiteral("boot.log"));
    qputenv("PRAVIK_PORTS_DIR", work.path().toLocal8Bit());

    QProcess sim;
    sim.start(bin + QStringLiteral("/pravik-sim"),
              {QStringLiteral("--port"), QStringLiteral("COM200"), QStringLiteral("--ports-dir"), work.path(),
               QStringLiteral("--speed"), QString::number(ModbusBaud), QStringLiteral("--pace"),
               QStringLiteral("--kind"), kind, QStringLiteral("--request-log"), requests,
               QStringLiteral("--boot-log"), boot, QStringLiteral("--boot-flash-dump"),
               work.filePath(QStringLiteral("flash.bin"))});
    QDeadlineTimer ready(10000);
    while (!sim.canReadLine() && !ready.hasExpired())
        sim.waitForReadyRead(100);
    if (!sim.canReadLine()) {
        std::fprintf(stderr, "pravik-sim did not start\n");
        return 1;
    }

    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    tool.start(bin + QStringLiteral("/pravikctl"),
               QStringList{QStringLiteral("--port"), QStringLiteral("COM200"), QStringLiteral("--speed"),
                           QString::number(ModbusBaud), QStringLiteral("update")} +
                   extra);
    tool.waitForFinished(-1);
    const double took = double(clock.nsecsElapsed()) / 1e9;
    sim.terminate();
    sim.waitForFinished(5000);
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        std::fprintf(stderr, "pravikctl update failed (logs in %s)\n", qPrintable(work.path()));
        return 1;
    }

    const bench::Floor modbus = bench::ModbusFloorOf(Lines(requests), ModbusBaud);
    bench::Floor waits;
    waits.pause(CodeReadingWait * 1000);
    const bench::BootloaderFloor loader = bench::BootloaderFloorOf(Lines(boot));
    bench::Floor all;
    all += modbus;
    all += waits;
    all += loader.connect;
    all += loader.pages;
    all += loader.close;

    std::printf("pravikctl update of a kind %s device, Modbus and bootloader at 115200 bit/s\n",
                qPrintable(kind));
    std::printf("floor:\n");
    Print("Modbus requests", modbus);
    Print("fixed waits", waits);
    Print("bootloader connect", loader.connect);
    Print("pages", loader.pages);
    Print("quit", loader.close);
    Print("whole update", all);
    // Modbus requests are answered only once they are complete, also on a
    // pseudo-terminal; the bootloader's requests overlap what follows them.
    const double ptyFloor = all.total() - (all.requestWire - modbus.requestWire);
    std::printf("took %.3f s\n", took);
    std::printf("  ratio to the floor on a real port                 %.2f\n", took / all.total());
    std::printf("  ratio to the floor on this pseudo-terminal (%.3f s) %.2f\n", ptyFloor, took / ptyFloor);
    std::printf("logs and flash dump: %s\n", qPrintable(work.path()));
    return 0;
}
