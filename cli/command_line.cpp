/*
 * Provides pravikctl's command-line checks, each of which either returns a valid value or ends the
 * process through UsageError with ExitUsage. They parse option values, refuse repeated options,
 * suggest a close spelling, refuse output files that would clobber inputs or each other, and block
 * the stop signals. Each message quotes the text it rejected.
 */
#include "cli/command_line.h"
#include "cli/printable_text.h"
#include "device/port_name.h"

#include <pravik/port_url.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace pravik::cli {

void UsageError(const QString& message)
{
    std::fprintf(stderr, "pravikctl: %s\n", PrintableMessage(message).toLocal8Bit().constData());
    // std::exit does not return, so code after a failed check in any caller runs only with
    // accepted input.
    std::exit(ExitUsage);
}

void ParseArguments(QCommandLineParser& parser, const QStringList& arguments)
{
    if (!parser.parse(arguments))
        UsageError(parser.errorText());
    // A repeated option is refused outright instead of being resolved by taking one of its values.
    for (const QString& name : parser.optionNames())
        if (parser.values(name).size() > 1)
            UsageError(QStringLiteral("--%1 given more than once").arg(name));
}

int ParseNumber(const QString& text, const char* what, int low, int high)
{
    bool ok = false;
    // Base 10 is forced, so "010" is ten and "0x10" is rejected. The range check is inclusive at
    // both ends.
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
    // The number alone stands for its COMn here.
    const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    const std::optional<PortName> name = PortName::parse(digits ? QStringLiteral("COM") + text : text);
    if (!name || !name->comNumber())
        UsageError(QStringLiteral("--port takes a port such as COM7 or /dev/ttyUSB0, not \"%1\"").arg(text));
    return *name->comNumber();
}

QString ParsePortName(const QString& text)
{
    // A device path is opened as it is; the link says it when it is none.
    if (const std::optional<PortName> name = PortName::parse(text); name && !name->comNumber())
        return name->qtext();
    // Text that is neither a device path nor URL-like goes to ParsePort, which exits on failure.
    // The error below is therefore reached only by URL-looking text.
    if (!LooksLikeUrl(text.toStdString()))
        return QStringLiteral("COM%1").arg(ParsePort(text));
    UsageError(QStringLiteral("--port takes COMn, a device path or tcp://HOST:PORT, rfc2217://HOST:PORT "
                              "or modbus-tcp://HOST[:PORT], not \"%1\"")
                   .arg(text));
}

QString NearestWord(const QString& word, const QStringList& words)
{
    // The edit distance with a swap of neighbours counted as one edit.
    const auto distance = [](const QString& a, const QString& b) {
        const qsizetype n = a.size(), m = b.size();
        std::vector<std::vector<qsizetype>> d(std::size_t(n + 1), std::vector<qsizetype>(std::size_t(m + 1)));
        for (qsizetype i = 0; i <= n; ++i)
            d[std::size_t(i)][0] = i;
        for (qsizetype j = 0; j <= m; ++j)
            d[0][std::size_t(j)] = j;
        for (qsizetype i = 1; i <= n; ++i)
            for (qsizetype j = 1; j <= m; ++j) {
                const auto ui = std::size_t(i), uj = std::size_t(j);
                const qsizetype change = a[i - 1] == b[j - 1] ? 0 : 1;
                // d[i][j] is the distance between the first i characters of a and the first j of
                // b. A deletion, an insertion or a substitution costs one each.
                d[ui][uj] = std::min({d[ui - 1][uj] + 1, d[ui][uj - 1] + 1, d[ui - 1][uj - 1] + change});
                // This adjacent swap makes "form" against "from" cost one edit instead of two.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    d[ui][uj] = std::min(d[ui][uj], d[ui - 2][uj - 2] + 1);
            }
        return d[std::size_t(n)][std::size_t(m)];
    };
    // A word too long to be a command is no slip; the table stays small.
    constexpr qsizetype longestWord = 64;
    if (word.size() > longestWord)
        return {};
    const QString typed = word.toLower();
    QString nearest;
    qsizetype best = 0;
    for (const QString& candidate : words) {
        const qsizetype edits = distance(typed, candidate.toLower());
        // Candidates of up to four characters allow one edit and longer ones allow two. The edits
        // must also stay below the candidate's length, so a one-letter candidate matches only
        // exactly. For example, "raed" reaches "read" in one swap.
        const qsizetype allowed = candidate.size() <= 4 ? 1 : 2;
        // Only a strictly smaller count replaces the current choice, so ties keep the earlier
        // candidate. The match ignores case, but the candidate is returned as listed.
        if (edits <= allowed && edits < candidate.size() && (nearest.isEmpty() || edits < best)) {
            nearest = candidate;
            best = edits;
        }
    }
    return nearest;
}

int ParseSpeed(const QString& text)
{
    bool ok = false;
    const int speed = text.toInt(&ok, 10);
    if (ok && IsLineSpeed(speed))
        return speed;
    UsageError(QStringLiteral("--speed takes one of %1, not \"%2\"")
                   .arg(QString::fromStdString(LineSpeedList()), text));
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
    // The loop walks up until it meets an existing entry, a dangling symlink or the root,
    // collecting the missing names. For /a/b/new/f.txt with only /a/b existing, rest becomes [new,
    // f.txt].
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
    // Device and inode numbers see through hard links, symlinks and different spellings of the
    // same path.
    if (aExists && bExists)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // An existing file never matches a missing one. Two missing files are compared by resolved
    // path, so out/x and out/../out/x match.
    if (aExists != bExists)
        return false;
    return ResolvedPath(a) == ResolvedPath(b);
}

void RefuseOverlappingFiles(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs)
{
    // Each output is checked against every input and against each later output, so every pair is
    // tested once. An empty path means the file was not given and is skipped.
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
    // The mask applies to the calling thread, and threads created afterwards inherit it. The
    // returned set lets a caller wait for these signals in one place.
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    return stop;
}

}  // namespace pravik::cli
