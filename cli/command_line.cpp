#include "cli/command_line.h"
#include "cli/printable_text.h"

#include <pravik/port_url.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace pravik::cli {

void UsageError(const QString& message)
{
    std::fprintf(stderr, "pravikctl: %s\n", PrintableMessage(message).toLocal8Bit().constData());
    std::exit(ExitUsage);
}

void ParseArguments(QCommandLineParser& parser, const QStringList& arguments)
{
    if (!parser.parse(arguments))
        UsageError(parser.errorText());
    for (const QString& name : parser.optionNames())
        if (parser.values(name).size() > 1)
            UsageError(QStringLiteral("--%1 given more than once").arg(name));
    parser.process(arguments);  // parses again, without errors now: serves --help
}

int ParseNumber(const QString& text, const char* what, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < low || value > high)
        UsageError(QStringLiteral("%1 takes a number from %2 to %3, not \"%4\"")
                       .arg(what)
                       .arg(low)
                       .arg(high)
                       .arg(text));
    return value;
}

int ParsePort(const QString& text)
{
    static const QRegularExpression Form(QStringLiteral("^(?:COM)?([0-9]{1,3})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = Form.match(text);
    if (!m.hasMatch() || m.captured(1).toInt() < 1)
        UsageError(QStringLiteral("--port takes a port such as COM7, not \"%1\"").arg(text));
    return m.captured(1).toInt();
}

QString ParsePortName(const QString& text)
{
    if (!LooksLikeUrl(text.toStdString()))
        return QStringLiteral("COM%1").arg(ParsePort(text));
    if (!ParsePortUrl(text.toStdString()))
        UsageError(QStringLiteral("--port takes COMn or tcp://HOST:PORT, rfc2217://HOST:PORT or "
                                  "modbus-tcp://HOST[:PORT], not \"%1\"")
                       .arg(text));
    return text;
}

int ParseSpeed(const QString& text)
{
    bool ok = false;
    const int speed = text.toInt(&ok, 10);
    for (int s : LineSpeeds)
        if (ok && s == speed)
            return speed;
    UsageError(QStringLiteral("--speed takes one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, not "
                              "\"%1\"")
                   .arg(text));
}

QString ParseFileName(const QString& text, const char* what)
{
    if (text.isEmpty())
        UsageError(QStringLiteral("%1 takes a file name, not an empty one").arg(QLatin1String(what)));
    return text;
}

namespace {

// The absolute path of a file that may not exist yet: its nearest existing
// folder resolved (links, "..", another spelling), the rest as written.
QString ResolvedPath(const QString& path)
{
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    QStringList rest;
    while (!info.exists() && !info.isSymLink() && !info.isRoot()) {
        rest.prepend(info.fileName());
        info = QFileInfo(info.absolutePath());
    }
    const QString base = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return rest.isEmpty() ? base : QDir::cleanPath(base + QLatin1Char('/') + rest.join(QLatin1Char('/')));
}

}  // namespace

bool SameFile(const QString& a, const QString& b)
{
    struct stat sa {
    }, sb{};
    const bool aExists = ::stat(QFile::encodeName(a).constData(), &sa) == 0;
    const bool bExists = ::stat(QFile::encodeName(b).constData(), &sb) == 0;
    if (aExists && bExists)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (aExists != bExists)
        return false;
    return ResolvedPath(a) == ResolvedPath(b);
}

void RefuseOverlappingFiles(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs)
{
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile& out = outputs[i];
        if (out.path.isEmpty())
            continue;
        for (const NamedFile& in : inputs)
            if (!in.path.isEmpty() && SameFile(out.path, in.path))
                UsageError(QStringLiteral("%1 would overwrite %2 before it is read: both name %3")
                               .arg(out.what, in.what, out.path));
        for (std::size_t j = i + 1; j < outputs.size(); ++j)
            if (!outputs[j].path.isEmpty() && SameFile(out.path, outputs[j].path))
                UsageError(QStringLiteral("%1 and %2 name the same file %3: one would overwrite the other")
                               .arg(out.what, outputs[j].what, out.path));
    }
}

sigset_t BlockStopSignals()
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    return stop;
}

}  // namespace pravik::cli
