// Runs app_shell_probe, the helper program of the start-up tests, as a
// process of its own.
#pragma once

#include "tests/support/printers.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <ostream>

namespace probe {

inline QString Program()
{
    return QStringLiteral(APP_SHELL_PROBE);
}

// File permissions do not stop root; tests of them run the probe as nobody.
inline bool RunningAsRoot()
{
    return ::geteuid() == 0;
}
constexpr uid_t Nobody = 65534;

// What to change in the child before it runs the probe.
struct Child {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    bool asNobodyWhenRoot = false;  // so that file permissions apply
    long maxFileSize = -1;          // bytes a file may grow to: a full disk
};

inline void Prepare(QProcess& process, const Child& child)
{
    process.setProcessEnvironment(child.environment);
    const bool dropToNobody = child.asNobodyWhenRoot && RunningAsRoot();
    const long maxFileSize = child.maxFileSize;
    process.setChildProcessModifier([dropToNobody, maxFileSize] {
        if (dropToNobody && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(99);
        if (maxFileSize >= 0) {
            // A write past the limit then fails with EFBIG instead of
            // killing the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(maxFileSize), rlim_t(maxFileSize)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(98);
        }
    });
}

struct Outcome {
    int exitCode = -1;  // -1 when the probe crashed or did not finish
    QString out;
};

inline Outcome Run(const QStringList& args, const Child& child = {}, const QString& program = Program())
{
    QProcess process;
    Prepare(process, child);
    process.start(program, args);
    process.waitForFinished(30000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed()};
}

}  // namespace probe
