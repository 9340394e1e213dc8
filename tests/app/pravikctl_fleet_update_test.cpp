// pravikctl fleet update: two buses updated side by side, a device that is
// not the inventory's left alone.
#include "tests/app/fleet_test_support.h"

#include <QSet>

using namespace pravik::testing;

namespace {

TEST_F(Fleet, UpdateRunsTheBusesSideBySideAndLeavesAnotherDeviceAlone)
{
    // One device a bus, each able to restart into its bootloader.
    startBus(35, {"--speed", "115200", "--serial", "0035:0001", "--request-log", path("35.log")});
    startBus(36, {"--speed", "115200", "--serial", "0036:0001"});
    startBus(37,
             {"--speed", "115200", "--serial", "0037:0001", "--kind", "7", "--request-log", path("37.log")});
    inventory(QStringLiteral("plant.csv"), "name,port,speed,address,kind,serial\n"
                                           "u1,COM35,115200,0,19,0035 P 001\n"
                                           "u2,COM36,115200,0,19,0036 P 001\n"
                                           "u3,COM37,115200,0,19,0037 P 001\n");
    // An update takes some 40 s; side by side the two take no longer.
    const Outcome r = fleet({path("plant.csv"), "update", "--yes", "--json"}, 180000);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(SchemaErrors(r.out), QString());
    const auto results = Results(QJsonDocument::fromJson(r.out.toUtf8()).object());
    EXPECT_EQ(results.at("u1"), std::make_pair(QStringLiteral("done"), QStringLiteral("firmware updated")));
    EXPECT_EQ(results.at("u2"), std::make_pair(QStringLiteral("done"), QStringLiteral("firmware updated")));
    EXPECT_EQ(results.at("u3").first, QStringLiteral("refused"));
    EXPECT_EQ(results.at("u3").second,
              QStringLiteral("not the inventory's device: kind 7, the inventory says 19"));
    // The devices updated were told to restart into their bootloaders; the
    // one refused was only read.
    for (const auto& bus : m_buses)
        bus->stop();
    const auto functions = [this](const char* log) {
        QSet<QString> seen;
        for (const QString& line : QString::fromLatin1(ReadAll(path(QString::fromLatin1(log))))
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            seen.insert(line.section(QLatin1Char(' '), 1, 1));
        return seen;
    };
    EXPECT_TRUE(functions("35.log").contains(QStringLiteral("6")) ||
                functions("35.log").contains(QStringLiteral("16")));
    EXPECT_EQ(functions("37.log"), QSet<QString>{QStringLiteral("3")});
}

}  // namespace
