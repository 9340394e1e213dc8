/*
 * Reads a directory chained behind a program file's contents. Starting at a given file position,
 * each entry is three little-endian 64-bit numbers (the position of the next entry, the data
 * offset and the data size) followed by a name that runs up to the next entry. A next of zero ends
 * the chain. CatalogueContainer::read parses the file's tail, find looks an entry up by path, and
 * data reopens the file to fetch an entry's bytes. A chain that breaks a bounds rule stops there:
 * the entries before it are kept, but complete stays false.
 */
#include "localisation/catalogue_container.h"

#include <QFile>

#include <cstdint>

namespace pravik {

namespace {

constexpr std::uint64_t NumberSize = 8;
constexpr std::uint64_t EntryNumbersSize = 3 * NumberSize;

// The most significant byte sits at at + 7 and is shifted in first, so bytes 01 02 00 … give
// 0x0201. The caller must make sure that 8 bytes are present.
std::uint64_t ReadU64(QByteArrayView bytes, std::uint64_t at)
{
    std::uint64_t value = 0;
    for (int i = int(NumberSize) - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[qsizetype(at) + i]);
    return value;
}

bool IsTrimmed(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Strips spaces, control bytes and DEL. Bytes above 0x7F are kept and read as Latin-1.
    return u <= 0x20 || u == 0x7F;
}

QString TrimmedName(QByteArrayView raw)
{
    qsizetype begin = 0;
    qsizetype end = raw.size();
    while (begin < end && IsTrimmed(raw[begin]))
        ++begin;
    while (end > begin && IsTrimmed(raw[end - 1]))
        --end;
    return QString::fromLatin1(raw.sliced(begin, end - begin));
}

QString Normalised(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

}  // namespace

ContainerDirectory ParseContainerDirectory(QByteArrayView tail, std::uint64_t start)
{
    ContainerDirectory directory;
    // Refuses a start at which start + size would overflow.
    if (start > UINT64_MAX - std::uint64_t(tail.size()))
        return directory;
    const std::uint64_t fileSize = start + std::uint64_t(tail.size());
    std::uint64_t at = start;  // position in the file; at - start in tail
    for (;;) {
        if (fileSize - at < NumberSize)
            return directory;
        const std::uint64_t next = ReadU64(tail, at - start);
        // The terminating entry needs only its 8-byte next field; no offset or size follows it.
        if (next == 0) {
            directory.complete = true;
            return directory;
        }
        if (fileSize - at < EntryNumbersSize)
            return directory;
        const std::uint64_t offset = ReadU64(tail, at - start + NumberSize);
        const std::uint64_t size = ReadU64(tail, at - start + 2 * NumberSize);
        // The name ends where the next entry begins, so the next entry always
        // lies further on and the walk ends.
        if (next < at + EntryNumbersSize || next > fileSize)
            return directory;
        // Compares size with fileSize - offset so that offset + size never has to be computed and
        // cannot overflow.
        if (offset > fileSize || size > fileSize - offset)
            return directory;
        const std::uint64_t nameStart = at + EntryNumbersSize;
        // Example: an entry at 1000 with next 1040 has its 16-byte name at positions 1024 to 1039.
        directory.entries.push_back(
            {TrimmedName(tail.sliced(qsizetype(nameStart - start), qsizetype(next - nameStart))), offset,
             size});
        at = next;
    }
}

QString CatalogueRelativePath(const QString& code)
{
    return QStringLiteral("locale/") + code + QStringLiteral("/LC_MESSAGES/default.mo");
}

CatalogueContainer CatalogueContainer::read(const QString& programFile, std::uint64_t firstEntry)
{
    CatalogueContainer container;
    container.m_programFile = programFile;
    // A first entry of 0 means there is no directory: the container stays empty and not complete.
    if (firstEntry == 0)
        return container;
    QFile file(programFile);
    if (!file.open(QIODevice::ReadOnly))
        return container;
    const std::uint64_t fileSize = std::uint64_t(file.size());
    if (firstEntry >= fileSize || !file.seek(qint64(firstEntry)))
        return container;
    // A short read just gives a shorter tail; the parser takes the file's end from the tail's
    // length.
    const QByteArray tail = file.read(qint64(fileSize - firstEntry));
    container.m_directory = ParseContainerDirectory(tail, firstEntry);
    return container;
}

const ContainerEntry* CatalogueContainer::find(const QString& relativePath) const
{
    const QString wanted = Normalised(relativePath);
    // Backslashes count as slashes and case is ignored. Among duplicate names, the first entry
    // wins.
    for (const ContainerEntry& e : m_directory.entries)
        if (Normalised(e.name).compare(wanted, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

std::optional<QByteArray> CatalogueContainer::data(const ContainerEntry& entry) const
{
    QFile file(m_programFile);
    // The bounds are checked again against the file as it is now, because it may have changed
    // since read.
    if (!file.open(QIODevice::ReadOnly) || std::uint64_t(file.size()) < entry.offset ||
        std::uint64_t(file.size()) - entry.offset < entry.size || !file.seek(qint64(entry.offset)))
        return std::nullopt;
    QByteArray bytes = file.read(qint64(entry.size));
    if (std::uint64_t(bytes.size()) != entry.size)
        return std::nullopt;
    return bytes;
}

}  // namespace pravik
