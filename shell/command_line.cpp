#include "shell/command_line.h"

#include <QFileInfo>

#include <array>
#include <string_view>

namespace pravik {

namespace {

// Words that start an update of the kind that follows them (kind 0 when
// nothing follows).
constexpr std::array<std::string_view, 2> UpdateWords = {"aktualizuj", "update"};
constexpr std::string_view AnyKindWord = "/fu";

// Lower-cases ASCII letters only, so that no other character can turn into
// one of the switch letters. Returns an empty text for anything that is not
// plain ASCII, which matches no switch.
std::string AsciiLower(const QString& text)
{
    std::string lower;
    lower.reserve(std::size_t(text.size()));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0 || u > 0x7F)
            return {};
        lower.push_back(u >= 'A' && u <= 'Z' ? char(u - 'A' + 'a') : char(u));
    }
    return lower;
}

// A kind number after an update word: 1..21 in decimal, no leading zero, no
// sign, nothing around it. -1 for anything else.
int KindNumber(std::string_view digits)
{
    if (digits.empty() || digits.size() > 2 || digits.front() == '0')
        return -1;
    int n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n < KindCount ? n : -1;
}

}  // namespace

UpdateSwitch ParseUpdateSwitch(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return {};
    const std::string word = AsciiLower(arguments.front());
    if (word == AnyKindWord)
        return {UpdateModeAny, 0};
    for (const std::string_view prefix : UpdateWords) {
        if (!std::string_view(word).starts_with(prefix))
            continue;
        const std::string_view rest = std::string_view(word).substr(prefix.size());
        const int kind = rest.empty() ? 0 : KindNumber(rest);
        if (kind >= 0)
            return {kind + 1, DeviceKind(kind)};
    }
    return {};
}

QString FileArgument(const QStringList& arguments)
{
    if (arguments.isEmpty() || ParseUpdateSwitch(arguments).mode != 0)
        return {};
    const QString& first = arguments.front();
    if (first.isEmpty() || first.startsWith(QLatin1Char('-')))
        return {};
    // A word that is no switch ("update0", "foo") keeps starting the program
    // as plainly as before; a register file's name, or any file that is
    // there, is opened.
    if (first.endsWith(QStringLiteral(".dlc"), Qt::CaseInsensitive) || QFileInfo(first).isFile())
        return first;
    return {};
}

TraceOption ParseTraceOption(const QStringList& arguments)
{
    const QString name = QStringLiteral("--trace");
    TraceOption option;
    bool given = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString file;
        if (arguments[i] == name) {
            if (i + 1 == arguments.size())
                return {{}, QStringLiteral("--trace takes a file name")};
            file = arguments[++i];
        } else if (arguments[i].startsWith(name + QLatin1Char('='))) {
            file = arguments[i].mid(name.size() + 1);
        } else {
            continue;
        }
        if (given)
            return {{}, QStringLiteral("--trace given more than once")};
        if (file.isEmpty())
            return {{}, QStringLiteral("--trace takes a file name, not an empty one")};
        given = true;
        option.file = file;
    }
    return option;
}

}  // namespace pravik
