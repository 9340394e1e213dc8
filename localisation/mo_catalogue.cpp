/*
 * Parses an MO catalogue into a list of entries that hold the offset and length of an identifier
 * and of its translation inside the catalogue's own bytes, which the object keeps. parse checks
 * the header and all table bounds once, so keyOf and textOf can slice without further checks.
 * lookup binary-searches the entries in table order, and declaresUtf8 is built on it. The status
 * moves from NotMoFile to Damaged once the magic number is seen, and to Ok only after the whole
 * table has been walked.
 */
#include "localisation/mo_catalogue.h"

#include <algorithm>
#include <string_view>

namespace pravik {

namespace {

constexpr std::uint32_t MoMagic = 0x950412DE;
// The same magic number read in the other byte order; seeing it means the file's numbers are
// big-endian.
constexpr std::uint32_t MoMagicSwapped = 0xDE120495;
// Magic, revision, entry count, identifier table offset, translation table
// offset: the fields this reader needs from the file header.
constexpr std::uint64_t HeaderSize = 20;
constexpr std::uint64_t TableEntrySize = 8;  // length, offset

// Precondition: at + 4 <= bytes.size(). Every caller has checked that range through Fits or the
// header size.
std::uint32_t ReadU32(const QByteArray& bytes, std::uint64_t at, bool bigEndian)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    if (bigEndian)
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

std::string_view View(QByteArrayView v)
{
    return {v.data(), std::size_t(v.size())};
}

// Checks the offset first, so size - offset cannot wrap. With size 100, offset 90 and length 20,
// the test 20 <= 10 fails; offset 120 fails before the subtraction.
bool Fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    return offset <= size && length <= size - offset;
}

// Case-insensitive for ASCII letters, the only letters of the header keys.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part)
{
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char a, char b) { return Lower(a) == Lower(b); }) != text.end();
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    // With equal lengths, a match anywhere is a match of the whole.
    return a.size() == b.size() && ContainsIgnoringCase(a, b);
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

MoCatalogue MoCatalogue::parse(QByteArray bytes)
{
    MoCatalogue c;
    c.m_bytes = std::move(bytes);
    const std::uint64_t size = std::uint64_t(c.m_bytes.size());
    if (size < 4)
        return c;
    const std::uint32_t magic = ReadU32(c.m_bytes, 0, false);
    if (magic != MoMagic && magic != MoMagicSwapped)
        return c;
    const bool bigEndian = magic == MoMagicSwapped;

    // From here every early return reports Damaged rather than NotMoFile.
    c.m_status = Status::Damaged;
    if (size < HeaderSize)
        return c;
    // The count and offsets are 32-bit, so count * 8 cannot overflow the 64-bit product in the
    // check below.
    const std::uint64_t count = ReadU32(c.m_bytes, 8, bigEndian);
    const std::uint64_t keyTable = ReadU32(c.m_bytes, 12, bigEndian);
    const std::uint64_t textTable = ReadU32(c.m_bytes, 16, bigEndian);
    // Passing this bounds the count by size / 8, so the reserve below never asks for more entries
    // than the bytes could hold, and every table read in the loop lies inside the catalogue.
    if (!Fits(keyTable, count * TableEntrySize, size) || !Fits(textTable, count * TableEntrySize, size))
        return c;

    c.m_entries.reserve(std::size_t(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        // Each table slot holds the length first and then the offset, so each offset is read 4
        // bytes after its length.
        const Entry e{ReadU32(c.m_bytes, keyTable + i * TableEntrySize + 4, bigEndian),
                      ReadU32(c.m_bytes, keyTable + i * TableEntrySize, bigEndian),
                      ReadU32(c.m_bytes, textTable + i * TableEntrySize + 4, bigEndian),
                      ReadU32(c.m_bytes, textTable + i * TableEntrySize, bigEndian)};
        // An entry whose identifier or translation leaves the catalogue is
        // left out; the rest of the table stays usable.
        if (Fits(e.keyOffset, e.keyLength, size) && Fits(e.textOffset, e.textLength, size))
            c.m_entries.push_back(e);
    }
    c.m_status = Status::Ok;
    return c;
}

QByteArrayView MoCatalogue::keyOf(const Entry& e) const
{
    return QByteArrayView(m_bytes).sliced(e.keyOffset, e.keyLength);
}

QByteArrayView MoCatalogue::textOf(const Entry& e) const
{
    return QByteArrayView(m_bytes).sliced(e.textOffset, e.textLength);
}

std::optional<QByteArrayView> MoCatalogue::lookup(QByteArrayView key) const
{
    // std::string_view compares bytes as unsigned characters, and a string
    // sorts before every longer string it begins, as in the file's table. The
    // search is written out so that a table out of order in a damaged file
    // only makes it miss.
    const std::string_view wanted = View(key);
    std::size_t low = 0;
    std::size_t high = m_entries.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        // A negative order means the middle key sorts before the wanted one, so the search moves
        // right.
        const int order = View(keyOf(m_entries[middle])).compare(wanted);
        if (order == 0)
            return textOf(m_entries[middle]);
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return std::nullopt;
}

bool MoCatalogue::declaresUtf8() const
{
    // The header is the translation of the empty identifier, which sorts first in a well-formed
    // table.
    const std::optional<QByteArrayView> header = lookup(QByteArrayView(""));
    if (!header)
        return false;
    std::string_view rest = View(*header);
    while (!rest.empty()) {
        // find gives npos on the last line; min turns that into the end of the text, and
        // remove_prefix below stays within it.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const std::size_t colon = line.find(':');
        // Only the first Content-Type line decides; any later one is never looked at.
        if (colon != std::string_view::npos &&
            EqualIgnoringCase(TrimBlanks(line.substr(0, colon)), "content-type"))
            return ContainsIgnoringCase(line, "charset=utf-8");
    }
    return false;
}

std::vector<QByteArrayView> MoCatalogue::keys() const
{
    std::vector<QByteArrayView> result;
    result.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        result.push_back(keyOf(e));
    return result;
}

}  // namespace pravik
