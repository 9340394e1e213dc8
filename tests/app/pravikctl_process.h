// Runs the built pravikctl as a separate process, as a script would.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <csignal>

struct Outcome {
    int exitCode = -1;  // -1 when the tool crashed or did not finish
    QString out;
    QString err;
};

// With outputFile, standard output goes to that file instead. The tool is
// given timeoutMs to finish.
inline Outcome RunPravikctl(const QStringList& args, const QString& outputFile = QString(),
                            int timeoutMs = 30000)
{
    QProcess p;
    if (!outputFile.isEmpty())
        p.setStandardOutputFile(outputFile);
    p.start(QStringLiteral(PRAVIKCTL_PROGRAM), args);
    p.waitForFinished(timeoutMs);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// The same with every file the tool writes capped at limit bytes, and
// SIGXFSZ ignored so that a write past the cap fails as on a full disk.
inline Outcome RunPravikctlCapped(rlim_t limit, const QStringList& args, int timeoutMs = 30000)
{
    QProcess p;
    p.setChildProcessModifier([limit] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit cap{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &cap);
    });
    p.start(QStringLiteral(PRAVIKCTL_PROGRAM), args);
    p.waitForFinished(timeoutMs);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}
