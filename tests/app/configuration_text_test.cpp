// pravikctl's configuration text over whatever a device or file delivers:
// register words go through the register map's decode into the image, and
// the text shows each field, marks a value outside its range and never lets
// a control character through.
#include "cli/configuration_fields.h"
#include "cli/configuration_text.h"
#include "cli/fuzz/text_harness.h"

#include "model/register_map.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>

using namespace pravik;

namespace {

// A device whose registers read as 0 unless set.
class Registers : public RegisterTransfers {
  public:
    std::map<std::uint16_t, std::uint16_t> values;

    LinkResult ReadRegisters(std::uint16_t, std::uint16_t start, std::uint16_t count,
                             std::uint16_t* words) override
    {
        for (std::uint16_t i = 0; i < count; ++i)
            words[i] = values.count(std::uint16_t(start + i)) ? values[std::uint16_t(start + i)] : 0;
        return LinkOk;
    }
    LinkResult WriteRegister(std::uint16_t, std::uint16_t, std::uint16_t) override { return LinkOk; }
    LinkResult WriteRegisters(std::uint16_t, std::uint16_t, std::uint16_t, const std::uint16_t*) override
    {
        return LinkOk;
    }
    bool CheckLinkResult(LinkResult result) override { return result == LinkOk; }
};

constexpr std::uint16_t DeviceSlave = 1;

// The text of a kind-19 device with every feature, read from the registers.
QString TextOf(Registers& device)
{
    ConfigImage image;
    image.SelectKind(19);
    EXPECT_TRUE(ReadConfiguration(image, device, DeviceSlave));
    return cli::ConfigurationText(image);
}

// The value shown for label in the first section headed by section.
std::string Field(const QString& text, const char* section, const char* label)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    const qsizetype at = lines.indexOf(QString::fromLatin1(section));
    const QString start = QStringLiteral("  %1:").arg(QLatin1String(label));
    for (qsizetype i = at + 1; at >= 0 && i < lines.size() && lines[i].startsWith(u' '); ++i)
        if (lines[i].startsWith(start))
            return lines[i].mid(25).toStdString();
    return "(no " + std::string(label) + " in " + section + ")";
}

// Register words as they may come: zero, the field's highest value, the
// first value past it, and the 16-bit extremes. Byte-wide fields keep only
// the low byte of the word, so 0x8000 arrives as 0.
struct FieldCase {
    std::uint16_t reg;
    const char* section;
    const char* label;
    std::uint16_t highest;
    std::array<const char*, 6> shown;  // for 0, highest, highest + 1, 0x7FFF, 0x8000, 0xFFFF
};

#define UNUSED_SOURCES " 2=inact. 3=inact. 4=inact. 5=inact. 6=inact. 7=inact. 8=inact."

const FieldCase FieldCases[] = {
    {0x0040, "Channel 1", "input type", 15, {"inact.", "tc - E", "? (16)", "? (255)", "inact.", "? (255)"}},
    {0x0043, "Channel 1", "decimals", 3, {"0", "3", "? (4)", "? (255)", "0", "? (255)"}},
    {0x0043,
     "Channel 1",
     "display range",
     3,
     {"0 .. 1234", "0.000 .. 1.234", "? (0) .. ? (1234)", "? (0) .. ? (1234)", "0 .. 1234",
      "? (0) .. ? (1234)"}},
    {0x0044, "Channel 1", "filter", 5, {"0", "5", "? (6)", "? (255)", "0", "? (255)"}},
    {0x004E, "Channel 1", "temperature unit", 1, {"°C", "°F", "? (2)", "? (255)", "°C", "? (255)"}},
    // A connection of 0 counts as 3-wire.
    {0x0140, "Channel 1", "RTD connection", 2, {"3-wire", "2-wire", "? (3)", "? (255)", "3-wire", "? (255)"}},
    {0x00C0,
     "Channel 1",
     "alarm 1",
     1,
     {"under threshold 0, hysteresis 0", "over threshold 0, hysteresis 0", "? (2) 0, hysteresis 0",
      "? (255) 0, hysteresis 0", "under threshold 0, hysteresis 0", "? (255) 0, hysteresis 0"}},
    {0x0100, "Output 1", "mode", 2, {"inact.", "N.C.", "? (3)", "? (255)", "inact.", "? (255)"}},
    {0x0111, "Output 2", "logic function", 1, {"OR", "AND", "? (2)", "? (255)", "OR", "? (255)"}},
    {0x0102,
     "Output 1",
     "alarm sources",
     4,
     {"1=inact." UNUSED_SOURCES, "1=AL1 and AL2" UNUSED_SOURCES, "1=? (5)" UNUSED_SOURCES,
      "1=? (255)" UNUSED_SOURCES, "1=inact." UNUSED_SOURCES, "1=? (255)" UNUSED_SOURCES}},
    {0x010A,
     "Output 1",
     "close delay",
     9999,
     {"0 s", "9999 s", "? (10000)", "? (32767)", "? (32768)", "? (65535)"}},
    {0x011D,
     "Output 2",
     "open hold time",
     9999,
     {"0 s", "9999 s", "? (10000)", "? (32767)", "? (32768)", "? (65535)"}},
    {0x0032,
     "Device",
     "recording period",
     14,
     {"1 sec.", "60 min.", "? (15)", "? (255)", "1 sec.", "? (255)"}},
    {0x0033,
     "Device",
     "recording mode",
     1,
     {"until full", "cyclic", "? (2)", "? (255)", "until full", "? (255)"}},
    {0x0031, "Device", "trigger", 2, {"always", "low level", "? (3)", "? (255)", "always", "? (255)"}},
    // Backlight and device language share a byte: each keeps a nibble.
    {0x0011, "Device", "backlight", 1, {"permanent", "temporary", "? (2)", "? (15)", "permanent", "? (15)"}},
    {0xFFF7, "Device", "device language", 4, {"Polski", "Deutsch", "? (5)", "? (15)", "Polski", "? (15)"}},
    {0x0012, "Device", "brightness", 20, {"0 %", "100 %", "? (21)", "? (255)", "0 %", "? (255)"}},
    {0x0013, "Device", "contrast", 20, {"0 %", "100 %", "? (21)", "? (255)", "0 %", "? (255)"}},
};
#undef UNUSED_SOURCES

TEST(ConfigurationText, ValuesOutsideTheirFieldsAreShownAsNumbersNeverACrash)
{
    for (const FieldCase& f : FieldCases) {
        const std::uint16_t words[6] = {0, f.highest, std::uint16_t(f.highest + 1), 0x7FFF, 0x8000, 0xFFFF};
        for (std::size_t i = 0; i < 6; ++i) {
            Registers device;
            device.values[0x0042] = 1234;  // display high of channel 1
            device.values[f.reg] = words[i];
            EXPECT_EQ(Field(TextOf(device), f.section, f.label), f.shown[i])
                << f.label << " from register 0x" << std::hex << f.reg << " = 0x" << words[i];
        }
    }
}

TEST(ConfigurationText, EveryDecimalPointAByteCanHoldIsSafe)
{
    // Decimal points of 10 and more once overflowed the scaling, 32 divided
    // by zero.
    const char* const valid[] = {"0 .. -32768", "0.0 .. -3276.8", "0.00 .. -327.68", "0.000 .. -32.768"};
    for (int dp = 0; dp <= 0xFF; ++dp) {
        Registers device;
        device.values[0x0042] = 0x8000;  // the lowest display high
        device.values[0x0043] = std::uint16_t(dp);
        const std::string range = Field(TextOf(device), "Channel 1", "display range");
        if (dp <= 3)
            EXPECT_EQ(range, valid[dp]);
        else
            EXPECT_EQ(range, "? (0) .. ? (-32768)") << dp;
    }
}

TEST(ConfigurationText, ControlCharactersInNamesAndUnitsAreShownEscaped)
{
    Registers device;
    // Name "\x1B[2J\r\n\a\x9B\\" and unit "\t\x7F", two characters a register.
    device.values[0x0047] = 0x1B5B;
    device.values[0x0048] = 0x324A;
    device.values[0x0049] = 0x0D0A;
    device.values[0x004A] = 0x079B;
    device.values[0x004B] = 0x5C20;
    device.values[0x004C] = 0x097F;
    device.values[0x004D] = 0x2020;
    const QString text = TextOf(device);
    EXPECT_EQ(Field(text, "Channel 1", "name"), R"("\x1B[2J\r\n\a\x9B\\")");
    EXPECT_EQ(Field(text, "Channel 1", "unit"), R"("\t\x7F")");
    for (const QChar c : text)
        EXPECT_TRUE(c == u'\n' || c.category() != QChar::Other_Control) << int(c.unicode());
}

TEST(ConfigurationText, OutputsShowTheWordsOfTheirOwnBlocks)
{
    // Every word of both output blocks different, so a word taken from the
    // wrong place shows.
    Registers device;
    for (int o = 0; o < 2; ++o) {
        const std::uint16_t b = OutputBlocks[std::size_t(o)].start;
        device.values[b + OutputModeAt] = std::uint16_t(1 + o);
        device.values[b + OutputFunctionAt] = std::uint16_t(o);
        for (int c = 0; c < MaxChannels; ++c)
            device.values[std::uint16_t(b + OutputSourcesAt + c)] = std::uint16_t((c + o) % 5);
        for (int t = 0; t < 4; ++t)
            device.values[std::uint16_t(b + OutputTimesAt + t)] = std::uint16_t(100 * (o + 1) + t);
    }
    const QString text = TextOf(device);
    EXPECT_TRUE(
        text.contains(QStringLiteral("Output 1\n"
                                     "  mode:                  N.O.\n"
                                     "  logic function:        OR\n"
                                     "  close delay:           100 s\n"
                                     "  open delay:            101 s\n"
                                     "  closed hold time:      102 s\n"
                                     "  open hold time:        103 s\n"
                                     "  alarm sources:         1=inact. 2=AL1 3=AL2 4=AL1 or AL2 5=AL1 "
                                     "and AL2 6=inact. 7=AL1 8=AL2\n"
                                     "Output 2\n"
                                     "  mode:                  N.C.\n"
                                     "  logic function:        AND\n"
                                     "  close delay:           200 s\n"
                                     "  open delay:            201 s\n"
                                     "  closed hold time:      202 s\n"
                                     "  open hold time:        203 s\n"
                                     "  alarm sources:         1=AL1 2=AL2 3=AL1 or AL2 4=AL1 and AL2 "
                                     "5=inact. 6=AL1 7=AL2 8=AL1 or AL2\n")))
        << text.toStdString();
}

// Runs every input of a folder through the fuzz target's harness.
int ReplayFolder(const QString& folder)
{
    int count = 0;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        SCOPED_TRACE(name.toStdString());
        fuzz::RunConfigurationText(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   std::size_t(bytes.size()));
        ++count;
    }
    return count;
}

TEST(ConfigurationText, FuzzSeedsAndRegressionsRenderSafely)
{
    const QString here = QStringLiteral(PRAVIK_APP_TEST_DIR);
    EXPECT_GT(ReplayFolder(here + QStringLiteral("/corpus/fuzz_configuration_text")), 0);
    ReplayFolder(here + QStringLiteral("/regressions/fuzz_configuration_text"));
}

}  // namespace

// What read prints of a field is a text its setting takes back: setting each
// field of every kind to its own printed value keeps the print, and each
// line names the keys of the fields it shows.
TEST(ConfigurationFields, EveryPrintedValueSetsBackToItself)
{
    for (int kind = 0; kind < KindCount; ++kind) {
        ConfigImage image;
        image.SelectKind(DeviceKind(kind));
        image.slot(0).setName("Boiler \xB0");
        image.slot(0).decimalPoint = 2;
        image.slot(0).highValue = -1234;
        image.logger().activeMask = 0b101;
        for (const pravik::Field& field : FieldsOf(image)) {
            if (!FieldSettable(field, image))
                continue;
            QString text = cli::FieldText(field, image);
            if (RowOf(field.id).type == FieldType::Text)
                text = text.mid(1, text.size() - 2);
            SCOPED_TRACE("kind " + std::to_string(kind) + ", " + FieldKey(field) + " = " +
                         text.toStdString());
            ConfigImage copy = image;
            ASSERT_EQ(SetFieldText(field, copy, text.toStdString()), FieldError::None);
            EXPECT_EQ(cli::FieldText(field, copy), cli::FieldText(field, image));
        }
        for (const cli::ConfigurationField& line : cli::ConfigurationFields(image))
            for (const QString& key : line.keys) {
                const std::optional<pravik::Field> field = FieldOfKey(key.toStdString());
                ASSERT_TRUE(field) << key.toStdString();
                EXPECT_EQ(line.label.toStdString(), RowOf(field->id).label);
            }
    }
}
