// pravikctl at a terminal, run as a user or a script would run it: the help
// and the tables fit 80 columns, a mistyped command is answered with the
// nearest one, the kinds are listed, a port may be named by its device path
// and the port taken without --port is named. And the text of inventories,
// devices and folders reaches neither the terminal nor a spreadsheet raw.
#include "tests/app/fleet_test_support.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <set>

using namespace pravik::testing;

namespace {

// Every help, kinds, scan and backups listing is checked against this width: a line of 81
// characters is too wide, and one of exactly 80 fits.
constexpr int TerminalWidth = 80;

// The lines of text wider than a terminal.
QStringList WideLines(const QString& text)
{
    // Splitting on '\n' alone means a trailing line end leaves an empty last piece, which never
    // counts. The wide lines themselves are returned so that a failing comparison with an empty
    // list prints them.
    QStringList wide;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.size() > TerminalWidth)
            wide << line;
    return wide;
}

// The characters a terminal would obey rather than show: every control
// character but the line end.
QString Controls(const QString& text)
{
    // Each hit is written as its code point, for example an escape as "U+001b " (four lowercase
    // hex digits), so a failure names the character without sending it raw to the test log. Tab,
    // carriage return, DEL and the C1 characters are all in Other_Control, so they count too.
    QString found;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control && c != u'\n')
            found += QStringLiteral("U+%1 ").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return found;
}

TEST(PravikctlTerminal, HelpFitsEightyColumnsAndNamesEveryCommand)
{
    // The help must run with exit 0 even with no port given.
    const Outcome r = RunPravikctl({"--help"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(WideLines(r.out), QStringList()) << r.out.toStdString();
    // A command counts as named only at the start of a line indented by two spaces, followed by a
    // space or the line end. A word that only appears inside another command's description does
    // not pass.
    for (const char* command : {"identify", "read", "clock", "lock", "erase", "update", "write", "diff",
                                "check", "convert", "export", "import", "backups", "kinds", "scan", "fleet"})
        EXPECT_TRUE(r.out.contains(QStringLiteral("\n  %1 ").arg(QLatin1String(command))) ||
                    r.out.contains(QStringLiteral("\n  %1\n").arg(QLatin1String(command))))
            << command << "\n"
            << r.out.toStdString();
    // Besides COM names, the help must show a device path as an example of a port.
    EXPECT_TRUE(r.out.contains(QLatin1String("/dev/ttyUSB0"))) << r.out.toStdString();
}

TEST(PravikctlTerminal, AMistypedCommandIsAnsweredWithTheNearestOne)
{
    struct Case {
        QStringList args;
        const char* message;
    };
    // The cases are a doubled letter, swapped letters, a capital, a missing letter, a word after
    // options, and an unknown fleet action. "frobnicate" and "x" are far from every command, so no
    // guess is printed for them. Only the first case is matched in full; the others match just the
    // suggestion.
    const Case cases[] = {
        {{"indentify"}, "pravikctl: unknown command \"indentify\"; did you mean \"identify\"? (see --help)"},
        {{"raed"}, "did you mean \"read\"?"},
        {{"Backups"}, "did you mean \"backups\"?"},
        {{"kind"}, "did you mean \"kinds\"?"},
        {{"--port", "COM9", "--speeds", "all", "sacn"}, "did you mean \"scan\"?"},
        // Found before any option is checked against the command.
        {{"--json", "wirte", "file.dlc"}, "did you mean \"write\"?"},
        {{"fleet", "plant.csv", "chekc"}, "fleet: unknown action \"chekc\"; did you mean \"check\"?"},
        // Nothing near enough: no guess.
        {{"frobnicate"}, "pravikctl: unknown command \"frobnicate\" (see --help)"},
        {{"x"}, "pravikctl: unknown command \"x\" (see --help)"},
        {{"fleet", "plant.csv", "format"}, "fleet: unknown action \"format\" (read, check, write or update)"},
    };
    for (const Case& c : cases) {
        const Outcome r = RunPravikctl(c.args);
        // Exit 2 marks a bad command line, as opposed to a failed operation.
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // Exactly one '\n' means the message is a single line that ends with its line end.
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(PravikctlTerminal, KindsListsTheTwentyTwoKindsWithTheirRolesOutputsAndInputs)
{
    Outcome r = RunPravikctl({"kinds"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(WideLines(r.out), QStringList()) << r.out.toStdString();
    // A row starts with its number; a long inputs cell goes on under its column.
    std::map<int, QString> rows;
    // This is the number of the row being built. It stays -1 until the first numbered row, so a
    // continuation line that comes before any row fails the ASSERT_GE below.
    int last = -1;
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The header sets the column where every continuation line must begin. indexOf gives -1 if
    // "Inputs" is missing, and ASSERT_GT refuses that as well as 0.
    const qsizetype inputsColumn = lines.first().indexOf(QLatin1String("Inputs"));
    ASSERT_GT(inputsColumn, 0) << r.out.toStdString();
    // A row is optional spaces, digits, then a space, so right-aligned numbers such as " 5 " and
    // "12 " both match.
    static const QRegularExpression Row(QStringLiteral("^ *(\\d+) "));
    for (const QString& line : lines.mid(1)) {
        if (const QRegularExpressionMatch m = Row.match(line); m.hasMatch()) {
            last = m.captured(1).toInt();
            // The same number seen twice would mean two rows for one kind.
            EXPECT_FALSE(rows.count(last)) << line.toStdString();
            rows[last] = line;
        } else {
            ASSERT_GE(last, 0) << line.toStdString();
            EXPECT_EQ(line.indexOf(QRegularExpression(QStringLiteral("\\S"))), inputsColumn)
                << line.toStdString();
            // Continuation text is joined to its row with one space, so a wrapped inputs cell can
            // be searched as a single string.
            rows[last] += QLatin1Char(' ') + line.trimmed();
        }
    }
    // Twenty-two distinct keys whose smallest is 0 and largest is 21 leave no room for a gap: the
    // kinds run 0 to 21.
    ASSERT_EQ(rows.size(), 22u) << r.out.toStdString();
    EXPECT_EQ(rows.begin()->first, 0);
    EXPECT_EQ(rows.rbegin()->first, 21);
    struct Case {
        int kind;
        std::vector<const char*> words;
    };
    // " 8 " and " 5 " carry spaces so that a count cannot match a digit inside a longer number
    // such as 500.
    const Case cases[] = {
        {0, {"logger", " 8 ", "none", "I: 0-20/4-20 mA"}},
        {2, {"logger", " 5 ", "none", "Ubat: 2·PT-500/1000 + 2·0-10 V + 0-30 V"}},
        {5, {"indicator", "none", "RTD: PT-100/500/1000"}},
        {12, {"indicator", "2 REL", "I: 0-20/4-20 mA"}},
        {19, {"logger", "2 ER", "mV,RTD,TC: 60/75/100/150 mV, PT-100/500/1000, TC-K/S/J/T/N/R/B/E"}},
    };
    for (const Case& c : cases)
        for (const char* word : c.words)
            EXPECT_TRUE(rows[c.kind].contains(QString::fromUtf8(word))) << c.kind << ": " << word << "\n"
                                                                        << rows[c.kind].toStdString();

    // The same list as JSON must pass the schema and hold 22 entries. The checks below read kind 7
    // at index 7.
    r = RunPravikctl({"kinds", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(SchemaErrors(r.out), QString());
    const QJsonArray kinds = QJsonDocument::fromJson(r.out.toUtf8())[QStringLiteral("kinds")].toArray();
    ASSERT_EQ(kinds.size(), 22);
    const QJsonObject k7 = kinds[7].toObject();
    EXPECT_EQ(k7[QStringLiteral("kindText")].toString(), QString::fromUtf8("Data Logger  RTD + 2·ER"));
    EXPECT_EQ(k7[QStringLiteral("role")].toString(), QStringLiteral("logger"));
    EXPECT_EQ(k7[QStringLiteral("outputs")].toInt(), 2);
    EXPECT_EQ(k7[QStringLiteral("outputType")].toString(), QStringLiteral("ER"));
    // Kind 4 has no output type, so the key must be absent rather than present and empty.
    EXPECT_FALSE(kinds[4].toObject().contains(QStringLiteral("outputType")));

    // kinds takes no argument, and a port option given with it is a bad command line. Both exit 2
    // and print nothing on standard output.
    for (const QStringList& bad : {QStringList{"kinds", "7"}, QStringList{"--port", "COM1", "kinds"}}) {
        r = RunPravikctl(bad);
        EXPECT_EQ(r.exitCode, 2) << bad.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(PravikctlTerminal, APortIsNamedByItsDevicePathAsByItsComName)
{
    PortsFolder ports;
    // The bus has two devices, at addresses 3 and 4. The one at 3 must identify as kind 19.
    SimPeer bus(ports, 41, Bus({"3:19::00410003", "4:21::00410004"}));
    ASSERT_TRUE(bus.ready());
    // A name of the adapter such as the system gives it under by-id.
    QTemporaryDir byId;
    const QString adapter = byId.filePath(QStringLiteral("usb-Maker_RS485_Adapter_A1B2-if00-port0"));
    // A symbolic link in a temporary folder gives a second path that leads to the same simulated
    // line.
    ASSERT_TRUE(QFile::link(bus.linePath(), adapter));

    // Both spellings of the port must identify and scan alike.
    for (const QString& path : {bus.linePath(), adapter}) {
        Outcome r = RunPravikctl({"--port", path, "--speed", "115200", "--address", "3", "identify"});
        EXPECT_EQ(r.exitCode, 0) << path.toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("Device kind: +19  "))))
            << r.out.toStdString();
        r = RunPravikctl({"--port", path, "--speed", "115200", "--addresses", "3-4", "scan"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Scan lines name the port as it was given. For the link, the link path itself appears
        // twice, once per address, not the path it leads to.
        EXPECT_EQ(r.out.count(QStringLiteral("found: %1 115200 bit/s address ").arg(path)), 2)
            << r.out.toStdString();
    }

    // A path that leads nowhere fails as a port that cannot be opened.
    const Outcome r =
        RunPravikctl({"--port", byId.filePath(QStringLiteral("gone")), "--speed", "115200", "identify"});
    // Exit 1 is an operation failure, unlike the exit 2 given for a bad command line.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("Cannot open COM port"))) << r.err.toStdString();
}

TEST(PravikctlTerminal, ThePortTakenWithoutPortIsNamedBeforeItIsUsed)
{
    PortsFolder ports;
    // COM1 of the ports folder is the first port listed.
    SimPeer bus(ports, 1, Bus({"1:19", "2:7"}));
    ASSERT_TRUE(bus.ready());
    // The note gives the COM name, then the canonical path with links resolved, in parentheses.
    const QString named =
        QStringLiteral("pravikctl: port COM1 (%1)\n").arg(QFileInfo(bus.linePath()).canonicalFilePath());
    for (const QStringList& args : {QStringList{"--speed", "115200", "--address", "1", "identify"},
                                    QStringList{"--speed", "115200", "--addresses", "1-2", "scan"}}) {
        const Outcome r = RunPravikctl(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // startsWith requires the note to come before anything else on standard error. The count
        // of 1 keeps it from repeating, for example once per scanned address.
        EXPECT_TRUE(r.err.startsWith(named)) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1String("port COM1")), 1) << r.err.toStdString();
    }
    // With --port the user knows it already.
    const Outcome r = RunPravikctl({"--port", "COM1", "--speed", "115200", "--address", "1", "identify"});
    EXPECT_EQ(r.exitCode, 0);
    // The search is for "pravikctl: port" rather than "port COM1", so other messages may still
    // mention the port.
    EXPECT_FALSE(r.err.contains(QLatin1String("pravikctl: port"))) << r.err.toStdString();
}

TEST(PravikctlTerminal, TheScanTableKeepsItsKindTextUnderItsColumn)
{
    PortsFolder ports;
    // Three devices sit at addresses 1 to 3. The one at address 1 is kind 21, whose kind text the
    // last check looks for.
    SimPeer bus(ports, 42, Bus({"1:21:3.10:BEEF0123", "2:2", "3:19"}));
    ASSERT_TRUE(bus.ready());
    const Outcome r = RunPravikctl({"--port", "COM42", "--speed", "115200", "--addresses", "1-3", "scan"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The table below the lines of the devices found, which are no table.
    const QString table = r.out.mid(r.out.indexOf(QLatin1String("\nPort ")));
    EXPECT_EQ(WideLines(table), QStringList()) << r.out.toStdString();
    const QStringList lines = table.split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 2);
    const qsizetype kindColumn = lines[1].indexOf(QLatin1String("Kind"));
    ASSERT_GT(kindColumn, 0) << r.out.toStdString();
    int rows = 0;
    QString kinds;
    // Data rows start with the port name, and wrapped kind text starts with spaces and must resume
    // exactly at the Kind column. The first line that is neither ends the table.
    for (const QString& line : lines.mid(2)) {
        if (line.startsWith(QLatin1String("COM42 "))) {
            ++rows;
            // Each row's kind cell is opened with '|' and its continuations are added with one
            // space, so a cell wrapped over two lines reads as one.
            kinds += QLatin1Char('|') + line.mid(kindColumn);
        } else if (line.startsWith(QLatin1Char(' '))) {
            EXPECT_EQ(line.indexOf(QRegularExpression(QStringLiteral("\\S"))), kindColumn)
                << line.toStdString();
            kinds += QLatin1Char(' ') + line.trimmed();
        } else {
            break;  // the notes below the table
        }
    }
    EXPECT_EQ(rows, 3) << r.out.toStdString();
    // Kind text keeps two spaces after the role word, as kind 7's JSON kindText shows. A wrap at
    // that point leaves only one space after the join above, so either form passes.
    EXPECT_TRUE(kinds.contains(QString::fromUtf8("|21  Indicator mV,RTD,TC + 2·ER")) ||
                kinds.contains(QString::fromUtf8("|21  Indicator  mV,RTD,TC + 2·ER")))
        << kinds.toStdString();
}

// An inventory whose names a hostile hand wrote: terminal commands, a
// forged row, a NUL, formulas.
QByteArray HostileInventory()
{
    // The literal is split after "\xc2\x9b" because a hex escape takes every hex digit after it,
    // and "31" would join it. The quoted third name spans a line end and contains what looks like
    // the rest of a row.
    QByteArray text = "name,port,speed,address\n"
                      "\"\x1b]0;owned\x07\x1b[2Jscreen\x7f\xc2\x9b"
                      "31m\",COM43,115200,1\n"
                      "\"two\nlines,COM43,115200,9\",COM43,115200,2\n"
                      "\"nul";
    // A NUL inside a literal would end the const char* at that point, so it is appended as a char
    // of its own.
    text += '\0';
    text += "cut\",COM43,115200,3\n"
            "\"=cmd|' /C calc'!A0\",COM43,115200,4\n"
            "-2+3,COM43,115200,5\n";
    // Five names, each on COM43, at addresses 1 to 5.
    return text;
}

// These are the names as the inventory's quoting yields them: quotes removed, with the line end,
// commas and NUL kept. The JSON output must give back exactly this list.
const QStringList HostileNames{
    QString::fromUtf8("\x1b]0;owned\x07\x1b[2Jscreen\x7f\xc2\x9b"
                      "31m"),
    QStringLiteral("two\nlines,COM43,115200,9"),
    QStringLiteral("nul") + QChar(0) + QStringLiteral("cut"),
    QStringLiteral("=cmd|' /C calc'!A0"),
    QStringLiteral("-2+3"),
};

// The cells of a CSV line whose cells are all quoted.
QStringList QuotedCells(const QString& line)
{
    // A cell is a quoted run in which "" stands for one quote, followed by a comma or the line
    // end. An unquoted cell is skipped, so it drops out and makes the count of 12 fail. For
    // example, "a""b","c" yields a"b and c.
    static const QRegularExpression Cell(QStringLiteral("\"((?:[^\"]|\"\")*)\"(?:,|$)"));
    QStringList cells;
    for (QRegularExpressionMatchIterator i = Cell.globalMatch(line); i.hasNext();)
        cells << i.next().captured(1).replace(QLatin1String("\"\""), QLatin1String("\""));
    return cells;
}

TEST_F(Fleet, HostileNamesReachNeitherTheTerminalNorASpreadsheetRaw)
{
    // Five devices at addresses 1 to 5 answer the five inventory rows.
    startBus(43, Bus({"1:19", "2:19", "3:7", "4:19", "5:19"}));
    WriteAll(path("plant.csv"), HostileInventory());

    Outcome r = fleet({path("plant.csv"), "read", "--no-backup", "--report", path("report.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_EQ(Controls(r.out), QString()) << r.out.toStdString();
    EXPECT_EQ(Controls(r.err), QString()) << r.err.toStdString();
    // Every row and the summary are there, one line each.
    const QStringList table = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Header, five rows and the summary make 7 lines. The name holding a line end takes one line
    // only because it is escaped.
    ASSERT_EQ(table.size(), 7) << r.out.toStdString();
    // The backslash sequences are literal text: escape as \x1B, bell as \a, DEL as \x7F, and the
    // C1 character as \x9B.
    EXPECT_TRUE(table[1].startsWith(QLatin1String("\\x1B]0;owned\\a\\x1B[2Jscreen\\x7F\\x9B31m COM43 read")))
        << table[1].toStdString();
    EXPECT_TRUE(table[2].startsWith(QLatin1String("two\\nlines,COM43,115200,9 "))) << table[2].toStdString();
    // The NUL is shown as \x00, so the name is not cut off at it.
    EXPECT_TRUE(table[3].startsWith(QLatin1String("nul\\x00cut "))) << table[3].toStdString();
    EXPECT_EQ(table[6], QStringLiteral("5 devices: 5 done"));
    // One progress line per device on standard error.
    EXPECT_EQ(r.err.count(QLatin1String(": done")), 5) << r.err.toStdString();
    // Five lines ending "done" with five line ends in all means each device's progress is exactly
    // one line, and nothing else is written there.
    EXPECT_EQ(r.err.count(QLatin1Char('\n')), 5) << r.err.toStdString();

    // The CSV report: a row per device, every cell quoted, none a formula.
    const QStringList report =
        QString::fromUtf8(ReadAll(path("report.csv"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(report.size(), 6) << ReadAll(path("report.csv")).constData();
    EXPECT_EQ(Controls(report.join(QLatin1Char('\n'))), QString());
    EXPECT_EQ(report[0],
              QStringLiteral("name,port,speed,address,action,result,seconds,kind,serial,file,backup,"
                             "message"));
    // In the report, a name starting with '=' or '-' gains a leading apostrophe. Control
    // characters use the same escapes as on the terminal.
    const QStringList names{QStringLiteral("\\x1B]0;owned\\a\\x1B[2Jscreen\\x7F\\x9B31m"),
                            QStringLiteral("two\\nlines,COM43,115200,9"), QStringLiteral("nul\\x00cut"),
                            QStringLiteral("'=cmd|' /C calc'!A0"), QStringLiteral("'-2+3")};
    for (int i = 0; i < 5; ++i) {
        const QStringList cells = QuotedCells(report[i + 1]);
        ASSERT_EQ(cells.size(), 12) << report[i + 1].toStdString();
        EXPECT_EQ(cells[0], names[i]);
        EXPECT_EQ(cells[5], QStringLiteral("done"));
        // An empty cell gives an empty left(1), which contains() finds in any string, hence the
        // isEmpty guard.
        for (const QString& cell : cells)
            EXPECT_FALSE(QStringLiteral("=+-@").contains(cell.left(1)) && !cell.isEmpty())
                << cell.toStdString();
    }

    // JSON: the names kept whole, no control character written raw.
    r = fleet({path("plant.csv"), "read", "--no-backup", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Controls(r.out), QString()) << r.out.toStdString();
    EXPECT_EQ(SchemaErrors(r.out), QString());
    QStringList documentNames;
    for (const QJsonValue d : QJsonDocument::fromJson(r.out.toUtf8())[QStringLiteral("devices")].toArray())
        documentNames << d[QStringLiteral("name")].toString();
    EXPECT_EQ(documentNames, HostileNames);

    // A refused inventory quotes its rows one line each.
    QByteArray twice = HostileInventory();
    // This row repeats the second row's name at a new address, and with it the inventory is
    // refused with exit 2. That name holds a line end, yet every error line must still begin with
    // the prefix.
    twice += "\"two\nlines,COM43,115200,9\",COM43,115200,6\n";
    WriteAll(path("twice.csv"), twice);
    r = fleet({path("twice.csv"), "read"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(Controls(r.err), QString()) << r.err.toStdString();
    for (const QString& line : r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith(QLatin1String("pravikctl: "))) << line.toStdString();
}

TEST_F(Fleet, TheBackupsListingFitsAndShowsItsFolderPrintable)
{
    // A data folder whose name would command the terminal.
    const QString data = path(QString::fromUtf8("data\x1b[31m"));
    // Pointing XDG_DATA_HOME here puts the backups under pravik/backups inside this folder, as the
    // listing's first line must show.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    startBus(44, Bus({"1:19::00440001"}));
    // The reads leave backups in the folder, so the listing has rows below its header.
    Outcome r = RunPravikctl({"--port", "COM44", "--speed", "115200", "--address", "1", "read"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = RunPravikctl(
        {"--port", "COM44", "--speed", "115200", "--address", "1", "read", "--out", path("again.dlc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    r = RunPravikctl({"backups"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Controls(r.out), QString()) << r.out.toStdString();
    EXPECT_EQ(WideLines(r.out), QStringList()) << r.out.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3) << r.out.toStdString();
    // In the title, the folder's escape character is written as \x1B.
    EXPECT_EQ(lines[0], QStringLiteral("Backups in %1:")
                            .arg(QString(data).replace(QChar(0x1b), QLatin1String("\\x1B")) +
                                 QStringLiteral("/pravik/backups")));
    // Each file named under the folder, where it lies.
    const QDir folder(data + QStringLiteral("/pravik/backups"));
    // Each file name starts at the File header's column and runs to the line end, so File must be
    // the last column.
    const qsizetype fileColumn = lines[1].indexOf(QLatin1String("File"));
    ASSERT_GT(fileColumn, 0);
    for (const QString& row : lines.mid(2)) {
        const QString file = row.mid(fileColumn);
        EXPECT_TRUE(file.endsWith(QLatin1String(".dlc"))) << row.toStdString();
        // The listed name is relative to the backups folder and must exist when joined to it.
        EXPECT_TRUE(QFileInfo::exists(folder.filePath(file))) << row.toStdString();
    }
}

}  // namespace
