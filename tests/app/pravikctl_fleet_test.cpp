// pravikctl fleet over buses of virtual devices, run as a script would run
// it: an inventory with faults of every kind, the drift check, bad
// inventories refused before any traffic, the scan's inventory and Ctrl+C.
#include "tests/app/fleet_test_support.h"

#include <csignal>

using namespace pravik::testing;

namespace {

TEST_F(Fleet, WriteChangesTheRightDevicesReportsTheOthersAndCheckFindsTheOneThatDrifted)
{
    // Three buses: COM31 lacks its third device, COM32's second device is not
    // the inventory's, COM33's first device is given a file that does not load.
    startBus(31, Bus({"1:19::00310001", "2:19::00310002"}));
    startBus(32, Bus({"1:19::00320001", "2:19::00320002"}));
    startBus(33, Bus({"1:19::00330001", "2:7::00330002"}));
    readInto(31, 1, QStringLiteral("k19.dlc"));
    readInto(33, 2, QStringLiteral("k7.dlc"));
    WriteAll(path("new19.dlc"), WithRegister(ReadAll(path("k19.dlc")), Channel3High, 777));
    WriteAll(path("new7.dlc"), WithRegister(ReadAll(path("k7.dlc")), Channel3High, 555));
    WriteAll(path("bad.dlc"), QByteArray("not a register file"));
    inventory(QStringLiteral("plant.csv"), "name,port,speed,address,kind,serial,file\n"
                                           "a1,COM31,115200,1,19,0031 P 001,new19.dlc\n"
                                           "a2,COM31,115200,2,19,0031 P 002,new19.dlc\n"
                                           "a3,COM31,115200,3,19,,new19.dlc\n"
                                           "b1,COM32,115200,1,19,0032 P 001,new19.dlc\n"
                                           "b2,COM32,115200,2,19,0032 P 099,new19.dlc\n"
                                           "c1,COM33,115200,1,19,0033 P 001,bad.dlc\n"
                                           "c2,COM33,115200,2,7,0033 P 002,new7.dlc\n");

    // Without --yes and without a terminal nothing is changed.
    Outcome r = fleet({path("plant.csv"), "write"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(
        "fleet write will change 7 devices on 3 buses: 1 of kind 7 (Data Logger  RTD + 2·ER), 6 of "
        "kind 19 ")))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();

    r = fleet({path("plant.csv"), "write", "--yes", "--json", "--report", path("report.json")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(SchemaErrors(r.out), QString());
    const QJsonObject document = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(QJsonDocument::fromJson(ReadAll(path("report.json"))).object(), document);
    const auto results = Results(document);
    ASSERT_EQ(results.size(), 7u) << r.out.toStdString();
    for (const char* done : {"a1", "a2", "b1", "c2"}) {
        EXPECT_EQ(results.at(done).first, QStringLiteral("done")) << done << r.out.toStdString();
        EXPECT_EQ(results.at(done).second, QStringLiteral("written and verified")) << done;
    }
    EXPECT_EQ(results.at("a3").first, QStringLiteral("failed"));
    EXPECT_TRUE(results.at("a3").second.contains(QLatin1String("not responding"))) << r.out.toStdString();
    EXPECT_EQ(results.at("b2").first, QStringLiteral("refused"));
    EXPECT_TRUE(results.at("b2").second.contains(QLatin1String("serial number 0032 P 002, the inventory says "
                                                               "0032 P 099")))
        << r.out.toStdString();
    EXPECT_EQ(results.at("c1").first, QStringLiteral("failed"));
    EXPECT_FALSE(results.at("c1").second.isEmpty());
    // A failed row names its error by its word; the others name none.
    for (const QJsonValue row : document[QStringLiteral("devices")].toArray()) {
        const QString name = row[QStringLiteral("name")].toString();
        const QString id = row[QStringLiteral("errorId")].toString();
        if (name == QLatin1String("a3"))
            EXPECT_EQ(id, QStringLiteral("noResponse")) << r.out.toStdString();
        else if (name == QLatin1String("c1"))
            EXPECT_EQ(id, QStringLiteral("unknownFileFormat")) << r.out.toStdString();
        else
            EXPECT_FALSE(row.toObject().contains(QStringLiteral("errorId"))) << name.toStdString();
    }

    // The table says the same, one row per device.
    r = fleet({path("plant.csv"), "write", "--yes", "--report", path("report.txt")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(ReadAll(path("report.txt"))), r.out);
    EXPECT_TRUE(r.out.startsWith(QLatin1String("Device Port  Action Result"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("7 devices: 4 done, 2 failed, 1 refused")))
        << r.out.toStdString();

    // The devices written hold their files; one of them then drifts.
    inventory(QStringLiteral("good.csv"), "file,name,port,address,speed\n"
                                          "new19.dlc,a1,COM31,1,115200\n"
                                          "new19.dlc,a2,COM31,2,115200\n"
                                          "new19.dlc,b1,COM32,1,115200\n"
                                          "new7.dlc,c2,COM33,2,115200\n");
    r = fleet({path("good.csv"), "check", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_EQ(SchemaErrors(r.out), QString());
    WriteAll(path("drift.dlc"), WithRegister(ReadAll(path("new19.dlc")), Channel3High, 778));
    r = RunPravikctl(
        {"--port", "COM32", "--speed", "115200", "--address", "1", "--yes", "write", path("drift.dlc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = fleet({path("good.csv"), "check", "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(SchemaErrors(r.out), QString());
    const auto checked = Results(QJsonDocument::fromJson(r.out.toUtf8()).object());
    for (const char* same : {"a1", "a2", "c2"})
        EXPECT_EQ(checked.at(same).first, QStringLiteral("done")) << same << r.out.toStdString();
    EXPECT_EQ(checked.at("b1").first, QStringLiteral("different")) << r.out.toStdString();
    EXPECT_EQ(checked.at("b1").second,
              QStringLiteral("drifted: Channel 3 / display range: 0.0 .. 77.7 -> 0.0 .. 77.8"));
}

// Two devices of one serial number on two buses (the inventory can name it for
// one of them only; another form of it than the page's matches), one gone partway
// through its write: each report names the backup of its own device, and for
// a write the one of the configuration the device held before, also (above
// all) when the write was cut off.
TEST_F(Fleet, EachDeviceNamesItsOwnBackupAndAWriteTheConfigurationItReplaced)
{
    const QStringList same{"--kind", "19", "--speed", "115200", "--serial", "00AA:0001"};
    startBus(41, same + QStringList{"--set", "98=500"});
    startBus(42, same + QStringList{"--set", "98=600", "--silent-after-writes", "4"});
    readInto(41, 1, QStringLiteral("a.dlc"));
    WriteAll(path("new.dlc"), WithRegister(ReadAll(path("a.dlc")), Channel3High, 777));
    inventory(QStringLiteral("twins.csv"), "name,port,speed,address,kind,serial,file\n"
                                           "a,COM41,115200,1,19,00aa-0001,new.dlc\n"
                                           "b,COM42,115200,1,19,,new.dlc\n");
    // The channel 3 range of the backup a device's row names.
    const auto backupOf = [](const QJsonObject& document, const char* name) {
        for (const QJsonValue v : document[QStringLiteral("devices")].toArray())
            if (v[QStringLiteral("name")].toString() == QLatin1String(name))
                return RegisterValue(ReadAll(v[QStringLiteral("backup")].toString()), Channel3High);
        return 0x20000u;
    };

    Outcome r = fleet({path("twins.csv"), "read", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    QJsonObject document = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(backupOf(document, "a"), 500u) << r.out.toStdString();
    EXPECT_EQ(backupOf(document, "b"), 600u) << r.out.toStdString();

    r = fleet({path("twins.csv"), "write", "--yes", "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(SchemaErrors(r.out), QString());
    document = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const auto results = Results(document);
    EXPECT_EQ(results.at("a").first, QStringLiteral("done")) << r.out.toStdString();
    EXPECT_EQ(results.at("b").first, QStringLiteral("failed")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("the device is partly changed."))) << r.out.toStdString();
    EXPECT_EQ(backupOf(document, "a"), 500u) << r.out.toStdString();
    EXPECT_EQ(backupOf(document, "b"), 600u) << r.out.toStdString();
}

// A report or an inventory cut off by a file-size limit (a full disk plays
// the same) fails the command and leaves the earlier file as it was.
TEST_F(Fleet, AReportOrInventoryThatCannotBeWrittenWholeFailsAndLeavesTheEarlierOne)
{
    startBus(43, Bus({"1:19::00430001", "2:19::00430002", "3:19::00430003", "4:19::00430004",
                      "5:19::00430005", "6:19::00430006"}));
    inventory(QStringLiteral("plant.csv"), "name,port,speed,address\na,COM43,115200,1\nb,COM43,115200,2\n");
    for (const char* name : {"report.json", "found.csv"})
        WriteAll(path(QString::fromLatin1(name)), "earlier");
    Outcome r = RunPravikctlCapped(
        200, {"--no-backup", "--report", path("report.json"), "fleet", path("plant.csv"), "read"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("the report could not be written"))) << r.err.toStdString();
    EXPECT_EQ(ReadAll(path("report.json")), "earlier");
    // Room for the port's lock file, not for six rows.
    r = RunPravikctlCapped(150, {"--port", "COM43", "--speed", "115200", "scan", "--addresses", "1-6",
                                 "--inventory-out", path("found.csv")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("the inventory could not be written")))
        << r.err.toStdString() << r.out.toStdString();
    EXPECT_EQ(ReadAll(path("found.csv")), "earlier");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);  // no temporary left
}

TEST_F(Fleet, BadInventoriesAreRefusedWithTheirLinesBeforeAnyTraffic)
{
    startBus(31, Bus({"1:19", "2:19"}) + QStringList{"--request-log", path("requests.log")});
    struct Case {
        const char* text;
        std::vector<const char*> problems;
    };
    const Case cases[] = {
        {"name,port,speed,address,colour\na,COM31,115200,1,red\n",
         {"plant.csv:1: unknown column \"colour\""}},
        {"name,port,speed,address,kind,serial,file\n"
         "a,COM31,115200,1,,,\n"
         "b,,115200,2,,,\n"
         "c,COM31,115200,200,,,\n"
         "a,COM31,115200,2,,,\n"
         "d,COM31,115200,1,,,\n",
         {"plant.csv:3: no port", "plant.csv:4: address \"200\" lies outside 0-199",
          "plant.csv:5: device \"a\" is already on line 2",
          "plant.csv:6: COM31 address 1 is already on line 2"}},
    };
    for (const Case& c : cases) {
        inventory(QStringLiteral("plant.csv"), QString::fromLatin1(c.text));
        for (const char* action : {"read", "write"}) {
            const Outcome r = fleet({path("plant.csv"), action, "--yes"});
            EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
            for (const char* problem : c.problems)
                EXPECT_TRUE(r.err.contains(QLatin1String(problem))) << problem << "\n" << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QLatin1String("no device was contacted"))) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty());
        }
    }
    // With --json the problems are a document too.
    const Outcome r = fleet({path("plant.csv"), "read", "--json"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(SchemaErrors(r.out), QString());
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8())[QStringLiteral("problems")].toArray().size(), 4);
    // The device completes its log as it ends.
    m_buses.front()->stop();
    EXPECT_TRUE(ReadAll(path("requests.log")).isEmpty()) << ReadAll(path("requests.log")).constData();
}

TEST_F(Fleet, TheScansInventoryIsReadBack)
{
    startBus(31, Bus({"4:19::00310004", "9:7::00310009"}));
    startBus(32, Bus({"7:19::00320007"}));
    Outcome r = RunPravikctl({"scan", "--port", "COM31,COM32", "--speed", "115200", "--addresses", "1-10",
                              "--inventory-out", path("found.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(ReadAll(path("found.csv"))),
              QStringLiteral("name,port,speed,address,kind,serial,file\n"
                             "COM31-4,COM31,115200,4,19,0031 P 004,\n"
                             "COM31-9,COM31,115200,9,7,0031 P 009,\n"
                             "COM32-7,COM32,115200,7,19,0032 P 007,\n"));
    r = fleet({path("found.csv"), "read", "--trace", path("trace.txt")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("3 devices: 3 done"))) << r.out.toStdString();
    // Both buses write their frames to the one trace, each line whole.
    const QStringList trace =
        QString::fromUtf8(ReadAll(path("trace.txt"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const char* port : {"COM31", "COM32"}) {
        const QString tx = QStringLiteral("\ttx\t%1\t").arg(QLatin1String(port));
        EXPECT_GT(trace.filter(tx).size(), 10) << port;
    }
    for (const QString& line : trace)
        EXPECT_EQ(line.count(QLatin1Char('\t')), 4) << line.toStdString();
    EXPECT_EQ(QDir(path("data/pravik/backups")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"0031 P 004", "0031 P 009", "0032 P 007"}));
}

// Buses behind serial device servers are named by URL in the same
// inventory, beside a local one; a local port keeps the device the user's
// ports folder gives it.
TEST_F(Fleet, BusesBehindSer2netRunBesideALocalOne)
{
    startBus(31, Bus({"1:19::00310001", "2:7::00310002"}));
    startBus(32, Bus({"1:19::00320001", "2:19::00320002"}));
    startBus(33, Bus({"1:7::00330001"}));
    Ser2netPeer raw(m_buses[1]->linePath(), 115200);
    Ser2netPeer telnet(m_buses[2]->linePath(), 115200);
    ASSERT_TRUE(raw.ready()) << raw.output().toStdString();
    ASSERT_TRUE(telnet.ready()) << telnet.output().toStdString();
    inventory(QStringLiteral("plant.csv"), QStringLiteral("name,port,speed,address,kind,serial\n"
                                                          "a1,COM31,115200,1,19,0031 P 001\n"
                                                          "a2,COM31,115200,2,7,0031 P 002\n"
                                                          "b1,%1,115200,1,19,0032 P 001\n"
                                                          "b2,%1,115200,2,19,0032 P 002\n"
                                                          "c1,%2,115200,1,7,0033 P 001\n")
                                               .arg(raw.rawUrl(), telnet.rfc2217Url()));
    const Outcome r = fleet({path("plant.csv"), "read", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_EQ(SchemaErrors(r.out), QString());
    const auto results = Results(QJsonDocument::fromJson(r.out.toUtf8()).object());
    ASSERT_EQ(results.size(), 5u) << r.out.toStdString();
    for (const auto& [name, result] : results)
        EXPECT_EQ(result.first, QStringLiteral("done")) << name.toStdString() << r.out.toStdString();
    EXPECT_EQ(QDir(path("data/pravik/backups")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"0031 P 001", "0031 P 002", "0032 P 001", "0032 P 002", "0033 P 001"}));
}

TEST_F(Fleet, CtrlCLetsTheDeviceInProgressFinishAndSkipsTheRest)
{
    // Paced at 9600 bit/s a read takes long enough to be caught in the middle.
    startBus(31, Bus({"1:19", "2:19", "3:19", "4:19"}, QStringLiteral("9600")) + QStringList{"--pace"});
    inventory(QStringLiteral("plant.csv"),
              "name,port,speed,address\n"
              "d1,COM31,9600,1\nd2,COM31,9600,2\nd3,COM31,9600,3\nd4,COM31,9600,4\n");
    QProcess p;
    p.start(QStringLiteral(PRAVIKCTL_PROGRAM), {"fleet", path("plant.csv"), "read", "--json"});
    ASSERT_TRUE(p.waitForStarted());
    p.setReadChannel(QProcess::StandardError);
    QString err;
    // The first device's line comes once it has ended; the second has started.
    while (!err.contains(QLatin1String("COM31 d1: ")) && p.state() == QProcess::Running)
        if (p.waitForReadyRead(30000))
            err += QString::fromLocal8Bit(p.readAllStandardError());
    ASSERT_EQ(p.state(), QProcess::Running) << err.toStdString();
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(30000));
    err += QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(SchemaErrors(out), QString());
    const QJsonObject document = QJsonDocument::fromJson(out.toUtf8()).object();
    EXPECT_TRUE(document[QStringLiteral("stopped")].toBool());
    const auto results = Results(document);
    EXPECT_EQ(results.at("d1").first, QStringLiteral("done"));
    // The read in progress when Ctrl+C came ends as it would have.
    EXPECT_EQ(results.at("d2").first, QStringLiteral("done")) << out.toStdString();
    EXPECT_EQ(results.at("d3").first, QStringLiteral("skipped"));
    EXPECT_EQ(results.at("d4").first, QStringLiteral("skipped"));
    EXPECT_TRUE(err.contains(QLatin1String("stopping: each bus finishes the device in progress")));
}

}  // namespace
