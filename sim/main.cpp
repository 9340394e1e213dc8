// pravik-sim: a virtual device on a pseudo-terminal, published as COMn.
//
// Without hardware, the program, the tests and a curious user talk to this
// instead of a logger: a Modbus RTU slave of a chosen kind and firmware, with
// switches for the faults a real line shows.
#include "sim/bootloader_device.h"
#include "sim/device_options.h"
#include "sim/modbus_slave.h"
#include "sim/pty_line.h"
#include "sim/register_store.h"
#include "sim/sim_bus.h"
#include "sim/sim_device.h"

#include <pravik/com_port_path.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// Every path in this file that hits a bad command line or a setup failure ends here with status 2;
// callers rely on it not returning.
[[noreturn]] void Fail(const QString& message)
{
    std::fprintf(stderr, "pravik-sim: %s\n", message.toLocal8Bit().constData());
    std::exit(2);
}

// Reads an int in decimal, or in hexadecimal after 0x ("0x1F" is 31), and ends the program when
// the text is out of range, for example: --kind must be a number from 0 to 21, not "22".
int ParseNumber(const QString& text, const char* what, int low, int high)
{
    bool ok = false;
    const int value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16)
                                                                                : text.toInt(&ok, 10);
    // A false ok covers empty text, stray characters and numbers too large for an int.
    if (!ok || value < low || value > high)
        Fail(QStringLiteral("%1 must be a number from %2 to %3, not \"%4\"")
                 .arg(what)
                 .arg(low)
                 .arg(high)
                 .arg(text));
    return value;
}

// "3.34" -> 0x0334: major and minor are shown in hexadecimal digits.
std::uint16_t ParseVersion(const QString& text)
{
    // One or two hexadecimal digits on each side: "3.34" gives 0x03 and 0x34, so 0x0334; "A.5"
    // gives 0x0A05; "3" and "3.345" are refused.
    static const QRegularExpression Form(QStringLiteral("^([0-9A-Fa-f]{1,2})\\.([0-9A-Fa-f]{1,2})$"));
    const auto m = Form.match(text);
    if (!m.hasMatch())
        Fail(QStringLiteral("--version takes MAJOR.MINOR such as 3.34, not \"%1\"").arg(text));
    // The pattern admits at most two hexadecimal digits per part, so each part is 0-255 and fits
    // its byte without a separate check.
    return std::uint16_t((m.captured(1).toUInt(nullptr, 16) << 8) | m.captured(2).toUInt(nullptr, 16));
}

// The COM numbers a port name may carry, as the tools accept them: the link
// in the ports folder makes any of them reachable, not only the fixed rule's.
constexpr int FirstPort = 1;
constexpr int LastPort = 999;

// "COM7" (any case) -> 7.
int ParsePortName(const QString& text)
{
    // "COM0" matches the pattern but fails the range below; "COM1000" has four digits and does not
    // match.
    static const QRegularExpression Form(QStringLiteral("^COM([0-9]{1,3})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = Form.match(text);
    // A name that does not match gives 0, which is below FirstPort, so the one range check refuses
    // both bad forms and bad numbers.
    const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (n < FirstPort || n > LastPort)
        Fail(QStringLiteral("--port takes a name such as COM7 (COM%1 to COM%2), not \"%3\"")
                 .arg(FirstPort)
                 .arg(LastPort)
                 .arg(text));
    return n;
}

// The folder the port link goes to. A folder the user named (--ports-dir or
// $PRAVIK_PORTS_DIR) must exist: a mistyped one would otherwise be created
// and the port published where no program looks. The built-in default is
// the programs' own folder and is made on first use.
QString PortsFolder(const QCommandLineParser& cli, const QCommandLineOption& portsDir)
{
    // Named when either the switch or the environment variable is set; without the switch the path
    // itself comes from pravik::PortsDir().
    const bool named = cli.isSet(portsDir) || !qEnvironmentVariableIsEmpty("PRAVIK_PORTS_DIR");
    QString dir = cli.isSet(portsDir) ? cli.value(portsDir) : QString::fromStdString(pravik::PortsDir());
    // Catches "--ports-dir=" as well as an empty path from pravik::PortsDir().
    if (dir.isEmpty())
        Fail(QStringLiteral("--ports-dir takes a folder"));
    if (named && !QFileInfo::exists(dir))
        Fail(QStringLiteral("the ports folder %1%2 does not exist")
                 .arg(dir, cli.isSet(portsDir) ? QString() : QStringLiteral(" ($PRAVIK_PORTS_DIR)")));
    // Checked after existence, so an existing plain file gets this message rather than the one
    // above.
    if (named && !QFileInfo(dir).isDir())
        Fail(QStringLiteral("the ports folder %1 is not a folder").arg(dir));
    // mkpath also makes missing parent folders and succeeds when the folder already exists.
    if (!named && !QDir().mkpath(dir))
        Fail(QStringLiteral("cannot create the ports folder %1").arg(dir));
    return dir;
}

// Refuses what the parser lets through: arguments the program does not take,
// and a single-valued switch given twice (which value was meant?).
void CheckCommandLine(const QCommandLineParser& cli, const QStringList& repeatable)
{
    // The parser itself accepts positional arguments, so they are refused here.
    if (!cli.positionalArguments().isEmpty())
        Fail(QStringLiteral("takes no arguments, not \"%1\"").arg(cli.positionalArguments().join(u' ')));
    // values() holds one entry for each time a switch was given; only the names passed in may have
    // more than one.
    for (const QString& name : cli.optionNames())
        if (!repeatable.contains(name) && cli.values(name).size() > 1)
            Fail(QStringLiteral("--%1 given more than once").arg(name));
}

// Ends the event loop on SIGINT and SIGTERM, so the port link is removed.
void QuitOnSignals(QCoreApplication& app)
{
    // The same set that main blocks; because they are blocked, the signals stay pending and show
    // up as readable data on this descriptor instead of ending the process.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Non-blocking, so the read in the slot cannot stall the event loop.
    const int fd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0)
        Fail(QStringLiteral("cannot watch signals"));
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [fd, &app] {
        signalfd_siginfo info{};
        // Reading one record takes the pending signal off the queue; quit() makes exec() return in
        // main or RunBus, which then remove the port link.
        if (::read(fd, &info, sizeof info) > 0)
            app.quit();
    });
}

// The line as a bus of several devices; no device on it restarts into its
// bootloader.
int RunBus(QCoreApplication& app, sim::PtyLine& line, const std::vector<sim::BusDeviceSpec>& devices)
{
    // Each device keeps its register values (--set, --locked) from the start.
    sim::SimBus bus(line, devices);
    sim::TtySpeedProbe peerSpeed(line.slavePath());
    bus.setPeerSpeed([&peerSpeed] { return peerSpeed.speed(); });
    // The line hands every received byte to the bus from here on.
    line.setPersonality(&bus);
    // Tells the user which link and pseudo-terminal to open; stdout is flushed right after, so a
    // piped reader sees this before the event loop blocks.
    std::printf("pravik-sim: %s -> %s, bus, %d bit/s 8N1%s, %d devices (all answer 255)\n",
                qPrintable(line.linkPath()), qPrintable(line.slavePath()), line.speed(),
                line.paced() ? " paced" : "", int(devices.size()));
    for (const sim::BusDeviceSpec& d : devices)
        std::printf(
            "pravik-sim:   slave %d, kind %d (id 0x%02X, %d channels), firmware %X.%02X build %d, serial "
            "%04X%04X%s%s\n",
            d.modbus.address, d.profile.kind, d.profile.idByte(), d.profile.traits().channels,
            d.profile.version >> 8, d.profile.version & 0xFF, d.profile.build, d.profile.serial1,
            d.profile.serial2, d.modbus.noAnswer ? ", no answer" : "",
            d.modbus.badCrc || d.modbus.badCrcFirst > 0 ? ", bad CRC" : "");
    std::fflush(stdout);
    const int rc = app.exec();
    // Detaches the bus before it is destroyed at the end of this function, while the line lives on
    // in main.
    line.setPersonality(nullptr);
    line.unpublish();
    return rc;
}

}  // namespace

// Startup order: block the signals, register every switch, parse and check the command line, build
// the profile, the Modbus and bootloader options and the registers, open and publish the line,
// then run either the bus or a single device with its two personalities until a signal ends the
// loop.
int main(int argc, char** argv)
{
    // Blocked before any thread exists, so only the signalfd sees them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);

    // Made after the mask is set, so any thread it starts inherits the blocked signals.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pravik-sim"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Virtual Pravik device on a pseudo-terminal."));
    cli.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port name to publish (default COM7)."),
                                  QStringLiteral("COMn"), QStringLiteral("COM7"));
    const QCommandLineOption portsDir(QStringLiteral("ports-dir"),
                                      QStringLiteral("Folder of the port links (default: the program's)."),
                                      QStringLiteral("dir"));
    const QCommandLineOption speed(QStringLiteral("speed"),
                                   QStringLiteral("Line speed in bit/s (default 9600)."),
                                   QStringLiteral("baud"), QStringLiteral("9600"));
    const QCommandLineOption pace(
        QStringLiteral("pace"),
        QStringLiteral("Hold every byte for its time on the wire at the line speed."));
    const QCommandLineOption address(
        QStringLiteral("address"),
        QStringLiteral("Modbus slave address 1-247 (default 1); 255 is always answered."),
        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("Device kind 0-21 (default 19)."),
                                  QStringLiteral("k"), QStringLiteral("19"));
    const QCommandLineOption idByte(QStringLiteral("id-byte"),
                                    QStringLiteral("Identification byte instead of the kind's own."),
                                    QStringLiteral("byte"));
    const QCommandLineOption version(
        QStringLiteral("version"),
        QStringLiteral("Firmware version MAJOR.MINOR (default 3.34; 2.30 for kinds 0-5)."),
        QStringLiteral("v"));
    const QCommandLineOption build(QStringLiteral("build"), QStringLiteral("Firmware build (default 1)."),
                                   QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption locked(QStringLiteral("locked"),
                                    QStringLiteral("Start with register writes locked."));
    const QCommandLineOption noAnswer(QStringLiteral("no-answer"), QStringLiteral("Never answer."));
    const QCommandLineOption drop(QStringLiteral("drop"),
                                  QStringLiteral("Ignore the first n requests, then answer."),
                                  QStringLiteral("n"));
    const QCommandLineOption badCrc(QStringLiteral("bad-crc"),
                                    QStringLiteral("Damage the CRC of every answer."));
    const QCommandLineOption exception(
        QStringLiteral("exception"),
        QStringLiteral("Answer any access to REG with exception CODE (repeatable)."),
        QStringLiteral("REG:CODE"));
    const QCommandLineOption ignoreWrite(
        QStringLiteral("ignore-write"),
        QStringLiteral("Answer writes to REG as done but keep its old value (repeatable)."),
        QStringLiteral("REG"));
    const QCommandLineOption silentAfterWrites(
        QStringLiteral("silent-after-writes"),
        QStringLiteral("Carry out n write requests, then answer nothing more (a device gone midway)."),
        QStringLiteral("n"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Print every request and answer."));
    const QCommandLineOption bootloader(QStringLiteral("bootloader"),
                                        QStringLiteral("Start in the serial bootloader instead of Modbus."));
    const QCommandLineOption busDevice(
        QStringLiteral("device"),
        QStringLiteral("A device of a bus on this line (repeatable): address 1-247, kind 0-21, firmware "
                       "MAJOR.MINOR, serial number as eight hexadecimal digits, faults no-answer, bad-crc, "
                       "bad-crc=N (the first N answers), drop=N. Answers given together (address 255, a "
                       "shared address) collide."),
        QStringLiteral("ADDR:KIND[:VERSION[:SERIAL[:FAULTS]]]"));
    cli.addOptions({port, portsDir, speed, pace, address, kind, idByte, version, build, locked, noAnswer,
                    drop, badCrc, exception, ignoreWrite, silentAfterWrites, log, bootloader, busDevice});
    // Both sets of switches are registered before parse(), so they count as known options.
    const sim::DeviceOptions deviceOptions(cli);
    sim::AddBootloaderOptions(cli);
    // The parser's own errors (an unknown switch, a missing value) are bad
    // command lines like any other; process() then only serves --help.
    if (!cli.parse(QCoreApplication::arguments()))
        Fail(cli.errorText());
    cli.process(app);
    // Only these four may be repeated; any other switch given twice is refused.
    CheckCommandLine(cli, {QStringLiteral("exception"), QStringLiteral("ignore-write"), QStringLiteral("set"),
                           QStringLiteral("device")});
    const bool isBus = cli.isSet(busDevice);
    if (isBus) {
        // What sets one device apart is given per device on a bus.
        for (const QCommandLineOption* single :
             {&address, &kind, &idByte, &version, &build, &bootloader, &locked})
            if (cli.isSet(*single))
                Fail(QStringLiteral("--%1 does not go with --device").arg(single->names().first()));
        // These switches belong to DeviceOptions and have no option object here, so they are
        // looked up by name.
        if (cli.isSet(QStringLiteral("serial")))
            Fail(QStringLiteral("--serial does not go with --device: give each device its serial number"));
        if (cli.isSet(QStringLiteral("set")))
            Fail(QStringLiteral("--set does not go with --device"));
    }

    // Rebuilt from the number, so "com07" is published as "COM7".
    const QString portName = QStringLiteral("COM%1").arg(ParsePortName(cli.value(port)));
    const int baud = ParseNumber(cli.value(speed), "--speed", 50, 4000000);

    sim::DeviceProfile profile;
    profile.kind = ParseNumber(cli.value(kind), "--kind", 0, 21);
    // The default version depends on the kind, so the kind is read first: kind 3 without --version
    // gets 0x0230 (2.30), kind 19 gets 0x0334.
    profile.version = cli.isSet(version) ? ParseVersion(cli.value(version)) : profile.defaultVersion();
    profile.build = std::uint16_t(ParseNumber(cli.value(build), "--build", 0, 65535));
    if (cli.isSet(idByte))
        profile.identificationByte = ParseNumber(cli.value(idByte), "--id-byte", 0, 255);

    sim::ModbusOptions modbus;
    modbus.address = ParseNumber(cli.value(address), "--address", 1, 247);
    modbus.noAnswer = cli.isSet(noAnswer);
    // 0 when the switch is absent, so no request is ignored.
    modbus.dropFirst = cli.isSet(drop) ? ParseNumber(cli.value(drop), "--drop", 0, 1000000) : 0;
    modbus.badCrc = cli.isSet(badCrc);
    if (cli.isSet(silentAfterWrites))
        modbus.silentAfterWrites =
            ParseNumber(cli.value(silentAfterWrites), "--silent-after-writes", 0, 1000000);
    modbus.log = cli.isSet(log);
    // "0x20:2" makes any access to register 32 answer with exception 2; exception code 0 is
    // refused.
    for (const QString& item : cli.values(exception)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        if (parts.size() != 2)
            Fail(QStringLiteral("--exception takes REG:CODE, not \"%1\"").arg(item));
        // A register given twice keeps its first code if insert does not replace an existing key.
        modbus.exceptions.insert(std::uint16_t(ParseNumber(parts[0], "register", 0, 65535)),
                                 std::uint8_t(ParseNumber(parts[1], "exception code", 1, 255)));
    }

    for (const QString& item : cli.values(ignoreWrite))
        modbus.ignoredWrites.insert(std::uint16_t(ParseNumber(item, "--ignore-write", 0, 65535)));

    // Runs after the main switches are read, so its values go on top of the profile and Modbus
    // options; Fail never returns, so the first bad value ends the program.
    deviceOptions.apply(cli, profile, modbus, [](const QString& message) { Fail(message); });
    QString bootError;
    // The bootloader switches are checked even without --bootloader, so a bad value fails at
    // startup.
    std::optional<sim::BootloaderOptions> boot = sim::BootloaderOptionsFrom(cli, &bootError);
    if (!boot)
        Fail(bootError);
    // Without --boot-memcode the flash follows the kind: kind 4 gets code 1 (512 pages) and kind
    // 19 gets code 2 (1024 pages).
    if (!cli.isSet(QStringLiteral("boot-memcode")))
        boot->memorySizeCode = profile.kind <= 5 ? 1 : 2;  // kinds 0-5 have 512 flash pages

    std::vector<sim::BusDeviceSpec> busDevices;
    for (const QString& item : cli.values(busDevice)) {
        QString busError;
        std::optional<sim::BusDeviceSpec> spec = sim::ParseBusDevice(item, profile, modbus, &busError);
        if (!spec)
            Fail(busError);
        busDevices.push_back(*spec);
    }

    // Built from the profile after every switch has changed it, and before the presets, so a --set
    // value overrides what the profile gives.
    sim::RegisterStore registers(profile);
    if (cli.isSet(locked))
        registers.setValue(sim::RegisterStore::WritePermission, 0);
    for (const sim::RegisterPreset& preset : deviceOptions.presets(cli, [](const QString& m) { Fail(m); })) {
        // A preset on a register the store reports as absent is refused; register 0x12, for
        // example, is named as 0x0012.
        if (registers.access(preset.reg) == sim::Access::Absent)
            Fail(QStringLiteral("--set: this device has no register 0x%1")
                     .arg(preset.reg, 4, 16, QLatin1Char('0')));
        registers.setValue(preset.reg, preset.value);
    }

    // Checked only after every switch has been read, so a bad option is reported before any folder
    // is made.
    const QString dir = PortsFolder(cli, portsDir);
    sim::PtyLine line(baud, cli.isSet(pace));
    QString error;
    if (!line.open(&error))
        Fail(error);
    // The link is made only after the pseudo-terminal opened, as dir/COMn.
    if (!line.publish(dir + QLatin1Char('/') + portName, &error))
        Fail(error);
    // A signal that arrives during setup stays pending under the mask and is read once the loop
    // runs.
    QuitOnSignals(app);

    // The personalities this build knows. Another one (the serial bootloader)
    // registers here under SimDevice::BootloaderPersonality; the Modbus slave switches
    // to it when told to restart into the bootloader.
    if (isBus)
        return RunBus(app, line, busDevices);

    // The factories below capture locals of main by reference; all of them live until main
    // returns, and so outlive the device.
    sim::SimDevice device(line);
    // The slave gets a callback that asks the device to switch to its bootloader personality.
    device.addPersonality(QString::fromLatin1(sim::SimDevice::ModbusPersonality), [&](sim::SimDevice& d) {
        return std::make_unique<sim::ModbusSlave>(d.line(), registers, profile, modbus,
                                                  [&d] { d.switchToBootloader(); });
    });
    // Made outside the factory, so one probe stays open across personality switches, and opened
    // before the port is announced.
    sim::TtySpeedProbe peerSpeed(line.slavePath());
    // The bootloader starts from the firmware the device runs, and the device
    // comes back from it running whatever the information page now says.
    device.addPersonality(QString::fromLatin1(sim::SimDevice::BootloaderPersonality), [&](sim::SimDevice& d) {
        // Each entry into the bootloader builds a new loader from *boot, so it starts again from
        // the bootloader options.
        auto loader = std::make_unique<sim::BootloaderDevice>(d.line(), *boot);
        loader->setPeerSpeed([&peerSpeed] { return peerSpeed.speed(); });
        // With a blank flash the information page stays erased, firmwareVersion() gives nullopt at
        // quit, and the profile keeps its version.
        if (!boot->blankFlash)
            loader->setFirmwareVersion(profile.version >> 8, profile.version & 0xFF, profile.build);
        // The loader is captured as a raw pointer because it owns this handler; the handler may
        // run while the device switches personalities.
        loader->setQuitHandler([&d, &profile, &registers, baud, l = loader.get()] {
            if (auto v = l->firmwareVersion()) {
                // Copies the version from the information page back into the profile: major 3,
                // minor 0x34 and build 978 give version 0x0334 and build 978; restartWith then
                // rebuilds the registers from it.
                profile.version = std::uint16_t(v->major << 8 | v->minor);
                profile.build = std::uint16_t(v->build);
                registers.restartWith(profile);
            }
            // The bootloader may have changed the line speed, and the firmware answers at the
            // --speed value again.
            d.line().setSpeed(baud);
            d.requestSwitch(QString::fromLatin1(sim::SimDevice::ModbusPersonality));
        });
        return loader;
    });

    // --bootloader picks the personality the device starts in; otherwise it starts as the Modbus
    // slave.
    const QString start = QString::fromLatin1(cli.isSet(bootloader) ? sim::SimDevice::BootloaderPersonality
                                                                    : sim::SimDevice::ModbusPersonality);
    // switchTo fails when no factory is registered under the name.
    if (!device.switchTo(start))
        Fail(QStringLiteral("this build has no %1 personality").arg(start));

    std::printf("pravik-sim: %s -> %s, %s, %d bit/s 8N1%s, slave %d (and 255), kind %d (id 0x%02X, %d "
                "channels), firmware %X.%02X build %d\n",
                qPrintable(line.linkPath()), qPrintable(line.slavePath()), qPrintable(start), baud,
                line.paced() ? " paced" : "", modbus.address, profile.kind, profile.idByte(),
                profile.traits().channels, profile.version >> 8, profile.version & 0xFF, profile.build);
    std::fflush(stdout);

    // exec() returns once a signal has stopped the loop; the link is then removed so no stale port
    // stays behind.
    const int rc = app.exec();
    line.unpublish();
    return rc;
}
