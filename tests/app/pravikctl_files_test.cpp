// pravikctl's file commands as a script would run them: check and convert
// on files alone, read --out and write against the virtual device.
#include "tests/app/pravikctl_process.h"
#include "tests/support/wire_peer.h"

#include "model/config_image.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace pravik;
using namespace pravik::testing;

namespace {

// Number of the virtual port: the simulated devices serve it, and the command lines name it
// through "COM%1".
constexpr int Port = 13;

// Replaces any earlier content of path with bytes. A failed open or a short write fails the
// running test through gtest's fatal assertions, which return from this helper only.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Returns the whole file, or an empty array when it cannot be opened. A missing file therefore
// compares unequal to any expected non-empty content.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A legacy file of an RTD logger (kind 1) whose first channel is named.
QByteArray LegacyFile(const char* firstName)
{
    // The image is built in memory and dumped raw: MaxChannels channel records in slot order, then
    // the logger record. Each is RecordSize bytes copied from the record's memory, with no
    // register header in front.
    ConfigImage image;
    image.SelectKind(1);
    image.slot(0).setName(firstName);
    image.slot(0).inputType = 2;
    image.logger().deviceKind = 1;
    QByteArray bytes;
    for (int c = 0; c < MaxChannels; ++c)
        bytes.append(reinterpret_cast<const char*>(&image.slot(c)), RecordSize);
    bytes.append(reinterpret_cast<const char*>(&image.logger()), RecordSize);
    return bytes;
}

class PravikctlFiles : public ::testing::Test {
  protected:
    // Each test gets a fresh temporary directory, removed with the fixture. Every file a test
    // creates, or expects to be absent, lives here.
    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(PravikctlFiles, ConvertThenCheckWithTheProgramsMessages)
{
    WriteBytes(path("old.yxp"), LegacyFile("Kociol"));
    // convert takes the device kind from --kind. It reads the legacy dump and writes the register
    // format.
    Outcome r = RunPravikctl({QStringLiteral("--kind"), QStringLiteral("1"), QStringLiteral("convert"),
                              path("old.yxp"), path("new.dlc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // Header: the kind's identification byte, the version the image store
    // offers for kind 1 (2.38 build 1) and the channel count.
    const QByteArray saved = ReadBytes(path("new.dlc"));
    // The header is five four-byte records (20 bytes), each a register then a value, both
    // little-endian, as FileRegisters reads them.
    EXPECT_TRUE(saved.startsWith(QByteArray::fromHex("00000000"
                                                     "21006b00"
                                                     "28003802"
                                                     "29000100"
                                                     "2c000800")));

    r = RunPravikctl(
        {QStringLiteral("--kind"), QStringLiteral("1"), QStringLiteral("check"), path("new.dlc")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A file that loads cleanly prints nothing on either stream.
    EXPECT_TRUE(r.err.isEmpty() && r.out.isEmpty());

    // Another selected kind: the program's question, answered by --yes.
    r = RunPravikctl(
        {QStringLiteral("--kind"), QStringLiteral("5"), QStringLiteral("check"), path("new.dlc")});
    // With no terminal to ask and no --yes, the kind question counts as refused, and the exit
    // status is 1.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("File contain data for different device type!\n")))
        << r.err.toStdString();
    r = RunPravikctl({QStringLiteral("--kind"), QStringLiteral("5"), QStringLiteral("--yes"),
                      QStringLiteral("check"), path("new.dlc")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    // The same legacy file checks as a legacy file.
    r = RunPravikctl(
        {QStringLiteral("--kind"), QStringLiteral("1"), QStringLiteral("check"), path("old.yxp")});
    // check tells the legacy layout apart by itself; no option marks it.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

TEST_F(PravikctlFiles, CheckRefusesBadFilesExactlyAsTheProgramDoes)
{
    // A header for kind 0, registers 21 and 22 unknown, 9 channels.
    QByteArray bad = QByteArray::fromHex("00000000"
                                         "21007a00"
                                         "28000000"
                                         "29000000"
                                         "2c000900"
                                         "15000000"
                                         "16000000");
    WriteBytes(path("bad.dlc"), bad);
    // Without --kind, the problems are still gathered into one message rather than stopping at the
    // first. The unknown registers are named 0x0016 first, the reverse of file order, and the
    // channel count 9 is out of range.
    Outcome r = RunPravikctl({QStringLiteral("check"), path("bad.dlc")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              QStringLiteral("An error occur when reading file:\n- unknown parameter (0x0016, 0x0015)\n"
                             "- value out of range (0x002C)\n"));

    // Cut to 15 bytes, the file holds three whole records and part of a fourth. It is refused as
    // an unknown format, not with register errors.
    WriteBytes(path("short.DLC"), bad.left(15));
    r = RunPravikctl({QStringLiteral("check"), path("short.DLC")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("Unknown configuration file format\n"));

    r = RunPravikctl({QStringLiteral("convert"), path("missing.yxp"), path("x.dlc")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("File %1 not exists\n").arg(path("missing.yxp")));
    // A convert that fails on its input must not leave an output file behind.
    EXPECT_FALSE(QFile::exists(path("x.dlc")));

    // Usage errors exit with 2, apart from the 1 of file failures. The cases are check with no
    // file, convert with no output, and --out given to identify.
    for (const QStringList& args :
         {QStringList{QStringLiteral("check")}, QStringList{QStringLiteral("convert"), path("a")},
          QStringList{QStringLiteral("--out"), path("a"), QStringLiteral("identify")}}) {
        r = RunPravikctl(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(PravikctlFiles, ConvertRefusesToWriteOverItsOwnInput)
{
    const QByteArray legacy = LegacyFile("Kociol");
    WriteBytes(path("old.yxp"), legacy);
    // QFile::link makes a symbolic link here, which the checks below expect to survive every
    // refusal.
    ASSERT_TRUE(QFile::link(path("old.yxp"), path("link.yxp")));
    // The same file by its name, another spelling of the path, a symbolic
    // link either way round.
    for (const QStringList& names :
         {QStringList{path("old.yxp"), path("old.yxp")},
          QStringList{path("old.yxp"), m_dir.path() + QStringLiteral("/./old.yxp")},
          QStringList{path("old.yxp"), path("link.yxp")}, QStringList{path("link.yxp"), path("old.yxp")}}) {
        const Outcome r = RunPravikctl(
            QStringList{QStringLiteral("--kind"), QStringLiteral("1"), QStringLiteral("convert")} + names);
        // Paths are compared as files, not as strings. Each refusal is a usage error (2), and the
        // input bytes stay the same.
        EXPECT_EQ(r.exitCode, 2) << names.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("pravikctl: convert would overwrite its input")))
            << r.err.toStdString();
        EXPECT_EQ(ReadBytes(path("old.yxp")), legacy);
        EXPECT_TRUE(QFileInfo(path("link.yxp")).isSymLink());
    }
}

// No output option may name a file the command reads, or another output:
// the command line is refused before anything is opened, whatever spelling
// or link names the file, and the file is as it was.
TEST_F(PravikctlFiles, AnOutputNamingAnInputOrAnotherOutputIsRefusedBeforeAnythingIsOpened)
{
    // The content is not a valid register file, so a refusal proves the check ran before any file
    // was parsed.
    const QByteArray config("a register file the user keeps");
    // boiler's row names boiler.dlc. The ninth case expects it to be taken for the same file as
    // path("boiler.dlc").
    const QByteArray inventory(
        "name,port,speed,address,kind,serial,file\nboiler,COM91,9600,1,19,,boiler.dlc\n");
    WriteBytes(path("mine.dlc"), config);
    WriteBytes(path("other.dlc"), config);
    WriteBytes(path("boiler.dlc"), config);
    WriteBytes(path("plant.csv"), inventory);
    ASSERT_TRUE(QFile::link(path("mine.dlc"), path("link.dlc")));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("sub")));
    const QString port = QStringLiteral("--port=COM91");
    // first is the name the message starts with after "pravikctl: ", and second the role of the
    // file it clashes with.
    struct Case {
        QStringList args;
        QString first, second;  // what the message names
    };
    const Case cases[] = {
        {{port, "--trace", path("mine.dlc"), "write", path("mine.dlc")}, "--trace", "write FILE"},
        {{port, "--trace", path("link.dlc"), "write", path("mine.dlc")}, "--trace", "write FILE"},
        {{port, "--trace", m_dir.path() + "/sub/../mine.dlc", "diff", path("other.dlc"), path("mine.dlc")},
         "--trace",
         "diff B"},
        {{"--trace", path("mine.dlc"), "check", path("mine.dlc")}, "--trace", "check FILE"},
        {{port, "--trace", path("new.dlc"), "write", path("new.dlc")}, "--trace", "write FILE"},
        {{port, "--trace", path("new.dlc"), "read", "--out", m_dir.path() + "/./new.dlc"},
         "--trace",
         "--out"},
        {{"--trace", path("plant.csv"), "fleet", path("plant.csv"), "read"}, "--trace", "the inventory"},
        {{"--report", path("plant.csv"), "fleet", path("plant.csv"), "read"}, "--report", "the inventory"},
        {{"--report", path("boiler.dlc"), "fleet", path("plant.csv"), "check"},
         "--report",
         "the file of device \"boiler\" (inventory line 2)"},
        {{"--trace", path("t.csv"), "--report", path("t.csv"), "fleet", path("plant.csv"), "read"},
         "--trace",
         "--report"},
        {{port, "--trace", path("t.csv"), "scan", "--inventory-out", path("t.csv")},
         "--trace",
         "--inventory-out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Outcome r = RunPravikctl(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        // The message begins with the program prefix, the first name and a space. Checking the
        // space keeps "--trace" from matching a longer option.
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("pravikctl: ") + c.first + QLatin1Char(' ')))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.second)) << r.err.toStdString();
        // After every case, each file the command could have touched is unchanged, and the link is
        // still a link.
        EXPECT_EQ(ReadBytes(path("mine.dlc")), config);
        EXPECT_EQ(ReadBytes(path("boiler.dlc")), config);
        EXPECT_EQ(ReadBytes(path("plant.csv")), inventory);
        EXPECT_TRUE(QFileInfo(path("link.dlc")).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(path("new.dlc")));
        EXPECT_FALSE(QFileInfo::exists(path("t.csv")));
    }
    // Files apart are not taken for one.
    const Outcome r = RunPravikctl({"--trace", path("trace.txt"), "check", path("mine.dlc")});
    EXPECT_NE(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("trace.txt")));
}

TEST_F(PravikctlFiles, ReadToFileAndWriteFromFileAgainstTheDevice)
{
    PortsFolder ports;
    // An RTD logger with firmware 1.50: its device code is the one a file of
    // kind 1 carries.
    SimPeer sim(ports, Port,
                {QStringLiteral("--kind"), QStringLiteral("1"), QStringLiteral("--version"),
                 QStringLiteral("1.50"), QStringLiteral("--build"), QStringLiteral("959"),
                 QStringLiteral("--speed"), QStringLiteral("115200")});
    ASSERT_TRUE(sim.ready());
    // These options go before each command so that it reaches the simulated device at its speed
    // and kind.
    const QStringList line = {QStringLiteral("--port"),  QStringLiteral("COM%1").arg(Port),
                              QStringLiteral("--speed"), QStringLiteral("115200"),
                              QStringLiteral("--kind"),  QStringLiteral("1")};

    Outcome r =
        RunPravikctl(line + QStringList{QStringLiteral("read"), QStringLiteral("--out"), path("device.dlc")});
    // With --out the configuration goes to the file, so standard output stays empty.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(ReadBytes(path("device.dlc"))
                    .startsWith(QByteArray::fromHex("00000000"
                                                    "21006b00")));
    // A file read from the device passes check for the same kind.
    r = RunPravikctl(line + QStringList{QStringLiteral("check"), path("device.dlc")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    // A converted legacy configuration written to the device reads back.
    WriteBytes(path("old.yxp"), LegacyFile("Kociol"));
    ASSERT_EQ(RunPravikctl(line + QStringList{QStringLiteral("convert"), path("old.yxp"), path("new.dlc")})
                  .exitCode,
              0);
    r = RunPravikctl(line + QStringList{QStringLiteral("write"), path("new.dlc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = RunPravikctl(line + QStringList{QStringLiteral("read")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // read without --out prints the configuration, so the channel name written from the converted
    // legacy file shows there.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Kociol"))) << r.out.toStdString();
}

// The value of every register a register file holds (the header included).
QMap<int, int> FileRegisters(const QByteArray& file)
{
    // Each whole 4-byte record gives register = byte0 | byte1 << 8 and value = byte2 | byte3 << 8.
    // For bytes 01 02 03 04 that is register 0x0201 with value 0x0403. A trailing partial record
    // is ignored, and a later record for the same register overwrites an earlier one.
    QMap<int, int> registers;
    for (qsizetype at = 0; at + 4 <= file.size(); at += 4) {
        // The cast to unsigned char keeps bytes above 0x7F from sign-extending into the shifted
        // result.
        const auto byte = [&file, at](int i) { return int(static_cast<unsigned char>(file[at + i])); };
        registers[byte(0) | byte(1) << 8] = byte(2) | byte(3) << 8;
    }
    return registers;
}

// A register file without the records of registers first to last.
QByteArray WithoutRegisters(const QByteArray& file, int first, int last)
{
    QByteArray kept;
    for (qsizetype at = 0; at + 4 <= file.size(); at += 4) {
        const int reg =
            int(static_cast<unsigned char>(file[at])) | int(static_cast<unsigned char>(file[at + 1])) << 8;
        // The first five records (at < 20, the header) are always kept, whatever their registers.
        // Of the rest, a record is dropped when its register lies in first..last inclusive, so
        // 0x60..0x6F removes every record of those registers.
        if (at < 5 * 4 || reg < first || reg > last)
            kept.append(file.mid(at, 4));
    }
    return kept;
}

// Requests of a request log that write registers (functions 6 and 16).
int WritesLogged(const QString& log)
{
    int writes = 0;
    for (const QByteArray& line : ReadBytes(log).split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // The second space-separated field is the function code, and the bool adds 0 or 1. A blank
        // line, like the one after the final newline, has one part and counts nothing. A missing
        // log reads as empty and gives 0.
        writes += parts.size() > 1 && (parts[1] == "6" || parts[1] == "16");
    }
    return writes;
}

TEST_F(PravikctlFiles, WriteKeepsTheDevicesValuesForWhatAFileLacksAndNeedsYesForIt)
{
    PortsFolder ports;
    const QStringList line = {QStringLiteral("--port"),  QStringLiteral("COM%1").arg(Port),
                              QStringLiteral("--speed"), QStringLiteral("115200"),
                              QStringLiteral("--kind"),  QStringLiteral("19")};
    const QStringList device = {QStringLiteral("--kind"), QStringLiteral("19"), QStringLiteral("--speed"),
                                QStringLiteral("115200")};
    {
        // The braces end fresh before sim is started on the same port, so one simulated device
        // serves it at a time.
        SimPeer fresh(ports, Port, device);
        ASSERT_TRUE(fresh.ready());
        const Outcome r = RunPravikctl(
            line + QStringList{QStringLiteral("read"), QStringLiteral("--out"), path("full.dlc")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // full holds every register of a device left at its defaults. fileValues is the reference the
    // later reads are compared with.
    const QByteArray full = ReadBytes(path("full.dlc"));
    const QMap<int, int> fileValues = FileRegisters(full);
    // A header only (as `head -c 20` cuts it), and a file without channel 3.
    WriteBytes(path("header.dlc"), full.left(20));
    // 0x40 + 2 * 16 = 0x60, the first register and count of sixteen that the refusal names as
    // (0x0060,16).
    const int channel3 = 0x40 + 2 * 16;
    WriteBytes(path("partial.dlc"), WithoutRegisters(full, channel3, channel3 + 15));

    // A device whose channel 3 name and brightness differ from the file's.
    const QString log = path("requests.log");
    // 0x60 + 7 = 0x67, the register set to 0x5A5A on the device below.
    const int name3 = channel3 + 7;
    SimPeer sim(ports, Port,
                device + QStringList{QStringLiteral("--set"), QStringLiteral("%1=0x5A5A").arg(name3),
                                     QStringLiteral("--set"), QStringLiteral("18=3"),
                                     QStringLiteral("--request-log"), log});
    ASSERT_TRUE(sim.ready());
    // Both values must differ between the file and the device; otherwise the later checks could
    // not tell which side a value came from.
    ASSERT_NE(fileValues.value(0x12), 3);
    ASSERT_NE(fileValues.value(name3), 0x5A5A);

    // Both files lack channel 3, and the header also lacks every other register, yet both are
    // refused naming 0x0060 first.
    for (const char* file : {"header.dlc", "partial.dlc"}) {
        SCOPED_TRACE(file);
        const Outcome r = RunPravikctl(line + QStringList{QStringLiteral("write"), path(file)});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Expected parameter not found (0x0060,16)")))
            << r.err.toStdString();
        EXPECT_TRUE(
            r.err.contains(QStringLiteral("pravikctl: the file lacks parameters; nothing was written")))
            << r.err.toStdString();
        // The log holds no write request, so the refusal came before any traffic that changes the
        // device.
        EXPECT_EQ(WritesLogged(log), 0);
    }

    // With --yes: channel 3 keeps the device's values, the rest is the file's.
    Outcome r = RunPravikctl(
        line + QStringList{QStringLiteral("--yes"), QStringLiteral("write"), path("partial.dlc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // This time at least one request of function 6 or 16 reached the device.
    EXPECT_GT(WritesLogged(log), 0);
    r = RunPravikctl(line + QStringList{QStringLiteral("read"), QStringLiteral("--out"), path("after.dlc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QMap<int, int> after = FileRegisters(ReadBytes(path("after.dlc")));
    // The register the file lacked keeps the device's 0x5A5A, while register 0x12 takes the file's
    // value instead of the device's 3.
    EXPECT_EQ(after.value(name3), 0x5A5A);
    EXPECT_EQ(after.value(0x12), fileValues.value(0x12));

    // A header alone, with --yes, gives the device its own configuration back.
    r = RunPravikctl(line +
                     QStringList{QStringLiteral("--yes"), QStringLiteral("write"), path("header.dlc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = RunPravikctl(line + QStringList{QStringLiteral("read"), QStringLiteral("--out"), path("again.dlc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A header-only file supplies no register values, so every register reads back exactly as
    // after the previous write.
    EXPECT_EQ(FileRegisters(ReadBytes(path("again.dlc"))), after);
}

}  // namespace
