/*
 * Renders and checks pravikctl's command table. The overview and each command's help are built by
 * putting a usage or option label in a left column with ListEntry and wrapping the text beside it
 * or under it to TextWidth. FindCommand and RefuseUnknownCommand turn the first word into an
 * entry. RefuseOtherOptions and CheckArgumentCount then hold the parsed command line to that
 * entry, and each ends the tool through UsageError when it does not fit. An option is matched to
 * an entry by the last of its names.
 */
#include "cli/command_table.h"
#include "cli/command_line.h"
#include "cli/printable_text.h"

#include <algorithm>

namespace pravik::cli {

namespace {

// The overview's column of summaries, and the widest option column of a
// command's help before its descriptions go on the lines below.
constexpr int OverviewColumn = 12;
// A label too wide for this column puts its description on the line below, instead of widening the
// column for every option.
constexpr int WidestOptionColumn = 28;

// The usage of a command: its name and the words after it.
QString CommandUsage(const CommandEntry& command)
{
    return command.arguments.isEmpty() ? command.name : command.name + QLatin1Char(' ') + command.arguments;
}

// An entry of a list: the left cell, then text wrapped under column, beside
// the left cell when it leaves room, else on the lines below it.
QString ListEntry(const QString& left, const QString& text, int column)
{
    const QString indent(column, QLatin1Char(' '));
    const QStringList lines = WrapText(text, TextWidth - column);
    QString entry;
    // The 3 leaves at least one space after the cell and its two-space indent. With column 12,
    // "read FILE" (9 characters) fits beside its text (9 + 3 = 12), while a 10-character cell goes
    // on a line of its own.
    if (left.size() + 3 <= column)
        entry = QStringLiteral("  %1").arg(left, -(column - 2)) + lines.first() + QLatin1Char('\n');
    else
        entry = QStringLiteral("  %1\n").arg(left) + indent + lines.first() + QLatin1Char('\n');
    for (qsizetype i = 1; i < lines.size(); ++i)
        entry += indent + lines[i] + QLatin1Char('\n');
    return entry;
}

QString OptionLabel(const QCommandLineOption& option)
{
    QStringList names;
    for (const QString& name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString label = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        label += QStringLiteral(" <%1>").arg(option.valueName());
    return label;
}

}  // namespace

const CommandEntry* FindCommand(const CommandTable& table, const QString& name)
{
    const auto found =
        std::find_if(table.begin(), table.end(), [&name](const CommandEntry& c) { return c.name == name; });
    // The pointer points into the vector, so it stays valid only while the table is not grown or
    // destroyed.
    return found == table.end() ? nullptr : &*found;
}

QStringList CommandNames(const CommandTable& table)
{
    QStringList names;
    for (const CommandEntry& command : table)
        names << command.name;
    return names;
}

QString CommandOverview(const CommandTable& table)
{
    QString text;
    for (const CommandEntry& command : table)
        text += ListEntry(CommandUsage(command), command.summary, OverviewColumn);
    return text;
}

QString CommandHelp(const CommandEntry& command, const QList<QCommandLineOption>& options)
{
    QString text = QStringLiteral("Usage: pravikctl [options] %1\n").arg(CommandUsage(command));
    // Paragraphs are split at blank lines and wrapped one by one, each after an empty line.
    for (const QString& paragraph : command.help.split(QStringLiteral("\n\n")))
        text +=
            QLatin1Char('\n') + WrapText(paragraph, TextWidth).join(QLatin1Char('\n')) + QLatin1Char('\n');

    QList<QCommandLineOption> shown;
    for (const QCommandLineOption& option : options)
        if (command.options.contains(option.names().constLast()))
            shown << option;
    // --help is added here because it goes with every command, so no entry has to list it.
    QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help; pravikctl --help shows every command."));
    shown << help;
    int column = 0;
    for (const QCommandLineOption& option : shown)
        column = std::max(column, int(OptionLabel(option).size()) + 4);
    column = std::min(column, WidestOptionColumn);
    text += QStringLiteral("\nOptions:\n");
    for (const QCommandLineOption& option : shown)
        text += ListEntry(OptionLabel(option), option.description(), column);
    return text;
}

void RefuseOtherOptions(const CommandEntry& command, const QCommandLineParser& parser,
                        const QList<QCommandLineOption>& options)
{
    for (const QCommandLineOption& option : options) {
        const QString name = option.names().constLast();
        // Options are checked in the order of options, so the first one set that the command does
        // not take is the one named.
        if (parser.isSet(name) && !command.options.contains(name))
            UsageError(QStringLiteral("--%1 does not go with %2").arg(name, command.name));
    }
}

void CheckArgumentCount(const CommandEntry& command, const QStringList& arguments)
{
    // Both bounds are inclusive.
    if (arguments.size() >= command.minArguments && arguments.size() <= command.maxArguments)
        return;
    // UsageError does not return, so the generic message below is reached only when countError is
    // empty.
    if (!command.countError.isEmpty())
        UsageError(command.countError);
    UsageError(command.arguments.isEmpty()
                   ? QStringLiteral("%1 takes no file name").arg(command.name)
                   : QStringLiteral("%1 takes %2").arg(command.name, command.arguments));
}

void RefuseUnknownCommand(const CommandTable& table, const QString& word)
{
    // NearestWord returns an empty string when no command name is close enough, and the message
    // then offers no guess.
    const QString nearest = NearestWord(word, CommandNames(table));
    UsageError(
        nearest.isEmpty()
            ? QStringLiteral("unknown command \"%1\" (see --help)").arg(word)
            : QStringLiteral("unknown command \"%1\"; did you mean \"%2\"? (see --help)").arg(word, nearest));
}

}  // namespace pravik::cli
