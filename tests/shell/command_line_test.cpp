// The firmware-update switches: only the first argument, whole words, ASCII
// letters in any case, kinds 1..21 without leading zeros.
#include "shell/command_line.h"

#include <gtest/gtest.h>

using namespace pravik;

namespace {

struct SwitchCase {
    QStringList arguments;
    int mode;
    int kind;
};

const SwitchCase SwitchCases[] = {
    {{}, 0, 0},
    {{""}, 0, 0},
    {{"/fu"}, 255, 0},
    {{"/FU"}, 255, 0},
    {{"update"}, 1, 0},
    {{"Aktualizuj"}, 1, 0},
    {{"update1"}, 2, 1},
    {{"UPDATE7"}, 8, 7},
    {{"aktualizuj10"}, 11, 10},
    {{"aktualizuj21"}, 22, 21},
    {{"uPdAtE21"}, 22, 21},
    // No switches: a kind out of range, a leading zero, a sign, anything
    // around the word, a part of it.
    {{"update0"}, 0, 0},
    {{"update22"}, 0, 0},
    {{"update99"}, 0, 0},
    {{"aktualizuj01"}, 0, 0},
    {{"update+5"}, 0, 0},
    {{"update 5"}, 0, 0},
    {{"update5x"}, 0, 0},
    {{" update"}, 0, 0},
    {{"/fu "}, 0, 0},
    {{"fu"}, 0, 0},
    {{"-fu"}, 0, 0},
    {{"/fuu"}, 0, 0},
    {{"updat"}, 0, 0},
    {{"aktualizujupdate"}, 0, 0},
    {{"update\u0661"}, 0, 0},  // an Arabic-Indic digit one is no decimal digit here
    // Only ASCII letters are lower-cased: the Kelvin sign would become 'k'.
    {{"a\u212Atualizuj"}, 0, 0},
    // Only the first argument counts.
    {{"foo", "/fu"}, 0, 0},
    {{"update7", "/fu"}, 8, 7},
    {{"/fu", "update3"}, 255, 0},
};

TEST(CommandLine, FirstArgumentGivesTheUpdateModeAndKind)
{
    for (const SwitchCase& c : SwitchCases) {
        const UpdateSwitch parsed = ParseUpdateSwitch(c.arguments);
        EXPECT_EQ(parsed.mode, c.mode) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.kind, c.kind) << c.arguments.join(' ').toStdString();
    }
}

struct TraceCase {
    QStringList arguments;
    const char* file;
    const char* error;
    int mode;  // the update mode the same arguments give
};

const TraceCase TraceCases[] = {
    {{}, "", "", 0},
    {{"update7"}, "", "", 8},
    // After any first argument, which keeps its meaning.
    {{"update7", "--trace", "t.txt"}, "t.txt", "", 8},
    {{"/fu", "--trace=t.txt"}, "t.txt", "", 255},
    {{"boiler.dlc", "--trace", "update7"}, "update7", "", 0},
    // First itself: a normal start, as any other word there.
    {{"--trace", "update7"}, "update7", "", 0},
    {{"--trace=t.txt", "update7"}, "t.txt", "", 0},
    // A file named like an option is still the file.
    {{"update", "--trace", "--trace"}, "--trace", "", 1},
    // Only the whole word: other options are left alone.
    {{"update", "--tracefile", "x"}, "", "", 1},
    {{"update", "--trace"}, "", "--trace takes a file name", 1},
    {{"update", "--trace="}, "", "--trace takes a file name, not an empty one", 1},
    {{"update", "--trace", ""}, "", "--trace takes a file name, not an empty one", 1},
    {{"--trace", "a", "--trace", "b"}, "", "--trace given more than once", 0},
};

TEST(CommandLine, TraceOptionMayFollowAnyFirstArgumentWithoutChangingIt)
{
    for (const TraceCase& c : TraceCases) {
        const std::string name = c.arguments.join(' ').toStdString();
        const TraceOption option = ParseTraceOption(c.arguments);
        EXPECT_EQ(option.file.toStdString(), c.file) << name;
        EXPECT_EQ(option.error.toStdString(), c.error) << name;
        EXPECT_EQ(ParseUpdateSwitch(c.arguments).mode, c.mode) << name;
    }
}

}  // namespace
