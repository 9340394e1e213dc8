#include "cli/command_line.h"
#include "cli/printable_text.h"

#include <pravik/port_url.h>

#include <QFile>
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

bool SameFile(const QString& a, const QString& b)
{
    struct stat sa {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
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
