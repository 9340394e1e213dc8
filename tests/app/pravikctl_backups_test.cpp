// Backups of every configuration read, diff, the verify after a write and the
// JSON documents, with pravikctl run as a script would run it against the
// virtual device; a backup that cannot be kept whole (a file-size limit, a
// full disk) stops a command before it changes the device, and a write cut
// off midway names the backup of what the device held before.
#include "tests/app/pravikctl_process.h"
#include "tests/app/pravikctl_test_files.h"
#include "tests/support/mount_fixture.h"
#include "tests/support/wire_peer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pravik::testing;

namespace {

constexpr int Port = 14;

QJsonObject Json(const Outcome& r)
{
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

class Backups : public ::testing::Test {
  protected:
    PortsFolder m_ports;
    QTemporaryDir m_dir;
    std::unique_ptr<SimPeer> m_sim;

    void SetUp() override
    {
        // A data folder of this test alone: the backups it finds are its own.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QString backupFolder() const { return path("data/pravik/backups/1234 P 5601"); }
    QStringList backups() const { return QDir(backupFolder()).entryList(QDir::Files, QDir::Name); }
    void startSim(const QStringList& args = {})
    {
        m_sim = std::make_unique<SimPeer>(
            m_ports, Port,
            args + QStringList{QStringLiteral("--kind"), QStringLiteral("19"), QStringLiteral("--speed"),
                               QStringLiteral("115200"), QStringLiteral("--serial"),
                               QStringLiteral("1234:5601"), QStringLiteral("--request-log"),
                               path("requests.log")});
        ASSERT_TRUE(m_sim->ready());
    }
    Outcome run(const QStringList& args)
    {
        return RunPravikctl(QStringList{QStringLiteral("--port"), QStringLiteral("COM%1").arg(Port),
                                        QStringLiteral("--speed"), QStringLiteral("115200")} +
                            args);
    }
    // The same with every file pravikctl writes capped at limit bytes.
    static Outcome runCapped(rlim_t limit, const QStringList& args)
    {
        return RunPravikctlCapped(limit,
                                  QStringList{QStringLiteral("--port"), QStringLiteral("COM%1").arg(Port),
                                              QStringLiteral("--speed"), QStringLiteral("115200")} +
                                      args);
    }
    // Whether the device was sent a write since the request log had lines lines.
    bool writtenSince(qsizetype lines) const
    {
        const QList<QByteArray> since = ReadAll(path("requests.log")).split('\n').mid(lines);
        for (const QByteArray& line : since)
            if (line.split(' ').value(1) == "16" || line.split(' ').value(1) == "6")
                return true;
        return false;
    }
    qsizetype requestsSoFar() const { return ReadAll(path("requests.log")).count('\n'); }
    // Reads the device into a.dlc without a backup and makes b.dlc of it with
    // channel 3's upper range changed; returns both values.
    std::pair<unsigned, unsigned> makeFiles()
    {
        const Outcome r = run(
            {QStringLiteral("--no-backup"), QStringLiteral("read"), QStringLiteral("--out"), path("a.dlc")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QByteArray a = ReadAll(path("a.dlc"));
        const unsigned before = RegisterValue(a, Channel3High);
        const unsigned after = before == 500 ? 600 : 500;
        WriteAll(path("b.dlc"), WithRegister(a, Channel3High, after));
        return {before, after};
    }
};

TEST_F(Backups, AWriteKeepsTheEarlierConfigurationAndDiffShowsTheOneChangedField)
{
    startSim();
    const auto [before, after] = makeFiles();
    EXPECT_TRUE(backups().isEmpty()) << "--no-backup kept one";

    // A read keeps the very bytes a save writes; the same again adds none.
    Outcome r = run({QStringLiteral("read")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_EQ(backups().size(), 1);
    EXPECT_EQ(ReadAll(QDir(backupFolder()).filePath(backups()[0])), ReadAll(path("a.dlc")));
    r = run({QStringLiteral("identify")});
    r = run({QStringLiteral("read")});
    EXPECT_EQ(backups().size(), 1);

    // The write reads (an unchanged backup), writes, and reads back: the new
    // configuration is the newest backup, the earlier one still there.
    r = run({QStringLiteral("write"), path("b.dlc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_EQ(backups().size(), 2);
    EXPECT_EQ(ReadAll(QDir(backupFolder()).filePath(backups()[0])), ReadAll(path("a.dlc")));
    EXPECT_EQ(RegisterValue(ReadAll(QDir(backupFolder()).filePath(backups()[1])), Channel3High), after);

    r = run({QStringLiteral("backups"), QStringLiteral("--serial"), QStringLiteral("12345601")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.count(QStringLiteral("1234 P 5601 ")), 2) << r.out.toStdString();
    r = run({QStringLiteral("backups"), QStringLiteral("--json")});
    EXPECT_EQ(SchemaErrors(r.out), QString());
    EXPECT_EQ(Json(r)[QStringLiteral("backups")].toArray().size(), 2);

    // The device against the file just written: nothing differs.
    r = run({QStringLiteral("diff"), path("b.dlc")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString());

    // Against the earlier file: channel 3's range alone, with both values.
    r = run({QStringLiteral("diff"), path("a.dlc")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << r.out.toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("Channel 3"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("  display range:"))) << r.out.toStdString();
    EXPECT_TRUE(lines[3].contains(QStringLiteral(" - ")) && lines[4].contains(QStringLiteral(" + ")));
    EXPECT_TRUE(lines[3].contains(QString::number(before)) ||
                lines[3].contains(QString::number(before / 10)));

    // Two files, as JSON.
    r = run({QStringLiteral("--json"), QStringLiteral("diff"), path("a.dlc"), path("b.dlc")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(SchemaErrors(r.out), QString());
    const QJsonArray differences = Json(r)[QStringLiteral("differences")].toArray();
    ASSERT_EQ(differences.size(), 1) << r.out.toStdString();
    EXPECT_EQ(differences[0][QStringLiteral("section")].toString(), QStringLiteral("Channel 3"));
    EXPECT_EQ(differences[0][QStringLiteral("field")].toString(), QStringLiteral("display range"));
    // Two files need no port: none is looked for, and none is named.
    r = RunPravikctl({QStringLiteral("diff"), path("a.dlc"), path("b.dlc")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.contains(QStringLiteral("port"))) << r.err.toStdString();

    r = run({QStringLiteral("diff"), path("missing.dlc")});
    EXPECT_EQ(r.exitCode, 2);
}

TEST_F(Backups, AWriteInAFreshDataFolderKeepsTheConfigurationItReplacesFirst)
{
    startSim();
    const auto [before, after] = makeFiles();
    ASSERT_TRUE(backups().isEmpty());
    const Outcome r = run({QStringLiteral("write"), path("b.dlc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The configuration before the write, then the one read back.
    ASSERT_EQ(backups().size(), 2) << backups().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(ReadAll(QDir(backupFolder()).filePath(backups()[0])), ReadAll(path("a.dlc")));
    EXPECT_EQ(RegisterValue(ReadAll(QDir(backupFolder()).filePath(backups()[1])), Channel3High), after);
}

// A backup that cannot be kept (no folder can be made, a file-size limit
// cuts it off, the file system is full) is never taken for one: no cut-off
// file under a backup's name, read fails, and write, erase and update stop
// before they change anything; --no-backup goes ahead.
TEST_F(Backups, ABackupThatCannotBeKeptStopsEveryChangeAndFailsTheRead)
{
    startSim({QStringLiteral("--in-menu")});
    makeFiles();
    const QStringList erase{QStringLiteral("--kind"), QStringLiteral("19"), QStringLiteral("--yes"),
                            QStringLiteral("erase")};
    const QString stopped = QStringLiteral("the configuration backup could not be kept; nothing was changed");

    // A file where the data folder should be: no folder can be made in it.
    WriteAll(path("blocked"), "x");
    qputenv("XDG_DATA_HOME", QFile::encodeName(path("blocked")));
    qsizetype heard = requestsSoFar();
    Outcome r = run({QStringLiteral("write"), path("b.dlc")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(r.err.count(QStringLiteral("pravikctl: warning: the configuration backup could not be saved")),
              1)
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(stopped)) << r.err.toStdString();
    EXPECT_FALSE(writtenSince(heard));
    r = run(erase);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(stopped)) << r.err.toStdString();
    EXPECT_FALSE(writtenSince(heard));

    // Capped at 500 bytes, less than a backup: nothing under a backup's name.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    r = runCapped(500, {QStringLiteral("read")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("pravikctl: warning: the configuration backup could not be saved")))
        << r.err.toStdString();
    EXPECT_TRUE(backups().isEmpty()) << backups().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    heard = requestsSoFar();
    r = runCapped(500, {QStringLiteral("write"), path("b.dlc")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(stopped)) << r.err.toStdString();
    EXPECT_FALSE(writtenSince(heard));
    EXPECT_TRUE(backups().isEmpty());

    // Without a backup the write goes ahead.
    r = runCapped(500, {QStringLiteral("--no-backup"), QStringLiteral("write"), path("b.dlc")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(writtenSince(heard));
}

TEST_F(Backups, AFullFileSystemLeavesNoBackupAndStopsTheWrite)
{
    MountPoint drive("64k");
    if (!drive.available())
        GTEST_SKIP() << drive.whyNot().toStdString();
    ASSERT_TRUE(drive.mount());
    startSim();
    makeFiles();
    qputenv("XDG_DATA_HOME", QFile::encodeName(drive.folder() + QStringLiteral("data")));
    ASSERT_TRUE(QDir().mkpath(drive.folder() + QStringLiteral("data/pravik/backups/1234 P 5601")));
    // Filled to the last block.
    {
        QFile filler(drive.folder() + QStringLiteral("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
    const qsizetype heard = requestsSoFar();
    const Outcome r = run({QStringLiteral("write"), path("b.dlc")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("nothing was changed"))) << r.err.toStdString();
    EXPECT_FALSE(writtenSince(heard));
    EXPECT_TRUE(QDir(drive.folder() + QStringLiteral("data/pravik/backups/1234 P 5601"))
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());
    drive.unmount();
}

// A serial number with letters: one folder as the device page shows the
// number, found by any form of it.
TEST_F(Backups, ADeviceWithLettersInItsSerialNumberHasOneFolderFoundByAnyForm)
{
    m_sim = std::make_unique<SimPeer>(m_ports, Port,
                                      QStringList{QStringLiteral("--kind"), QStringLiteral("19"),
                                                  QStringLiteral("--speed"), QStringLiteral("115200"),
                                                  QStringLiteral("--serial"), QStringLiteral("BEEF:0123")});
    ASSERT_TRUE(m_sim->ready());
    Outcome r = run({QStringLiteral("read")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = run({QStringLiteral("read")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QDir(path("data/pravik/backups")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("BEEF P 123")});
    EXPECT_EQ(QDir(path("data/pravik/backups/BEEF P 123")).entryList(QDir::Files).size(), 1);
    for (const char* form : {"BEEF P 123", "beef p 0123", "beef-0123", "BEEF0123"}) {
        r = run({QStringLiteral("--json"), QStringLiteral("backups"), QStringLiteral("--serial"),
                 QString::fromLatin1(form)});
        EXPECT_EQ(r.exitCode, 0) << form << r.err.toStdString();
        EXPECT_EQ(SchemaErrors(r.out), QString());
        const QJsonArray list = Json(r)[QStringLiteral("backups")].toArray();
        ASSERT_EQ(list.size(), 1) << form << r.out.toStdString();
        EXPECT_EQ(list[0][QStringLiteral("device")].toString(), QStringLiteral("BEEF P 123"));
    }
    r = run({QStringLiteral("backups"), QStringLiteral("--serial"), QStringLiteral("BEEF:0123:1")});
    EXPECT_EQ(r.exitCode, 2);
}

// A device gone after part of the write: below the specified message, that
// it was partly changed and where its configuration from before is kept.
TEST_F(Backups, AWriteCutOffMidwaySaysTheDeviceIsPartlyChangedAndWhereItsConfigurationIs)
{
    startSim({QStringLiteral("--silent-after-writes"), QStringLiteral("4")});
    makeFiles();
    Outcome r = run({QStringLiteral("write"), path("b.dlc")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const qsizetype headline = r.err.indexOf(QStringLiteral("Communication error: Device not responding"));
    const qsizetype partly = r.err.indexOf(QStringLiteral("The write stopped partway, at register "));
    ASSERT_GE(headline, 0) << r.err.toStdString();
    EXPECT_GT(partly, headline) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral(": the device is partly changed."))) << r.err.toStdString();
    ASSERT_EQ(backups().size(), 1);
    const QString kept = QDir(backupFolder()).filePath(backups()[0]);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Its configuration from before the write is kept in ") + kept))
        << r.err.toStdString();
    EXPECT_EQ(ReadAll(kept), ReadAll(path("a.dlc")));
}

TEST_F(Backups, AWriteCutOffWithoutABackupSaysNoneIsKept)
{
    startSim({QStringLiteral("--silent-after-writes"), QStringLiteral("4")});
    makeFiles();
    const Outcome r = run({QStringLiteral("--no-backup"), QStringLiteral("write"), path("b.dlc")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("the device is partly changed."))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("No copy of its configuration from before the write is kept.")))
        << r.err.toStdString();
}

TEST_F(Backups, EraseKeepsTheConfigurationFirstAndChangesNothingWhenItCannotBeRead)
{
    startSim({QStringLiteral("--in-menu")});
    Outcome r =
        run({QStringLiteral("--no-backup"), QStringLiteral("read"), QStringLiteral("--out"), path("a.dlc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList erase{QStringLiteral("--kind"), QStringLiteral("19"), QStringLiteral("--yes"),
                            QStringLiteral("erase")};
    r = run(QStringList{QStringLiteral("--no-backup")} + erase);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(backups().isEmpty());
    r = run(erase);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_EQ(backups().size(), 1);
    EXPECT_EQ(ReadAll(QDir(backupFolder()).filePath(backups()[0])), ReadAll(path("a.dlc")));

    // The device is not of the kind given: its configuration is not read, so
    // nothing is written to it.
    const qsizetype heard = ReadAll(path("requests.log")).count('\n');
    r = run(
        {QStringLiteral("--kind"), QStringLiteral("6"), QStringLiteral("--yes"), QStringLiteral("erase")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("nothing was changed"))) << r.err.toStdString();
    const QList<QByteArray> since = ReadAll(path("requests.log")).split('\n').mid(heard);
    for (const QByteArray& line : since) {
        if (!line.isEmpty()) {
            EXPECT_EQ(line.split(' ').value(1), "3") << "not a read: " << line.toStdString();
        }
    }
    EXPECT_EQ(backups().size(), 1);
}

TEST_F(Backups, VerifyCatchesADeviceThatIgnoresOneRegister)
{
    startSim({QStringLiteral("--ignore-write"), QString::number(Channel3High)});
    const auto [before, after] = makeFiles();
    Outcome r = run({QStringLiteral("write"), path("b.dlc")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(
        QStringLiteral("register 98 (0x0062, Channel 3): written %1, read back %2").arg(after).arg(before)))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("  display range:"))) << r.err.toStdString();
    r = run({QStringLiteral("--no-verify"), QStringLiteral("write"), path("b.dlc")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

TEST_F(Backups, JsonDocumentsFollowTheSchemaAlsoForValuesNoFieldCanShow)
{
    // Channel 1's decimal point at 32: no field can show its range.
    startSim({QStringLiteral("--set"), QStringLiteral("67=32")});
    Outcome r = run({QStringLiteral("--json"), QStringLiteral("read")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(SchemaErrors(r.out), QString());
    EXPECT_TRUE(r.out.contains(QStringLiteral("? ("))) << r.out.toStdString();
    const QJsonArray registers =
        Json(r)[QStringLiteral("configuration")][QStringLiteral("registers")].toArray();
    EXPECT_TRUE(registers.contains(QJsonArray{67, 32}));

    r = run({QStringLiteral("--json"), QStringLiteral("identify")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(SchemaErrors(r.out), QString());
    EXPECT_EQ(Json(r)[QStringLiteral("device")][QStringLiteral("serialNumber")].toString(),
              QStringLiteral("1234 P 5601"));
    const QJsonObject identified = Json(r)[QStringLiteral("device")].toObject();
    // The firmware once more, in the form every document shares: what the
    // device page's text says.
    EXPECT_TRUE(identified[QStringLiteral("firmware")].toString().startsWith(
        QStringLiteral("%1  ( b.%2")
            .arg(identified[QStringLiteral("firmwareVersion")].toString())
            .arg(identified[QStringLiteral("firmwareBuild")].toInt(-1))))
        << r.out.toStdString();

    r = run({QStringLiteral("--json"), QStringLiteral("read"), QStringLiteral("--out"), path("c.dlc")});
    ASSERT_EQ(r.exitCode, 0);
    r = run({QStringLiteral("--json"), QStringLiteral("check"), path("c.dlc")});
    EXPECT_EQ(SchemaErrors(r.out), QString());
    r = run({QStringLiteral("--json"), QStringLiteral("check"), path("missing.dlc")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(SchemaErrors(r.out), QString());
    // A failed document names its error by its word, beside the message.
    EXPECT_EQ(Json(r)[QStringLiteral("errorId")].toString(), QStringLiteral("fileNotFound"))
        << r.out.toStdString();
    EXPECT_TRUE(Json(r)[QStringLiteral("message")].toString().contains(path("missing.dlc")));
    r = RunPravikctl({QStringLiteral("--port"), QStringLiteral("COM77"), QStringLiteral("--json"),
                      QStringLiteral("identify")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(SchemaErrors(r.out), QString());
    EXPECT_EQ(Json(r)[QStringLiteral("errorId")].toString(), QStringLiteral("portNotOpen"))
        << r.out.toStdString();
    EXPECT_TRUE(
        Json(r)[QStringLiteral("message")].toString().startsWith(QLatin1String("Cannot open COM port 77")));
    // The file of such a device is refused as check refuses it: no side, exit 2.
    r = run({QStringLiteral("--json"), QStringLiteral("diff"), path("c.dlc")});
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_EQ(SchemaErrors(r.out), QString());

    r = run({QStringLiteral("--json"), QStringLiteral("scan"), QStringLiteral("--addresses"),
             QStringLiteral("1-2")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(SchemaErrors(r.out), QString());
    EXPECT_EQ(Json(r)[QStringLiteral("devices")].toArray().size(), 1) << r.out.toStdString();
    // The scan names the firmware in the same form as identify.
    const QJsonObject found = Json(r)[QStringLiteral("devices")].toArray().at(0).toObject();
    for (const char* key : {"firmwareVersion", "firmwareBuild"})
        EXPECT_EQ(found[QLatin1String(key)], identified[QLatin1String(key)]) << key;

    // A command that only acts has a document too: its exit status, and on
    // a failure the error that ended it.
    r = run({QStringLiteral("--json"), QStringLiteral("--yes"), QStringLiteral("--kind"),
             QString::number(identified[QStringLiteral("kind")].toInt()), QStringLiteral("clock")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(SchemaErrors(r.out), QString());
    EXPECT_EQ(Json(r)[QStringLiteral("command")].toString(), QStringLiteral("clock"));
    r = RunPravikctl({QStringLiteral("--json"), QStringLiteral("--port"), QStringLiteral("COM77"),
                      QStringLiteral("--yes"), QStringLiteral("--kind"), QStringLiteral("0"),
                      QStringLiteral("lock")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(SchemaErrors(r.out), QString());
    EXPECT_EQ(Json(r)[QStringLiteral("errorId")].toString(), QStringLiteral("portNotOpen"))
        << r.out.toStdString();
}

}  // namespace
