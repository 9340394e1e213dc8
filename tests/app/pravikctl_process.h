// Runs the built pravikctl as a separate process, as a script would.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

struct Outcome {
    int exitCode = -1;  // -1 when the tool crashed or did not finish
    QString out;
    QString err;
};

inline Outcome RunPravikctl(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(PRAVIKCTL_PROGRAM), args);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}
