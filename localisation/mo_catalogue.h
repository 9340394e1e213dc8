// A GNU gettext MO catalogue held in memory: the table of message
// identifiers, sorted in byte order, and the table of their translations.
//
// The bytes come from outside (a file beside the program or a part of the
// program file), so every offset and length is checked against the size of
// the catalogue before anything is read: a catalogue whose tables do not fit
// is refused as damaged, an entry whose text lies outside the catalogue is
// left out, and nothing is ever read beyond the end.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <vector>

namespace pravik {

class MoCatalogue {
  public:
    enum class Status {
        Ok,
        NotMoFile,  // does not begin with the MO magic number in either byte order
        Damaged,    // the magic number is there, but the header or the tables do not fit
    };

    // Reads a catalogue from its bytes. A catalogue that is not Ok has no entries.
    static MoCatalogue parse(QByteArray bytes);

    Status status() const { return m_status; }

    // The translation of a key, found by binary search of the identifier table
    // with exact byte comparison; the hash table of the file is not used.
    std::optional<QByteArrayView> lookup(QByteArrayView key) const;

    // Whether the header entry (the translation of the empty identifier) has a
    // Content-Type line that declares charset=UTF-8. False without a header.
    bool declaresUtf8() const;

    // The identifiers of the usable entries, in the order of the table.
    std::vector<QByteArrayView> keys() const;

  private:
    struct Entry {
        std::uint32_t keyOffset;
        std::uint32_t keyLength;
        std::uint32_t textOffset;
        std::uint32_t textLength;
    };

    QByteArrayView keyOf(const Entry& e) const;
    QByteArrayView textOf(const Entry& e) const;

    QByteArray m_bytes;
    Status m_status = Status::NotMoFile;
    std::vector<Entry> m_entries;
};

}  // namespace pravik
