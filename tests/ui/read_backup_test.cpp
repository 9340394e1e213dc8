// The backup the window keeps of every configuration read, against the
// virtual device: the very bytes "Save to file" writes, and not one request
// more on the wire than the read itself makes.
#include "tests/support/scripted_operator.h"
#include "tests/support/wire_peer.h"
#include "tests/ui/window_under_test.h"

#include "bench/bench.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pravik;
using namespace pravik::testing;

namespace {

constexpr int Port = 8;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Lines(const QString& path)
{
    return QString::fromLatin1(ReadAll(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(ReadBackup, AReadLeavesTheBytesASaveWritesAndNoRequestOfItsOwn)
{
    QTemporaryDir dir;
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    const QString requestLog = dir.filePath(QStringLiteral("requests.log"));
    PortsFolder ports;
    SimPeer sim(ports, Port,
                {QStringLiteral("--speed"), QStringLiteral("115200"), QStringLiteral("--kind"),
                 QStringLiteral("19"), QStringLiteral("--serial"), QStringLiteral("1234:5601"),
                 QStringLiteral("--request-log"), requestLog});
    ASSERT_TRUE(sim.ready());
    const QString settings = Settings({{"numerRS", Port}, {"predkoscRS", 7}, {"adresMB", 0}});
    {
        WindowUnderTest w(QStringList{}, &settings);
        w.click("OdczytYXP");
        ASSERT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
        EXPECT_EQ(w.prompter().texts(), QStringList{});
        const QDir folder(dir.filePath(QStringLiteral("data/pravik/backups/1234 P 5601")));
        const QStringList backups = folder.entryList(QDir::Files);
        ASSERT_EQ(backups.size(), 1);

        const QString saved = dir.filePath(QStringLiteral("saved.dlc"));
        w.prompter().saveName = saved;
        w.click("zapisPliku");
        ASSERT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
        EXPECT_EQ(ReadAll(folder.filePath(backups[0])), ReadAll(saved));
        w.close();
    }
    qputenv("XDG_DATA_HOME", dataHome);

    // The same read by the core alone, with no backup behind it, asks the
    // device exactly what the window asked.
    const QStringList windowRequests = Lines(requestLog);
    ASSERT_FALSE(windowRequests.isEmpty());
    ScriptedOperator op;
    Bench bench(op);
    ASSERT_TRUE(bench.operations().readDeviceTask(LinkTarget{Port, 115200, 0}));
    // The device logs a request before it answers it: the log is complete.
    const QStringList all = Lines(requestLog);
    EXPECT_EQ(all.mid(windowRequests.size()), windowRequests);
}

TEST(ReadBackup, AFolderThatCannotBeWrittenWarnsOnceAndTheReadsGoOn)
{
    QTemporaryDir dir;
    // A file where the data folder should be: no folder can be made in it.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocked));
    PortsFolder ports;
    SimPeer sim(ports, Port,
                {QStringLiteral("--speed"), QStringLiteral("115200"), QStringLiteral("--kind"),
                 QStringLiteral("19")});
    ASSERT_TRUE(sim.ready());
    const QString settings = Settings({{"numerRS", Port}, {"predkoscRS", 7}, {"adresMB", 0}});
    WindowUnderTest w(QStringList{}, &settings);
    qputenv("XDG_DATA_HOME", dataHome);
    for (int read = 0; read < 2; ++read) {
        w.click("OdczytYXP");
        EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
        EXPECT_EQ(w.panel().image().kind(), 19);
    }
    ASSERT_EQ(w.prompter().boxes.size(), 1u) << w.prompter().texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        w.prompter().boxes[0].text.startsWith(QStringLiteral("Configuration backup could not be saved:")))
        << w.prompter().boxes[0].text.toStdString();
    EXPECT_TRUE(w.prompter().boxes[0].text.contains(blocked)) << w.prompter().boxes[0].text.toStdString();
}

}  // namespace
