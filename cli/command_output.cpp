#include "cli/command_output.h"

#include "cli/command_line.h"
#include "cli/printable_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pravik::cli {

namespace {

// The first error of a write to standard output, 0 while none failed: a
// script that reads the output must not take a lost one (a full disk) for
// success.
int outputError = 0;

void NoteOutputError()
{
    if (outputError == 0)
        outputError = errno != 0 ? errno : EIO;
}

}  // namespace

void Out(const QString& text)
{
    const QByteArray bytes = cli::PrintableMessage(text).toLocal8Bit();
    errno = 0;
    if (std::fputs(bytes.constData(), stdout) < 0 || std::fflush(stdout) != 0)
        NoteOutputError();
}

int Finish(int status)
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        NoteOutputError();
    if (outputError == 0)
        return status;
    std::fprintf(stderr, "pravikctl: cannot write the output: %s\n", std::strerror(outputError));
    return ExitFailed;
}

}  // namespace pravik::cli
