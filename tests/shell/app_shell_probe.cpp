// A small program for the start-up tests that need a process of their own:
//   lock [spawn]  takes the single-instance lock; prints "held" and waits for
//                 its standard input to close, or prints "refused" and exits 1.
//                 With spawn it first starts a copy of itself ("idle") that
//                 outlives it, as a program started from the window would.
//   idle          waits for its standard input to close.
//   path          prints the settings file's default path.
//   write FILE    writes settings to FILE; prints the error and exits 1 on
//                 failure.
#include "settings/settings_file.h"

#include <pravik/single_instance.h>

#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

void WaitForEndOfInput()
{
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
}

int Lock(bool spawn, const char* self)
{
    if (!pravik::AcquireSingleInstance()) {
        std::puts("refused");
        return 1;
    }
    if (spawn) {
        char idle[] = "idle";
        char* argv[] = {const_cast<char*>(self), idle, nullptr};
        pid_t child = 0;
        if (::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0)
            return 2;
    }
    // Asking again while holding the lock must not lock this process out.
    std::puts(pravik::AcquireSingleInstance() ? "held" : "refused");
    std::fflush(stdout);
    WaitForEndOfInput();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* command = argc > 1 ? argv[1] : "";
    if (std::strcmp(command, "lock") == 0)
        return Lock(argc > 2 && std::strcmp(argv[2], "spawn") == 0, argv[0]);
    if (std::strcmp(command, "idle") == 0) {
        WaitForEndOfInput();
        return 0;
    }
    if (std::strcmp(command, "path") == 0) {
        std::puts(qPrintable(pravik::SettingsFile::defaultPath()));
        return 0;
    }
    if (std::strcmp(command, "write") == 0 && argc > 2) {
        QString error;
        if (pravik::SettingsFile(QString::fromLocal8Bit(argv[2])).write({7, 3, 0, 1, 5, {}}, &error))
            return 0;
        std::puts(qPrintable(error));
        return 1;
    }
    std::fputs("usage: app_shell_probe lock [spawn] | idle | path | write FILE\n", stderr);
    return 2;
}
