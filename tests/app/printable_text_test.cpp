// The layout of pravikctl's help and tables (lines wrapped to a width, a
// table's last cell under its column) and the cells of the fleet's CSV
// report, which a spreadsheet must show as text whatever a device or an
// inventory put in them.
#include "cli/fleet_report.h"
#include "cli/printable_text.h"

#include <gtest/gtest.h>

using namespace pravik::cli;

namespace {

TEST(TextLayout, WrapTextBreaksAtSpacesAndCutsOnlyAWordLongerThanALine)
{
    struct Case {
        const char* text;
        int width;
        QStringList lines;
    };
    const Case cases[] = {
        {"", 10, {""}},
        {"exactly10!", 10, {"exactly10!"}},
        {"one two three", 7, {"one two", "three"}},
        // The spaces inside a line stay; those at a break go.
        {"19  Data Logger  RTD", 12, {"19  Data", "Logger  RTD"}},
        {"a    b", 1, {"a", "b"}},
        {"abcdefghij xy", 4, {"abcd", "efgh", "ij", "xy"}},
        {"trailing   ", 20, {"trailing"}},
        {"  indented text", 10, {"  indented", "text"}},
        {"zero width", 0, {"z", "e", "r", "o", "w", "i", "d", "t", "h"}},
    };
    for (const Case& c : cases) {
        const QStringList lines = WrapText(QString::fromUtf8(c.text), c.width);
        EXPECT_EQ(lines, c.lines) << c.text << " / " << c.width << ": " << lines.join('|').toStdString();
    }
}

TEST(TextLayout, TheLastCellWrapsUnderItsColumnOrOnLinesOfItsOwn)
{
    const QString leading = QStringLiteral("COM3  115200 ");  // 13 columns
    struct Case {
        QString leading;
        const char* last;
        const char* row;
    };
    const Case cases[] = {
        {leading, "short", "COM3  115200 short\n"},
        {leading, "", "COM3  115200\n"},
        {leading, "word word word word word word word word word word word word",
         "COM3  115200 word word word word word word word\n"
         "             word word word word word\n"},
        // Leading cells that leave fewer than 20 columns: the last cell goes
        // below, indented, rather than into a column of broken words.
        {QString(45, QLatin1Char('x')) + QLatin1Char(' '), "a message of some length",
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
         "    a message of some length\n"},
        {QString(45, QLatin1Char('x')) + QLatin1Char(' '), "",
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"},
    };
    for (const Case& c : cases) {
        const QString row = RowWithLastCell(c.leading, QString::fromUtf8(c.last), 50);
        EXPECT_EQ(row, QString::fromUtf8(c.row)) << c.last;
        for (const QString& line : row.split(QLatin1Char('\n')))
            EXPECT_LE(line.size(), 50) << line.toStdString();
    }
}

TEST(FleetCsvReport, ACellIsAlwaysQuotedEscapedAndNeverAFormula)
{
    struct Case {
        const char* text;
        const char* cell;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"say \"hi\", then go", "\"say \"\"hi\"\", then go\""},
        {"=cmd|' /C calc'!A0", "\"'=cmd|' /C calc'!A0\""},
        {"+1+2", "\"'+1+2\""},
        {"-2+3", "\"'-2+3\""},
        {"@SUM(A1:A9)", "\"'@SUM(A1:A9)\""},
        {"\t=1", "\"'\\t=1\""},
        {"\r=1", "\"'\\r=1\""},
        // Only the first character makes a formula.
        {"a=b", "\"a=b\""},
        {"two\nlines", "\"two\\nlines\""},
        {"\x1b]0;title\x07", "\"\\x1B]0;title\\a\""},
        {"back\\slash", "\"back\\\\slash\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportCell(QString::fromUtf8(c.text)), QString::fromUtf8(c.cell)) << c.text;
    // A NUL does not end the cell.
    EXPECT_EQ(ReportCell(QString(QChar(0)) + QStringLiteral("=x")), QStringLiteral("\"\\x00=x\""));
}

}  // namespace
