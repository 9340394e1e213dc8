// The catalogues carried inside the program file: the MO files appended
// behind the executable image, then a directory of entries, each
//   8 bytes  offset of the next entry, which is also where this entry's name ends
//   8 bytes  offset of the file's data
//   8 bytes  size of the file's data
//   the name, 8-bit characters filled with blanks up to the next entry,
// and an end mark of 8 zero bytes where the next entry would begin. Numbers
// are unsigned little-endian, offsets count from the start of the program
// file. The directory is found through the marker (container_marker.h).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pravik {

struct ContainerEntry {
    QString name;  // trimmed of blanks and control characters
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

struct ContainerDirectory {
    // The entries read before the end mark or before the first damage.
    std::vector<ContainerEntry> entries;
    // True when the end mark was reached; false when the directory was
    // abandoned at damage (an offset outside the file, a name that does not
    // end after its entry's numbers).
    bool complete = false;
};

// Reads the directory from `tail`, the bytes of the program file from the
// first entry (at `start`) to the end of the file; every offset is checked
// against the file's size, start + tail.size().
ContainerDirectory ParseContainerDirectory(QByteArrayView tail, std::uint64_t start);

// "locale/<code>/LC_MESSAGES/default.mo": where the catalogue of a language
// lies relative to the program's folder, and its name in the container.
QString CatalogueRelativePath(const QString& code);

class CatalogueContainer {
  public:
    // No container: every catalogue is looked for on disk.
    CatalogueContainer() = default;

    // Reads the directory of a program file once; offset 0 means that
    // nothing is embedded. Any error keeps the entries read so far and
    // reports nothing.
    static CatalogueContainer read(const QString& programFile, std::uint64_t firstEntry);

    // The entry of that relative path: compared without regard to case, '\'
    // and '/' both separating folders.
    const ContainerEntry* find(const QString& relativePath) const;

    // The bytes of an entry, read from the program file; nothing when the
    // file can no longer be read there.
    std::optional<QByteArray> data(const ContainerEntry& entry) const;

    const ContainerDirectory& directory() const { return m_directory; }

  private:
    QString m_programFile;
    ContainerDirectory m_directory;
};

}  // namespace pravik
