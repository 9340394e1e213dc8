// The MO reader against catalogues made by msgfmt, whole and damaged.
#include "localisation/mo_catalogue.h"

#include "tests/localisation/l10n_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace pravik::test {
namespace {

// Keys chosen so that the order matters: prefixes of one another (the
// shorter sorts first), and bytes above 0x7F (which sort after every ASCII
// byte only when compared unsigned).
const std::map<QByteArray, QByteArray> Entries{
    {"Channel", "Kana\xc5\x82"},
    {"Channel no:", "Nr kana\xc5\x82u:"},
    {"Channel number:", "Liczba kana\xc5\x82\xc3\xb3w:"},
    {"Line one\nline two", "Linia jeden\nlinia dwa"},
    {"Zebra", "Zebra-pl"},
    {"\xc3\x89"
     "clair",
     "Ekler"},
    {"\xc3\x9cnit", "Jednostka"},
};

// Writes each line feed as the PO escape. The Entries contain no quotes or backslashes, so no
// other escape is needed.
QByteArray PoEscaped(QByteArray s)
{
    return s.replace("\n", "\\n");
}

// A catalogue of all Entries under the standard header. extra passes options such as --endianness
// through to msgfmt.
QByteArray SampleCatalogue(const QStringList& extra = {})
{
    QByteArray po = PoHeader();
    for (const auto& [id, text] : Entries)
        po += PoEntry(PoEscaped(id), PoEscaped(text));
    return Msgfmt(po, extra);
}

// Every key either missing or found with its own translation, never another.
void ExpectNoWrongTranslation(const MoCatalogue& c)
{
    // Used on catalogues that are damaged on purpose: a lookup may fail, but it must never return
    // another key's text.
    for (const auto& [id, text] : Entries) {
        const auto found = c.lookup(id);
        if (found) {
            EXPECT_EQ(found->toByteArray(), text) << id.toStdString();
        }
    }
}

TEST(MoCatalogue, ReadsMsgfmtCataloguesInBothByteOrders)
{
    for (const char* order : {"little", "big"}) {
        SCOPED_TRACE(order);
        // Both byte orders come from the same entries, so the same lookups must succeed in each.
        const MoCatalogue c = MoCatalogue::parse(SampleCatalogue({QStringLiteral("--endianness=") + order}));
        ASSERT_EQ(c.status(), MoCatalogue::Status::Ok);
        for (const auto& [id, text] : Entries) {
            const auto found = c.lookup(id);
            ASSERT_TRUE(found) << id.toStdString();
            EXPECT_EQ(found->toByteArray(), text);
        }
        // Each is a prefix or an extension of a real key, or a key absent from the table. A
        // comparison that stopped at the shorter length would wrongly match them.
        for (const QByteArray missing :
             {"Channel n", "Channel no", "Channel number:x", "Zebr", "Zebras", "a"})
            EXPECT_FALSE(c.lookup(missing)) << missing.toStdString();
        // The header is stored under the empty key, which is why keys() counts one more than
        // Entries.
        EXPECT_TRUE(c.lookup(""));  // the header
        EXPECT_TRUE(c.declaresUtf8());
        EXPECT_EQ(c.keys().size(), Entries.size() + 1);
    }
}

TEST(MoCatalogue, OnlyAContentTypeLineDeclaringUtf8Counts)
{
    const struct {
        const char* name;
        QByteArray header;  // empty: a catalogue without a header entry
        bool utf8;
    } cases[] = {
        {"as written by the project", PoHeader(), true},
        {"key and charset in other cases", PoHeader("content-type: text/plain; CHARSET=Utf-8"), true},
        {"another charset", PoHeader("Content-Type: text/plain; charset=ISO-8859-2"), false},
        {"charset=UTF-8 only on another line",
         PoHeader("Content-Type: text/plain; charset=ASCII\\n\"\n\"X-Note: charset=UTF-8"), false},
        {"no Content-Type line", PoHeader("X-Generator: hand"), false},
        {"no header entry", QByteArray(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty header gives a catalogue that holds only the "Close" entry.
        const MoCatalogue mo = MoCatalogue::parse(Msgfmt(c.header + PoEntry("Close", "Zamknij")));
        ASSERT_EQ(mo.status(), MoCatalogue::Status::Ok);
        EXPECT_EQ(mo.declaresUtf8(), c.utf8);
    }
}

TEST(MoCatalogue, RefusesWhatIsNotAnMoFile)
{
    QByteArray flipped = SampleCatalogue();
    // Flipping the lowest bit of the first byte spoils the magic number, while every later byte
    // stays that of a valid catalogue.
    flipped[0] = char(flipped[0] ^ 1);
    for (const QByteArray& bytes : {QByteArray(), QByteArray("abc"), QByteArray("\xde\x12\x04", 3),
                                    QByteArray("msgid \"\"\nmsgstr \"\"\n"), flipped}) {
        // Each of these inputs, the three-byte one and PO source text included, must give
        // NotMoFile, no entries and no UTF-8 declaration.
        const MoCatalogue c = MoCatalogue::parse(bytes);
        EXPECT_EQ(c.status(), MoCatalogue::Status::NotMoFile) << bytes.toHex().toStdString();
        EXPECT_FALSE(c.lookup("Channel"));
        EXPECT_FALSE(c.declaresUtf8());
    }
}

// Reads the bytes at at..at+3 as a little-endian 32-bit word. Each byte is cast to uint8_t first
// so that values above 0x7F do not sign-extend.
std::uint32_t GetU32(const QByteArray& b, int at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// Writes value little-endian over the four bytes starting at at.
void PutU32(QByteArray& b, std::uint32_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[int(at) + i] = char(value >> (8 * i));
}

TEST(MoCatalogue, ATruncatedCatalogueIsRefusedOrKeepsOnlyWholeEntries)
{
    const QByteArray whole = SampleCatalogue();
    // In the MO header, offset 8 holds the entry count, and offsets 12 and 16 hold where the
    // identifier table and the translation table start.
    const std::uint32_t count = GetU32(whole, 8);
    // Each table entry is 8 bytes, a length and an offset. With 7 entries plus the header, each
    // table spans 64 bytes, and tablesEnd is where the later table ends.
    const std::uint32_t tablesEnd = std::max(GetU32(whole, 12), GetU32(whole, 16)) + count * 8;
    for (int length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const MoCatalogue c = MoCatalogue::parse(whole.left(length));
        // Below 4 bytes no magic number can be read. With the tables incomplete the catalogue is
        // Damaged. Once both tables are whole it is Ok, even if string data is cut, and the
        // entries that lost their data must then simply go missing.
        if (length < 4)
            EXPECT_EQ(c.status(), MoCatalogue::Status::NotMoFile);
        else if (std::uint32_t(length) < tablesEnd)
            EXPECT_EQ(c.status(), MoCatalogue::Status::Damaged);
        else
            EXPECT_EQ(c.status(), MoCatalogue::Status::Ok);
        ExpectNoWrongTranslation(c);
    }
}

TEST(MoCatalogue, OffsetsAndLengthsOutsideTheCatalogueAreNeverFollowed)
{
    const QByteArray whole = SampleCatalogue();
    const std::uint32_t keyTable = GetU32(whole, 12);
    const std::uint32_t textTable = GetU32(whole, 16);
    const auto size = std::uint32_t(whole.size());
    // Entry 5 of the sorted table is "Zebra" (entry 0 is the header).
    const std::uint32_t zebra = 5;
    // Confirms the assumption about position 5 by reading that key table entry's offset and the
    // five bytes found there.
    ASSERT_EQ(whole.mid(int(GetU32(whole, int(keyTable + zebra * 8 + 4))), 5), QByteArray("Zebra"));

    using Patch = std::function<void(QByteArray&)>;
    // Each case patches one field of a copy. A bad count or table position makes the whole
    // catalogue Damaged. A bad length or offset of one entry leaves it Ok, with only "Zebra"
    // missing.
    const struct {
        const char* name;
        Patch patch;
        MoCatalogue::Status status;
        bool zebraFound;
    } cases[] = {
        {"entry count beyond the file", [](QByteArray& b) { PutU32(b, 8, 0xFFFFFFFF); },
         MoCatalogue::Status::Damaged, false},
        {"identifier table at the end", [&](QByteArray& b) { PutU32(b, 12, size); },
         MoCatalogue::Status::Damaged, false},
        {"translation table far beyond", [](QByteArray& b) { PutU32(b, 16, 0xFFFFFFF0); },
         MoCatalogue::Status::Damaged, false},
        {"identifier longer than the file",
         [&](QByteArray& b) { PutU32(b, keyTable + zebra * 8, 0xFFFFFFFF); }, MoCatalogue::Status::Ok, false},
        {"translation starting past the end",
         [&](QByteArray& b) { PutU32(b, textTable + zebra * 8 + 4, size + 1); }, MoCatalogue::Status::Ok,
         false},
        {"translation wrapping around 32 bits",
         [&](QByteArray& b) {
             // A length of 0x20 at offset 0xFFFFFFF0 adds up to 0x1_0000_0010, which truncates to
             // 0x10 in 32 bits and would look like it lies inside the file.
             PutU32(b, textTable + zebra * 8, 0x20);
             PutU32(b, textTable + zebra * 8 + 4, 0xFFFFFFF0);
         },
         MoCatalogue::Status::Ok, false},
        {"translation ending one byte past the end",
         [&](QByteArray& b) {
             // A length of 2 starting at size - 1 reaches size + 1, one byte past the end.
             PutU32(b, textTable + zebra * 8, 2);
             PutU32(b, textTable + zebra * 8 + 4, size - 1);
         },
         MoCatalogue::Status::Ok, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = whole;
        c.patch(bytes);
        const MoCatalogue mo = MoCatalogue::parse(bytes);
        EXPECT_EQ(mo.status(), c.status);
        EXPECT_EQ(bool(mo.lookup("Zebra")), c.zebraFound);
        ExpectNoWrongTranslation(mo);
        // "Channel" must still be found, which shows the damage stays confined to the patched
        // entry.
        if (mo.status() == MoCatalogue::Status::Ok) {
            EXPECT_EQ(mo.lookup("Channel")->toByteArray(), Entries.at("Channel"));
        }
    }

    // Overlapping texts and a table out of order are read as they are:
    // whatever bytes they name, always inside the catalogue.
    QByteArray overlapping = whole;
    // Length size at offset 0 names the whole file, overlapping every other string, and the reader
    // returns those bytes as they are.
    PutU32(overlapping, textTable + zebra * 8, size);
    PutU32(overlapping, textTable + zebra * 8 + 4, 0);
    EXPECT_EQ(MoCatalogue::parse(overlapping).lookup("Zebra")->toByteArray(), overlapping);

    QByteArray unordered = whole;
    // Swaps identifier table entries 1 and 6, which breaks the sorted order. Which keys are then
    // found is not checked; every lookup only has to stay inside the catalogue.
    for (int i = 0; i < 8; ++i)
        std::swap(unordered[int(keyTable + 1 * 8) + i], unordered[int(keyTable + 6 * 8) + i]);
    const MoCatalogue shuffled = MoCatalogue::parse(unordered);
    EXPECT_EQ(shuffled.status(), MoCatalogue::Status::Ok);
    for (const auto& [id, text] : Entries)
        (void)shuffled.lookup(id);
}

}  // namespace
}  // namespace pravik::test
