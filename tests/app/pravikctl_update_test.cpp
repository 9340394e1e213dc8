// pravikctl's firmware update and flash-disk commands, as a script would run
// them, against the virtual device.
#include "tests/app/pravikctl_process.h"
#include "tests/support/wire_peer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pravik::testing;

namespace {

// This is the COM number shared by the simulator and pravikctl's --port.
constexpr int Port = 24;

// Turns a list of Latin-1 literals into a QStringList for the simulator's arguments.
QStringList Args(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* a : list)
        out << QString::fromLatin1(a);
    return out;
}

class PravikctlUpdate : public ::testing::Test {
  public:
    PortsFolder ports;
    QTemporaryDir work;
    // Held by pointer so that each test can start the simulator with its own arguments after the
    // fixture is built.
    std::unique_ptr<SimPeer> sim;

    QString path(const char* name) const { return work.filePath(QString::fromLatin1(name)); }
    // Every simulator runs at 115200 and logs Modbus requests and bootloader steps to files in the
    // work folder, which lines() reads back.
    void startSim(const QStringList& args)
    {
        // Five-byte page write replies are taken as soon as they are in.
        sim = std::make_unique<SimPeer>(
            ports, Port,
            args + QStringList{QStringLiteral("--speed"), QStringLiteral("115200"),
                               QStringLiteral("--request-log"), path("requests.log"),
                               QStringLiteral("--boot-log"), path("boot.log"),
                               QStringLiteral("--boot-write-reply"), QStringLiteral("xyzFO")});
        ASSERT_TRUE(sim->ready());
    }
    Outcome run(const QStringList& args)
    {
        return RunPravikctl(QStringList{QStringLiteral("--port"), QStringLiteral("COM%1").arg(Port),
                                        QStringLiteral("--speed"), QStringLiteral("115200")} +
                            args);
    }
    // A missing file gives an empty list, so the bootloader log counts as empty when the
    // bootloader never ran.
    QStringList lines(const char* name) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TEST_F(PravikctlUpdate, UpdateWritesTheOfferedFirmwareAndShowsIt)
{
    startSim(Args({"--kind", "0", "--serial", "00AB:0CD"}));
    const Outcome r = run({QStringLiteral("update")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Updating software: DONE\nFirmware:          2.38  ( b.1 )\n"));
    // The serial given as 00AB:0CD must reach the device in a function-16 write, with its parts
    // padded to four hex digits.
    EXPECT_TRUE(lines("requests.log").contains(QStringLiteral("255 16 FFFD 3 = 00AB 00CD 0200")));
    const QStringList boot = lines("boot.log");
    EXPECT_TRUE(boot.contains(QStringLiteral("speed 115200")));
    EXPECT_TRUE(boot.contains(QStringLiteral("W 01FB ok")));  // the information page, the last one written
    // "quit" must be the bootloader's last step.
    EXPECT_EQ(boot.last(), QStringLiteral("quit"));
}

TEST_F(PravikctlUpdate, WarningForOldFirmwareStopsTheUpdateWithoutYes)
{
    startSim(Args({"--kind", "0", "--version", "1.90", "--build", "900"}));
    const Outcome r = run({QStringLiteral("update")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(
        r.err.startsWith(QStringLiteral("During the firmware update device memory WILL BE DELETED.\n")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("-> Cancel (give --yes to go ahead)")));
    // No function-16 request and no bootloader step: the warning stopped the update before
    // anything was written.
    EXPECT_TRUE(lines("requests.log").filter(QStringLiteral(" 16 ")).isEmpty());
    EXPECT_TRUE(lines("boot.log").isEmpty());
}

// A device that answers only in its bootloader: its kind is given, it is not
// asked first, and its silence on Modbus is reported on the way.
TEST_F(PravikctlUpdate, RecoverWritesTheGivenKindIntoADeviceInItsBootloader)
{
    startSim(Args({"--kind", "0", "--bootloader"}));
    // --kind supplies the kind, since the device cannot be asked. With --slow, the bootloader log
    // must show 38400.
    const Outcome r = run({QStringLiteral("--kind"), QStringLiteral("0"), QStringLiteral("--recover"),
                           QStringLiteral("--slow"), QStringLiteral("update")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The communication error is the whole of standard error, naming the line path and address 0.
    // The update still exits 0.
    EXPECT_EQ(r.err, QStringLiteral(
                         "Communication error: Device not responding\n\nSerial port: COM%1 (%2)\n"
                         "Baud rate: 115200 b/sec.\nAddress: 0\n\nCheck that the device is switched on and "
                         "wired to this port, and that its RS485 speed and address are as above.\n")
                         .arg(Port)
                         .arg(sim->linePath()));
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Updating software: DONE\n")));
    const QStringList boot = lines("boot.log");
    EXPECT_TRUE(boot.contains(QStringLiteral("speed 38400")));
    EXPECT_TRUE(boot.contains(QStringLiteral("W 01FB ok")));
    EXPECT_EQ(boot.last(), QStringLiteral("quit"));
}

TEST_F(PravikctlUpdate, ExportAndImportUseTheFlashDisksFolder)
{
    startSim(Args({"--kind", "6"}));
    const QString disk = path("disk");
    QDir().mkpath(disk);
    Outcome r = run({QStringLiteral("export"), disk});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // For kind 6, export writes CFG_Q06.dlc into the given folder.
    EXPECT_TRUE(QFileInfo(disk + QStringLiteral("/CFG_Q06.dlc")).size() > 0);

    r = run(
        {QStringLiteral("--kind"), QStringLiteral("6"), QStringLiteral("import"), disk + QLatin1Char('/')});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Device kind 6: "))) << r.out.toStdString();

    r = run({QStringLiteral("--kind"), QStringLiteral("7"), QStringLiteral("import"), disk});
    EXPECT_EQ(r.exitCode, 1);
    // Kind 7 has no file in the folder, so the import fails with exit 1.
    EXPECT_EQ(r.err, QStringLiteral("Configuration for import settings not found\n"));
}

TEST_F(PravikctlUpdate, BadCommandLinesExitTwo)
{
    // The cases are: --recover without --kind, --slow with identify, --recover with read, export
    // without a folder, import with two folders, and update with an argument.
    const QStringList cases[] = {
        {QStringLiteral("--recover"), QStringLiteral("update")},
        {QStringLiteral("--slow"), QStringLiteral("identify")},
        {QStringLiteral("--kind"), QStringLiteral("3"), QStringLiteral("--recover"), QStringLiteral("read")},
        {QStringLiteral("export")},
        {QStringLiteral("import"), QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral("update"), QStringLiteral("x")},
    };
    for (const QStringList& args : cases) {
        const Outcome r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

}  // namespace
