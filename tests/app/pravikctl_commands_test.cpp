// pravikctl's table of commands as a user meets it: each command's own help,
// an option that does not go with a command refused naming the command, and
// the manual page and the shell completions naming exactly the commands and
// options the table holds.
#include "tests/app/pravikctl_process.h"
#include "tests/support/printers.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace {

using Names = std::set<QString>;

QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString Source(const char* path)
{
    return QStringLiteral(PRAVIK_SOURCE_DIR "/") + QLatin1String(path);
}

std::string Show(const Names& names)
{
    QStringList list(names.begin(), names.end());
    return list.join(QLatin1Char(' ')).toStdString();
}

// The long options a help text lists in its "Options:" section ("  --port
// <COMn|PATH|URL>  ...", "  -h, --help  ..."), help itself left out.
Names HelpOptions(const QString& help)
{
    static const QRegularExpression Option(QStringLiteral("^  (?:-\\S, )?--([a-z-]+)"));
    Names names;
    const qsizetype options = help.indexOf(QLatin1String("\nOptions:\n"));
    const qsizetype arguments = help.indexOf(QLatin1String("\nArguments:\n"));
    for (const QString& line : help.mid(options, arguments < 0 ? -1 : arguments - options).split(u'\n'))
        if (const QRegularExpressionMatch m = Option.match(line); m.hasMatch())
            names.insert(m.captured(1));
    names.erase(QStringLiteral("help"));
    names.erase(QStringLiteral("help-all"));
    return names;
}

// The commands the overview lists: "  identify  ...", "  write FILE".
Names OverviewCommands(const QString& help)
{
    static const QRegularExpression Command(QStringLiteral("^  ([a-z]+)(?: |$)"));
    Names names;
    const QString commands =
        help.section(QStringLiteral("\nCommands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    for (const QString& line : commands.split(u'\n'))
        if (const QRegularExpressionMatch m = Command.match(line); m.hasMatch())
            names.insert(m.captured(1));
    return names;
}

QStringList WideLines(const QString& text)
{
    QStringList wide;
    for (const QString& line : text.split(u'\n'))
        if (line.size() > 80)
            wide << line;
    return wide;
}

// help CMD and CMD --help (also with --help first) show one command: its
// usage, the options that go with it and not those of another command.
TEST(PravikctlCommands, EachCommandsHelpShowsItsOwnOptionsAndNoOther)
{
    struct Case {
        const char* command;
        std::vector<const char*> own;
        std::vector<const char*> others;
    };
    const Case cases[] = {
        {"read", {"out", "port", "json", "trace"}, {"speeds", "report", "serial", "slow", "no-verify"}},
        {"update", {"slow", "recover", "kind", "json"}, {"out", "speeds"}},
        {"write", {"no-verify", "yes", "no-backup", "json"}, {"out", "first"}},
        {"scan",
         {"speeds", "addresses", "timeout", "first", "inventory-out"},
         {"address", "kind", "yes", "out"}},
        {"fleet",
         {"report", "yes", "slow", "no-verify"},
         {"port", "speed", "address", "kind", "inventory-out"}},
        {"kinds", {"json"}, {"port", "trace", "yes"}},
        {"backups", {"serial", "json"}, {"report", "out", "speeds"}},
        {"help", {}, {"port", "json"}},
    };
    for (const Case& c : cases) {
        const QString command = QLatin1String(c.command);
        SCOPED_TRACE(c.command);
        const Outcome help = RunPravikctl({QStringLiteral("help"), command});
        ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: pravikctl [options] %1").arg(command)))
            << help.out.toStdString();
        EXPECT_EQ(WideLines(help.out), QStringList()) << help.out.toStdString();
        const Names shown = HelpOptions(help.out);
        for (const char* option : c.own)
            EXPECT_TRUE(shown.count(QLatin1String(option))) << option << "\n" << help.out.toStdString();
        for (const char* option : c.others)
            EXPECT_FALSE(shown.count(QLatin1String(option))) << option << "\n" << help.out.toStdString();
        for (const QStringList& args :
             {QStringList{command, QStringLiteral("--help")}, QStringList{QStringLiteral("--help"), command},
              QStringList{command, QStringLiteral("-h")}}) {
            const Outcome same = RunPravikctl(args);
            EXPECT_EQ(same.exitCode, 0) << args.join(u' ').toStdString();
            EXPECT_EQ(same.out, help.out) << args.join(u' ').toStdString();
        }
    }
    // The overview: without a command, or with one that is none.
    const Outcome overview = RunPravikctl({QStringLiteral("help")});
    EXPECT_EQ(overview.exitCode, 0);
    EXPECT_TRUE(overview.out.contains(QLatin1String("\nCommands:\n"))) << overview.out.toStdString();
    EXPECT_EQ(RunPravikctl({QStringLiteral("--help")}).out.section(u'\n', 1),
              overview.out.section(u'\n', 1));  // the usage line names the program as it was started
    const Outcome unknown = RunPravikctl({QStringLiteral("help"), QStringLiteral("raed")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err,
              QStringLiteral("pravikctl: unknown command \"raed\"; did you mean \"read\"? (see --help)\n"));
    EXPECT_EQ(RunPravikctl({QStringLiteral("help"), QStringLiteral("read"), QStringLiteral("scan")}).exitCode,
              2);
}

// An option that goes with other commands only is refused naming the
// command, wherever it stands, before any port or file is touched.
TEST(PravikctlCommands, AnOptionThatDoesNotGoWithTheCommandIsRefusedNamingIt)
{
    struct Case {
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {{"read", "--speeds", "all"}, "--speeds does not go with read"},
        {{"--speeds=all", "read"}, "--speeds does not go with read"},
        {{"--port", "COM3", "kinds"}, "--port does not go with kinds"},
        {{"fleet", "plant.csv", "read", "--port=COM3"}, "--port does not go with fleet"},
        {{"--kind", "3", "scan"}, "--kind does not go with scan"},
        {{"identify", "--first"}, "--first does not go with identify"},
        {{"--json", "export", "dir"}, "--json does not go with export"},
        {{"check", "a.dlc", "--report", "r.txt"}, "--report does not go with check"},
        {{"backups", "--inventory-out", "x.csv"}, "--inventory-out does not go with backups"},
        {{"write", "a.dlc", "--serial", "1234-5601"}, "--serial does not go with write"},
        {{"--out", "a.dlc", "identify"}, "--out does not go with identify"},
        {{"help", "--json"}, "--json does not go with help"},
        // What only an action of fleet takes.
        {{"fleet", "plant.csv", "read", "--slow"}, "--slow goes with update only"},
        {{"fleet", "plant.csv", "check", "--no-verify"}, "--no-verify goes with write only"},
    };
    for (const Case& c : cases) {
        const Outcome r = RunPravikctl(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(u' ').toStdString();
        EXPECT_EQ(r.err, QStringLiteral("pravikctl: %1\n").arg(QLatin1String(c.message)));
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

// The commands and options the table holds: the overview's commands, the
// options of every command's help, and every option of the program, which
// must each go with some command.
struct Table {
    Names commands;
    Names options;
};

Table TableOfTheProgram()
{
    Table table;
    const Outcome overview = RunPravikctl({QStringLiteral("--help")});
    table.commands = OverviewCommands(overview.out);
    const Names all = HelpOptions(overview.out);
    for (const QString& command : table.commands) {
        const Names own = HelpOptions(RunPravikctl({QStringLiteral("help"), command}).out);
        table.options.insert(own.begin(), own.end());
    }
    EXPECT_EQ(Show(table.options), Show(all)) << "an option that goes with no command";
    return table;
}

// The words of the first match of pattern's group 1, split at blanks.
Names Words(const QString& text, const char* pattern)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QLatin1String(pattern), QRegularExpression::MultilineOption).match(text);
    Names names;
    for (const QString& word : m.captured(1).split(u' ', Qt::SkipEmptyParts))
        names.insert(word.startsWith(QLatin1String("--")) ? word.mid(2) : word);
    return names;
}

// Every group 1 of pattern in text.
Names AllMatches(const QString& text, const char* pattern)
{
    Names names;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QLatin1String(pattern), QRegularExpression::MultilineOption).globalMatch(text);
    while (it.hasNext())
        names.insert(it.next().captured(1).remove(u'\\'));
    return names;
}

TEST(PravikctlCommands, TheManualPageAndTheCompletionsNameEveryCommandAndOptionOfTheTable)
{
    const Table table = TableOfTheProgram();
    ASSERT_GE(table.commands.size(), 17u) << Show(table.commands);
    ASSERT_GE(table.options.size(), 19u) << Show(table.options);

    const QString man = ReadText(Source("packaging/man/pravikctl.1"));
    ASSERT_FALSE(man.isEmpty());
    const QString manCommands =
        man.section(QStringLiteral(".SH COMMANDS\n"), 1).section(QStringLiteral(".SH "), 0, 0);
    const QString manOptions =
        man.section(QStringLiteral(".SH OPTIONS\n"), 1).section(QStringLiteral(".SH "), 0, 0);
    EXPECT_EQ(Show(AllMatches(manCommands, R"(^\.TP\n\.BI? "?([a-z]+))")), Show(table.commands))
        << "the COMMANDS of the manual page";
    Names manOptionNames = AllMatches(manOptions, R"(^\.TP\n\.B[IR]? (?:\\-h ", " )?\\-\\-([a-z\\-]+))");
    manOptionNames.erase(QStringLiteral("help"));
    EXPECT_EQ(Show(manOptionNames), Show(table.options)) << "the OPTIONS of the manual page";

    const QString bash = ReadText(Source("packaging/completion/pravikctl.bash"));
    EXPECT_EQ(Show(Words(bash, R"re(^\s*local commands="([^"]*)")re")), Show(table.commands))
        << "bash commands";
    Names bashOptions = Words(bash, R"re(^\s*local options="([^"]*)")re");
    bashOptions.erase(QStringLiteral("help"));
    bashOptions.erase(QStringLiteral("help-all"));
    EXPECT_EQ(Show(bashOptions), Show(table.options)) << "bash options";

    const QString zsh = ReadText(Source("packaging/completion/_pravikctl"));
    EXPECT_EQ(Show(AllMatches(zsh, R"(^\s+'([a-z]+):)")), Show(table.commands)) << "zsh commands";
    Names zshOptions = AllMatches(zsh, R"(^\s+'--([a-z-]+)[=\[])");
    zshOptions.erase(QStringLiteral("help-all"));
    EXPECT_EQ(Show(zshOptions), Show(table.options)) << "zsh options";
}

// The options bash offers for "--" after words, help left out.
Names BashOffers(const QStringList& words)
{
    QProcess bash;
    bash.start(
        QStringLiteral("bash"),
        QStringList{QStringLiteral("-c"),
                    QStringLiteral("source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
                                   "_pravikctl; printf '%s\\n' \"${COMPREPLY[@]}\""),
                    QStringLiteral("_"), Source("packaging/completion/pravikctl.bash"),
                    QStringLiteral("pravikctl")} +
            words + QStringList{QStringLiteral("--")});
    bash.waitForFinished(30000);
    Names names;
    for (const QString& word :
         QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        names.insert(word.mid(2));
    names.erase(QStringLiteral("help"));
    names.erase(QStringLiteral("help-all"));
    return names;
}

// After a command, bash offers the options that go with it; before one,
// every option.
TEST(PravikctlCommands, TheBashCompletionOffersTheOptionsOfTheCommandGiven)
{
    const Table table = TableOfTheProgram();
    for (const QString& command : table.commands) {
        QStringList words{command};
        if (command == QStringLiteral("fleet"))
            words << QStringLiteral("plant.csv") << QStringLiteral("read");
        const Names own = HelpOptions(RunPravikctl({QStringLiteral("help"), command}).out);
        EXPECT_EQ(Show(BashOffers(words)), Show(own)) << command.toStdString();
        // Options before the command change nothing.
        EXPECT_EQ(Show(BashOffers(QStringList{QStringLiteral("--json")} + words)), Show(own))
            << command.toStdString();
    }
    EXPECT_EQ(Show(BashOffers({})), Show(table.options));
}

}  // namespace
