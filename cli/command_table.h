// pravikctl's commands as a table: each command's words, the options that go
// with it, the line the overview gives it, its own help and the function that
// runs it. The command line is checked against the table before anything
// runs: an option the command does not take and a wrong number of words
// after it are usage errors (exit status 2), found before a port or a file
// is touched.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pravik::cli {

struct CommandEntry {
    QString name;
    // The words after the command as the usage shows them ("FILE", "A [B]",
    // "INVENTORY ACTION"); empty when it takes none.
    QString arguments;
    int minArguments = 0;
    int maxArguments = 0;
    // What a wrong number of words is told; empty for the usual
    // "NAME takes ARGUMENTS" or "NAME takes no file name".
    QString countError;
    // The long names of the options that go with the command; --help goes
    // with every one.
    QStringList options;
    QString summary;  // its entry in the overview
    QString help;     // its own help; paragraphs apart by an empty line
    // Runs the command on the words after it; returns the exit status.
    std::function<int(const CommandEntry& command, const QStringList& arguments)> run;
};

using CommandTable = std::vector<CommandEntry>;

// The command of that name; null when there is none.
const CommandEntry* FindCommand(const CommandTable& table, const QString& name);

// The names of the commands, in the table's order.
QStringList CommandNames(const CommandTable& table);

// The commands as the overview lists them: each one's usage and summary,
// wrapped to TextWidth under a column of their own.
QString CommandOverview(const CommandTable& table);

// One command's help: its usage, its help and the options that go with it
// (described as options gives them), fitting TextWidth.
QString CommandHelp(const CommandEntry& command, const QList<QCommandLineOption>& options);

// A usage error naming the command for the first option of options that is
// set in parser and does not go with the command.
void RefuseOtherOptions(const CommandEntry& command, const QCommandLineParser& parser,
                        const QList<QCommandLineOption>& options);

// A usage error when the words after the command are too few or too many.
void CheckArgumentCount(const CommandEntry& command, const QStringList& arguments);

// A usage error for a word that names no command, with the command it most
// likely meant.
[[noreturn]] void RefuseUnknownCommand(const CommandTable& table, const QString& word);

}  // namespace pravik::cli
