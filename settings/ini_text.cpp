/*
 * Keeps an INI text as a list of lines, with the byte order mark and the line end set aside, so
 * that toBytes can rebuild it and only changed lines differ. Every lookup rescans the lines.
 * SectionName and EntryOf classify one line, findKey tracks which section each line falls in, and
 * setValue either rewrites a found line or inserts one, so the vector of lines is the only state.
 */
#include "settings/ini_text.h"

#include <climits>
#include <cstdint>

namespace pravik {

namespace {

constexpr QByteArrayView Bom = "\xEF\xBB\xBF";

bool SameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The name of a "[name]" line, or nothing when the line is no section header.
std::optional<QByteArrayView> SectionName(QByteArrayView line)
{
    // For "[ Main ] ; note" the text between the brackets is trimmed to "Main"; anything after the
    // first ']' is ignored.
    line = line.trimmed();
    if (!line.startsWith('['))
        return std::nullopt;
    const qsizetype close = line.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return line.sliced(1, close - 1).trimmed();
}

// Key and value of a "key=value" line; nothing for comments and other lines.
struct Entry {
    QByteArrayView key;
    QByteArrayView value;
};
std::optional<Entry> EntryOf(QByteArrayView line)
{
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(';') || line.startsWith('['))
        return std::nullopt;
    const qsizetype equals = line.indexOf('=');
    // An equals sign at index 0 means an empty key, as in "=x", which counts as no entry.
    if (equals <= 0)
        return std::nullopt;
    return Entry{line.first(equals).trimmed(), line.sliced(equals + 1).trimmed()};
}

}  // namespace

IniText::IniText(const QByteArray& text)
{
    QByteArrayView rest(text);
    if (rest.startsWith(Bom)) {
        m_bom = Bom.toByteArray();
        rest = rest.sliced(Bom.size());
    }
    // One CRLF anywhere makes every line end in CRLF on output, including lines that ended in LF
    // alone.
    if (rest.contains("\r\n"))
        m_lineEnd = "\r\n";
    // A final line end yields no empty last line: "a\nb\n" gives the lines "a" and "b". toBytes
    // adds a line end after each line, so such text comes back unchanged, while text without a
    // final line end gains one.
    while (!rest.isEmpty()) {
        qsizetype end = rest.indexOf('\n');
        QByteArrayView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        m_lines.push_back(line.toByteArray());
    }
}

int IniText::findSection(QByteArrayView section) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const auto name = SectionName(m_lines[i]);
        if (name && SameName(*name, section))
            return int(i);
    }
    return -1;
}

int IniText::findKey(QByteArrayView section, QByteArrayView key) const
{
    bool inSection = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (const auto name = SectionName(m_lines[i])) {
            inSection = SameName(*name, section);
            continue;
        }
        // Lines before any header, or in a section of another name, never match; when two headers
        // share a name, both sections are searched.
        const auto entry = inSection ? EntryOf(m_lines[i]) : std::nullopt;
        if (entry && SameName(entry->key, key))
            return int(i);
    }
    return -1;
}

std::optional<QByteArray> IniText::value(QByteArrayView section, QByteArrayView key) const
{
    const int line = findKey(section, key);
    if (line < 0)
        return std::nullopt;
    // findKey only returns lines that EntryOf accepts, so this dereference holds.
    return EntryOf(m_lines[std::size_t(line)])->value.toByteArray();
}

void IniText::setValue(QByteArrayView section, QByteArrayView key, const QByteArray& value)
{
    // The whole line is rewritten, so "Key = 5" becomes "key=5", spelled as the caller spells the
    // key.
    const QByteArray line = key.toByteArray() + '=' + value;
    if (const int at = findKey(section, key); at >= 0) {
        m_lines[std::size_t(at)] = line;
        return;
    }
    if (const int header = findSection(section); header >= 0) {
        // After the section's last line that is not blank, so that the blank
        // line before the next section stays where it is.
        std::size_t after = std::size_t(header);
        // Example: with "[A]", "x=1", a blank line and "[B]", after ends at 1, so the new line
        // goes in at index 2, ahead of the blank line.
        for (std::size_t i = after + 1; i < m_lines.size() && !SectionName(m_lines[i]); ++i) {
            if (!m_lines[i].trimmed().isEmpty())
                after = i;
        }
        m_lines.insert(m_lines.begin() + std::ptrdiff_t(after + 1), line);
        return;
    }
    // A blank line separates the new section from the text before it.
    if (!m_lines.empty() && !m_lines.back().trimmed().isEmpty())
        m_lines.emplace_back();
    m_lines.push_back('[' + section.toByteArray() + ']');
    m_lines.push_back(line);
}

QByteArray IniText::toBytes() const
{
    QByteArray text = m_bom;
    for (const QByteArray& line : m_lines)
        text += line + m_lineEnd;
    return text;
}

std::optional<int> ParseIniInteger(QByteArrayView text)
{
    text = text.trimmed();
    bool negative = false;
    if (text.startsWith('+') || text.startsWith('-')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Allowing INT_MAX + 1 lets "-2147483648" through, while "2147483648" then fails the check
        // below; stopping here also keeps long digit strings from overflowing the int64.
        if (magnitude > std::int64_t(INT_MAX) + 1)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT_MAX)
        return std::nullopt;
    return int(value);
}

}  // namespace pravik
