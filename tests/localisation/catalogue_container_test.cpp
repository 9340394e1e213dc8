// The catalogue container: read back from this very test program, which the
// build packs like the real one, and from damaged program files; and the
// packaging tool's refusals.
#include "localisation/catalogue_container.h"

#include "localisation/container_marker.h"
#include "localisation/localisation.h"
#include "tests/localisation/l10n_test_support.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>

namespace pravik::test {
namespace {

// Listed in the order the entries are expected in the directory, and the order in which the
// catalogues lie back to back.
const std::array<QString, 5> PackedCodes{QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("es"),
                                         QStringLiteral("fr"), QStringLiteral("pl")};

// 24 bytes for the next, data and size fields, then a name field of 232 bytes.
constexpr std::uint64_t EntrySize = 256;

QString ThisProgram()
{
    // /proc/self/exe is a Linux link to the running binary, which the build packs like the real
    // program.
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

// Writes v as eight bytes, low byte first.
void AppendU64(QByteArray& b, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.append(char(v >> (8 * i)));
}

// Reads eight bytes at at, low byte first, so at + 8 must not exceed b.size().
std::uint64_t GetU64(const QByteArray& b, qsizetype at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | std::uint8_t(b[at + i]);
    return v;
}

TEST(CatalogueContainer, TheBuiltProgramCarriesTheFiveCataloguesOnce)
{
    const QByteArray program = ReadAll(ThisProgram());
    const QByteArray tag = ContainerMarkerTag();
    // The tag is 36 bytes and is followed directly by the 8-byte directory offset that GetU64
    // reads at marker + 36.
    ASSERT_EQ(tag.size(), 36);
    const qsizetype marker = program.indexOf(tag);
    ASSERT_GE(marker, 0);
    // Searching again from marker + 1 finds any second copy. The packer refuses a program that
    // holds two.
    EXPECT_EQ(program.indexOf(tag, marker + 1), -1) << "the marker occurs more than once";

    const std::uint64_t directory = EmbeddedDirectoryOffset();
    EXPECT_EQ(GetU64(program, marker + 36), directory);  // the object in memory is the one patched
    ASSERT_NE(directory, 0u);
    // Five entries of 256 bytes and the end mark close the file: the step
    // appended exactly once.
    EXPECT_EQ(std::uint64_t(program.size()), directory + EntrySize * PackedCodes.size() + 8);

    Boxes boxes;
    Localisation l10n(boxes.report());
    const ContainerDirectory& read = l10n.container().directory();
    EXPECT_TRUE(read.complete);
    ASSERT_EQ(read.entries.size(), PackedCodes.size());
    // The catalogues end where the directory starts, so the first one begins at the directory
    // offset minus all their sizes. For example, sizes 100 and 200 with the directory at 1300 put
    // the first at 1000 and the second at 1100.
    std::uint64_t expectedOffset = directory;
    for (const QString& code : PackedCodes)
        expectedOffset -= std::uint64_t(ReadAll(BuiltCatalogue(code.toStdString())).size());
    for (std::size_t i = 0; i < PackedCodes.size(); ++i) {
        const ContainerEntry& e = read.entries[i];
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_EQ(e.name,
                  QStringLiteral("locale\\") + PackedCodes[i] + QStringLiteral("\\LC_MESSAGES\\default.mo"));
        const QByteArray built = ReadAll(BuiltCatalogue(PackedCodes[i].toStdString()));
        EXPECT_EQ(e.offset, expectedOffset);  // back to back, in this order
        EXPECT_EQ(l10n.container().data(e), built);
        expectedOffset += e.size;
        // The raw entry: next entry, data, size, name filled with blanks.
        const qsizetype at = qsizetype(directory) + qsizetype(i * EntrySize);
        // Entries are 256 bytes apart, so the next field of entry i points at slot i + 1, and for
        // the last entry that is the 8-byte end mark.
        EXPECT_EQ(GetU64(program, at), directory + (i + 1) * EntrySize);
        EXPECT_EQ(program.mid(at + 24, 232).trimmed(), e.name.toLatin1());
        // The name field is padded with spaces, not NULs.
        EXPECT_EQ(program.mid(at + 24 + e.name.size(), 232 - e.name.size()),
                  QByteArray(232 - e.name.size(), ' '));
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(CatalogueContainer, ADiskCatalogueIsNotUsedWhileTheProgramCarriesOne)
{
    // A copy of this program, with catalogues beside it on disk.
    ProgramFolder folder;
    // QFile::copy does not overwrite an existing file, so the file ProgramFolder made is removed
    // first.
    QFile::remove(folder.program());
    ASSERT_TRUE(QFile::copy(ThisProgram(), folder.program()));
    folder.put(QStringLiteral("fr"), Msgfmt(PoHeader() + PoEntry("Cancel", "DISQUE")));
    folder.put(QStringLiteral("pt"), Msgfmt(PoHeader() + PoEntry("Cancel", "Cancelar (pt)")));
    Boxes boxes;
    // The copy has the same bytes as this program, so this program's directory offset holds for
    // the copy too.
    Localisation l10n(boxes.report(), folder.program(), EmbeddedDirectoryOffset());
    // Language index 2 is French, the language whose disk catalogue says DISQUE.
    l10n.SelectLanguage(2);
    EXPECT_EQ(l10n.Translate(QStringLiteral("Cancel")), QStringLiteral("Annuler"));
    // A language the program does not carry still comes from disk.
    l10n.selectLanguageCode(QStringLiteral("pt"));
    EXPECT_EQ(l10n.Translate(QStringLiteral("Cancel")), QStringLiteral("Cancelar (pt)"));
    // A regional code falls back to the carried catalogue of its language.
    l10n.selectLanguageCode(QStringLiteral("de_AT"));
    EXPECT_EQ(l10n.Translate(QStringLiteral("Cancel")), QStringLiteral("Abbrechen"));
    EXPECT_TRUE(boxes.shown.empty());
}

// A program file of its own: some code, three catalogues, a directory.
struct FakeProgram {
    // 100 bytes of 'x' stand in for the code in front of the catalogues.
    QByteArray bytes = QByteArray(100, 'x');
    std::uint64_t directory = 0;
    std::vector<std::uint64_t> entryAt;

    // Unlike the real packer, each entry here is only 24 bytes plus its name, so a reader must
    // follow the next fields and cannot step by a fixed size.
    FakeProgram(const std::vector<std::pair<QByteArray, QByteArray>>& files)  // name, data
    {
        std::vector<std::uint64_t> dataAt;
        for (const auto& [name, data] : files) {
            dataAt.push_back(std::uint64_t(bytes.size()));
            bytes += data;
        }
        directory = std::uint64_t(bytes.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            entryAt.push_back(std::uint64_t(bytes.size()));
            const QByteArray& name = files[i].first;
            // The next field points just past this entry. For example, an entry at 300 with a name
            // of 40 bytes points to 364.
            AppendU64(bytes, std::uint64_t(bytes.size()) + 24 + std::uint64_t(name.size()));
            AppendU64(bytes, dataAt[i]);
            AppendU64(bytes, std::uint64_t(files[i].second.size()));
            bytes += name;
        }
        // After the last entry comes an 8-byte end mark of zero, and the last entry's next field
        // points at it.
        AppendU64(bytes, 0);
    }

    // Overwrites eight bytes at at, low byte first. at + 8 must lie within bytes.
    void put(std::uint64_t at, std::uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            bytes[qsizetype(at) + i] = char(value >> (8 * i));
    }
};

TEST(CatalogueContainer, ADamagedDirectoryKeepsTheEntriesReadBeforeTheDamage)
{
    // Names as another packer might write them: any case, either separator,
    // blanks and control characters around, names of any length.
    const std::vector<std::pair<QByteArray, QByteArray>> files{
        {" \tLOCALE\\DE\\lc_messages\\DEFAULT.MO \r\n\x7f", "german"},
        {"locale/es/LC_MESSAGES/default.mo", "spanish"},
        {QByteArray("locale\\fr\\LC_MESSAGES\\default.mo") + QByteArray(200, ' '), "french"},
    };
    using Damage = std::function<void(FakeProgram&)>;
    // kept is how many entries the reader keeps before the damage, and complete is false for every
    // damaged case.
    const struct {
        const char* name;
        Damage damage;
        std::size_t kept;
        bool complete;
    } cases[] = {
        {"whole", [](FakeProgram&) {}, 3, true},
        {"next entry beyond the file", [](FakeProgram& p) { p.put(p.entryAt[1], p.bytes.size() + 1); }, 1,
         false},
        {"next entry inside its own numbers", [](FakeProgram& p) { p.put(p.entryAt[1], p.entryAt[1] + 23); },
         1, false},
        {"next entry pointing back", [](FakeProgram& p) { p.put(p.entryAt[2], p.entryAt[0]); }, 2, false},
        {"data beyond the file", [](FakeProgram& p) { p.put(p.entryAt[2] + 8, p.bytes.size()); }, 2, false},
        {"size beyond the file", [](FakeProgram& p) { p.put(p.entryAt[1] + 16, p.bytes.size()); }, 1, false},
        {"offset and size wrapping around",
         [](FakeProgram& p) {
             // A data offset of 16 plus a size of 2^64 - 9 wraps around to 7, so a plain
             // comparison of offset + size against the file length would pass.
             p.put(p.entryAt[0] + 8, 16);
             p.put(p.entryAt[0] + 16, ~std::uint64_t(0) - 8);
         },
         0, false},
        {"end mark cut off", [](FakeProgram& p) { p.bytes.chop(1); }, 3, false},
        {"last entry cut off in its numbers",
         [](FakeProgram& p) { p.bytes.truncate(qsizetype(p.entryAt[2]) + 20); }, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProgram program(files);
        c.damage(program);
        ProgramFolder folder;
        WriteAll(folder.program(), program.bytes);
        const CatalogueContainer container = CatalogueContainer::read(folder.program(), program.directory);
        EXPECT_EQ(container.directory().complete, c.complete);
        ASSERT_EQ(container.directory().entries.size(), c.kept);
        const char* codes[] = {"de", "es", "fr"};
        for (std::size_t i = 0; i < c.kept; ++i) {
            // The first name is upper case with backslashes and the second uses slashes, so a
            // match here shows find ignores case and separator.
            const ContainerEntry* e = container.find(CatalogueRelativePath(QString::fromLatin1(codes[i])));
            ASSERT_TRUE(e) << codes[i];
            EXPECT_EQ(container.data(*e), files[i].second);
            // After trimming, the third name loses its 200 trailing blanks and, like the others,
            // becomes locale, code, LC_MESSAGES and default.mo with separators: 6 + 1 + 2 + 1 + 11
            // + 1 + 10 = 32.
            EXPECT_EQ(e->name.size(), 32);  // trimmed
        }
    }

    // An offset beyond the file, or none at all, reads no directory.
    FakeProgram program(files);
    ProgramFolder folder;
    WriteAll(folder.program(), program.bytes);
    // Offset 0 means no directory, the file size points just past the end, and ~0 is the largest
    // value.
    for (std::uint64_t offset : {std::uint64_t(0), std::uint64_t(program.bytes.size()), ~std::uint64_t(0)})
        EXPECT_TRUE(CatalogueContainer::read(folder.program(), offset).directory().entries.empty());
}

struct ToolRun {
    int exitCode;
    QString errors;
};

// Runs the packaging tool on program with the catalogues as arguments. The exit code is -1 when
// the tool does not end normally, and its standard error is returned with it.
ToolRun Pack(const QString& program, const QStringList& catalogues)
{
    QProcess p;
    p.start(QStringLiteral(PRAVIK_PACK_TOOL), QStringList{program} + catalogues);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

TEST(CatalogueContainer, ThePackagingStepFillsAProgramWithItsMarkerOnce)
{
    ProgramFolder folder;
    const QString de = BuiltCatalogue("de");
    const QString pl = BuiltCatalogue("pl");
    const QStringList catalogues{QStringLiteral("de=") + de, QStringLiteral("pl=") + pl};
    // The tag followed by a zero offset: a marker not yet filled in by the packer.
    const QByteArray marker = ContainerMarkerTag() + QByteArray(8, '\0');

    const struct {
        const char* name;
        QByteArray program;
    } refused[] = {
        {"no marker", QByteArray(1000, 'x')},
        {"marker twice", QByteArray(10, 'x') + marker + QByteArray(10, 'y') + marker},
        {"offset cut off", QByteArray(10, 'x') + ContainerMarkerTag() + QByteArray(7, '\0')},
        {"already packed", ReadAll(ThisProgram())},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        WriteAll(folder.program(), c.program);
        const ToolRun run = Pack(folder.program(), catalogues);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_FALSE(run.errors.isEmpty());
        EXPECT_EQ(ReadAll(folder.program()), c.program);  // untouched
    }

    const QByteArray code = QByteArray(300, 'c') + marker + QByteArray(50, 'd');
    WriteAll(folder.program(), code);
    ASSERT_TRUE(
        QFile::setPermissions(folder.program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const ToolRun run = Pack(folder.program(), catalogues);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QByteArray packed = ReadAll(folder.program());
    EXPECT_EQ(packed.left(300), code.left(300));
    EXPECT_TRUE(QFileInfo(folder.program()).isExecutable());
    // The tool writes the directory offset in place after the tag, which lies at 300.
    const std::uint64_t directory = GetU64(packed, 300 + 36);
    // The catalogues are appended after the original bytes, so the directory begins after the
    // original size plus both catalogue sizes.
    EXPECT_EQ(directory, std::uint64_t(code.size() + ReadAll(de).size() + ReadAll(pl).size()));
    const CatalogueContainer container = CatalogueContainer::read(folder.program(), directory);
    EXPECT_TRUE(container.directory().complete);
    ASSERT_EQ(container.directory().entries.size(), 2u);
    EXPECT_EQ(container.data(*container.find(CatalogueRelativePath(QStringLiteral("pl")))), ReadAll(pl));

    // Packing again is refused: the program carries catalogues now.
    EXPECT_NE(Pack(folder.program(), catalogues).exitCode, 0);
    // A refused run leaves the packed file byte for byte as it was.
    EXPECT_EQ(ReadAll(folder.program()), packed);
}

}  // namespace
}  // namespace pravik::test
