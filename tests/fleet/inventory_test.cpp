// The inventory file: what it accepts and every problem it refuses, with the
// line where the problem stands.
#include "fleet/inventory.h"

#include <gtest/gtest.h>

using namespace pravik;

namespace {

// Relative file paths are joined to this folder and normalised: "cfg/boiler.dlc" becomes
// "/plant/cfg/boiler.dlc", and "../x.dlc" climbs to "/x.dlc".
const QString Folder = QStringLiteral("/plant");

Inventory Parse(const char* text)
{
    return ParseInventory(QByteArray(text), Folder);
}

// Writes one "line: text" line per problem, streamed after a failed assertion so the whole list
// shows.
std::string Problems(const Inventory& inventory)
{
    std::string text;
    for (const InventoryProblem& p : inventory.problems)
        text += std::to_string(p.line) + ": " + p.text.toStdString() + "\n";
    return text;
}

TEST(Inventory, ReadsRowsWithColumnsInAnyOrderQuotesAndEmptyFields)
{
    const Inventory inventory = Parse("\xEF\xBB\xBF"
                                      "port,name,address,speed,file,serial,kind\r\n"
                                      "com21,boiler 1,3,9600,cfg/boiler.dlc,1234 p 5603,19\r\n"
                                      "\r\n"
                                      "tcp://gw.plant:4001,\"tank, north\",17,115200,,,\n"
                                      "COM21,\"say \"\"hi\"\"\",4,19200,../x.dlc,  BEEF   P 123 ,7\n");
    ASSERT_TRUE(inventory.problems.empty()) << Problems(inventory);
    ASSERT_EQ(inventory.devices.size(), 3u);
    const InventoryDevice& a = inventory.devices[0];
    EXPECT_EQ(a.line, 2);
    EXPECT_EQ(a.name, QStringLiteral("boiler 1"));
    // The lower-case "com21" comes back upper-cased.
    EXPECT_EQ(a.port, QStringLiteral("COM21"));
    EXPECT_EQ(a.speed, 9600);
    EXPECT_EQ(a.address, 3);
    EXPECT_EQ(a.kind, DeviceKind(19));
    // Serials are upper-cased and trimmed, and inner runs of spaces are squeezed: "  BEEF   P 123
    // " gives "BEEF P 123".
    EXPECT_EQ(a.serial, QStringLiteral("1234 P 5603"));
    EXPECT_EQ(a.file, QStringLiteral("/plant/cfg/boiler.dlc"));
    const InventoryDevice& b = inventory.devices[1];
    EXPECT_EQ(b.line, 4);
    EXPECT_EQ(b.name, QStringLiteral("tank, north"));
    EXPECT_EQ(b.port, QStringLiteral("tcp://gw.plant:4001"));
    // An empty kind field leaves kind without a value rather than setting it to 0.
    EXPECT_FALSE(b.kind.has_value());
    EXPECT_TRUE(b.serial.isEmpty());
    EXPECT_TRUE(b.file.isEmpty());
    const InventoryDevice& c = inventory.devices[2];
    EXPECT_EQ(c.name, QStringLiteral("say \"hi\""));
    EXPECT_EQ(c.serial, QStringLiteral("BEEF P 123"));
    EXPECT_EQ(c.file, QStringLiteral("/x.dlc"));
}

TEST(Inventory, OptionalColumnsMayBeLeftOut)
{
    // The kind, serial and file columns are absent, and address 0 is inside the allowed range.
    const Inventory inventory = Parse("name,port,speed,address\na,COM1,9600,0\n");
    ASSERT_TRUE(inventory.problems.empty()) << Problems(inventory);
    ASSERT_EQ(inventory.devices.size(), 1u);
    EXPECT_EQ(inventory.devices[0].address, 0);
}

TEST(Inventory, EveryBadRowIsReportedWithItsLineAndNoDeviceIsKept)
{
    struct Case {
        const char* row;
        const char* problem;
    };
    const Case cases[] = {
        {"b,,9600,2,,,", "no port"},
        {"b,COM21,9600,200,,,", "address \"200\" lies outside 0-199"},
        {"b,COM21,9600,x,,,", "address \"x\" lies outside 0-199"},
        {"b,COM21,9601,2,,,", "speed \"9601\""},
        {"b,COM21,9600,2,22,,", "kind \"22\" lies outside 0-21"},
        {"b,COM21,9600,2,,12345,", "serial \"12345\" is not a serial number"},
        {"b,LPT1,9600,2,,,", "port \"LPT1\" is neither COMn nor a network port"},
        {"b,http://x:80,9600,2,,,", "port \"http://x:80\""},
        {",COM21,9600,2,,,", "no name"},
        {"b,COM21,9600,2,,", "6 fields where the header has 7"},
        {"a,COM22,9600,3,,,", "device \"a\" is already on line 2"},
        {"b,com21,9600,1,,,", "COM21 address 1 is already on line 2"},
        {"b,COM22,9600,1,,1234 P 5601,", "serial number 1234 P 5601 is already on line 2"},
        {"b,COM22,9600,1,,1234-5601,", "serial number 1234 P 5601 is already on line 2"},
        {"b,COM21,9600,0,,,", "address 0 (any device) on COM21, which has devices from line 2 on"},
        {"b,COM21,9600,2,,,\"open", "a quote is opened and never closed"},
    };
    for (const Case& c : cases) {
        const std::string text =
            std::string("name,port,speed,address,kind,serial,file\na,COM21,9600,1,,1234 P 5601,\n") + c.row +
            "\n";
        const Inventory inventory = Parse(text.c_str());
        ASSERT_EQ(inventory.problems.size(), 1u) << c.row << "\n" << Problems(inventory);
        EXPECT_EQ(inventory.problems[0].line, 3) << c.row;
        EXPECT_TRUE(inventory.problems[0].text.contains(QLatin1String(c.problem))) << c.row << "\n"
                                                                                   << Problems(inventory);
    }
}

TEST(Inventory, ABadHeaderIsReportedOnLineOne)
{
    const Inventory unknown = Parse("name,port,speed,address,colour\na,COM1,9600,1,red\n");
    ASSERT_EQ(unknown.problems.size(), 1u) << Problems(unknown);
    EXPECT_EQ(unknown.problems[0].line, 1);
    EXPECT_TRUE(unknown.problems[0].text.contains(QLatin1String("unknown column \"colour\"")));

    const Inventory missing = Parse("name,speed,address\na,9600,1\n");
    ASSERT_EQ(missing.problems.size(), 1u) << Problems(missing);
    EXPECT_TRUE(missing.problems[0].text.contains(QLatin1String("no column \"port\"")));

    // An empty text and a header with no rows each give at least one problem.
    EXPECT_FALSE(Parse("").problems.empty());
    EXPECT_FALSE(Parse("name,port,speed,address\n").problems.empty());
}

TEST(Inventory, AnAddressZeroDeviceCannotShareItsPort)
{
    const Inventory inventory =
        Parse("name,port,speed,address\na,COM1,9600,0\nb,COM1,9600,5\nc,COM2,9600,0\n");
    ASSERT_EQ(inventory.problems.size(), 1u) << Problems(inventory);
    EXPECT_EQ(inventory.problems[0].line, 3);
}

TEST(Inventory, FieldsAreQuotedOnlyWhenTheyNeedIt)
{
    // Quotes are added for a comma, for a quote (which is doubled inside) and for a leading space;
    // a hyphen needs none.
    EXPECT_EQ(CsvField(QStringLiteral("COM21-3")), QStringLiteral("COM21-3"));
    EXPECT_EQ(CsvField(QStringLiteral("a,b")), QStringLiteral("\"a,b\""));
    EXPECT_EQ(CsvField(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\""));
    EXPECT_EQ(CsvField(QStringLiteral(" x")), QStringLiteral("\" x\""));
}

}  // namespace
