// The program as the build delivers it, build/bin/Pravik: its container read
// back from its own file holds every language's catalogue, and a catalogue
// beside a copy of it on disk gives way to the one it carries.
#include "localisation/container_marker.h"
#include "localisation/languages.h"
#include "localisation/localisation.h"
#include "tests/localisation/l10n_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pravik::test {
namespace {

// Where the program's marker says its directory starts; 0 when it has none.
std::uint64_t DirectoryOffset(const QString& program)
{
    const QByteArray bytes = ReadAll(program);
    const qsizetype marker = bytes.indexOf(ContainerMarkerTag());
    EXPECT_GE(marker, 0) << "no marker in " << program.toStdString();
    if (marker < 0 || marker + 44 > bytes.size())
        return 0;
    std::uint64_t offset = 0;
    for (int i = 7; i >= 0; --i)
        offset = offset << 8 | std::uint8_t(bytes[marker + 36 + i]);
    return offset;
}

// "Cancel" in each language of Languages: the catalogue it came from.
const char* const CancelIn[] = {"Zakończ", "Cancel", "Annuler", "Cancelar", "Abbrechen"};

// The program under test: the build's, or another copy of it named by
// PRAVIK_PROGRAM_UNDER_TEST (the install tree's test checks the installed,
// stripped program this way).
QString ProgramUnderTest()
{
    const QString other = qEnvironmentVariable("PRAVIK_PROGRAM_UNDER_TEST");
    return other.isEmpty() ? QStringLiteral(PRAVIK_PROGRAM) : other;
}

TEST(BuiltProgram, CarriesTheCatalogueOfEveryLanguage)
{
    const QString program = ProgramUnderTest();
    const std::uint64_t directory = DirectoryOffset(program);
    ASSERT_NE(directory, 0u) << "the program was linked without its catalogues";
    Boxes boxes;
    Localisation l10n(boxes.report(), program, directory);
    EXPECT_TRUE(l10n.container().directory().complete);
    EXPECT_EQ(l10n.container().directory().entries.size(), Languages.size());
    for (std::size_t i = 0; i < Languages.size(); ++i) {
        const QString code = Q(Languages[i].code);
        const ContainerEntry* entry = l10n.container().find(CatalogueRelativePath(code));
        ASSERT_NE(entry, nullptr) << Languages[i].code;
        EXPECT_EQ(l10n.container().data(*entry), ReadAll(BuiltCatalogue(Languages[i].code)));
        l10n.SelectLanguage(int(i));
        EXPECT_EQ(l10n.Translate(QStringLiteral("Cancel")), QString::fromUtf8(CancelIn[i]));
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(BuiltProgram, ACatalogueOnDiskBesideItIsNotUsedWhileItCarriesOne)
{
    ProgramFolder folder;
    QFile::remove(folder.program());
    ASSERT_TRUE(QFile::copy(QStringLiteral(PRAVIK_PROGRAM), folder.program()));
    for (const char* code : {"fr", "pl"})
        folder.put(QString::fromLatin1(code), Msgfmt(PoHeader() + PoEntry("Cancel", "FROM DISK")));
    Boxes boxes;
    Localisation l10n(boxes.report(), folder.program(), DirectoryOffset(folder.program()));
    for (int language : {0, 2}) {
        l10n.SelectLanguage(language);
        EXPECT_EQ(l10n.Translate(QStringLiteral("Cancel")), QString::fromUtf8(CancelIn[language]));
    }
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace pravik::test
