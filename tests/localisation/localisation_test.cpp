// The lookup behind Translate with catalogues on disk beside a program that
// carries none: language selection, line breaks, the fallback to a
// language's first two letters, and the problems a catalogue can have.
#include "localisation/localisation.h"

#include "localisation/languages.h"
#include "localisation/message_ids.h"
#include "localisation/translate.h"
#include "tests/localisation/l10n_test_support.h"

#include <gtest/gtest.h>

namespace pravik::test {
namespace {

// Compiles a two-entry catalogue with the real msgfmt: "Close" translated as given, and a two-line
// entry. contentType lets a test declare a charset other than UTF-8.
QByteArray Catalogue(const QByteArray& close,
                     const QByteArray& contentType = "Content-Type: text/plain; charset=UTF-8")
{
    // The "\\n" in these literals is the PO escape, so msgfmt stores a real line feed both in the
    // key and in the text.
    return Msgfmt(PoHeader(contentType) + PoEntry("Close", close) +
                  PoEntry("Line one\\nline two", "Linia jeden\\nlinia dwa"));
}

TEST(Localisation, WithoutCataloguesEveryTextIsItsIdentifier)
{
    // The folder holds no locale directory, so no catalogue exists for any language.
    ProgramFolder folder;
    Boxes boxes;
    Localisation l10n(boxes.report(), folder.program(), 0);
    // Even before any SelectLanguage call, the identifier comes back unchanged.
    EXPECT_EQ(l10n.Translate(QStringLiteral("Close")), QStringLiteral("Close"));  // before any selection
    for (int language = 0; language < int(Languages.size()); ++language) {
        l10n.SelectLanguage(language);
        // Identifiers in their "\r\n" form must also come back exactly as given, carriage returns
        // included.
        for (std::string_view id : MessageIds)
            ASSERT_EQ(l10n.Translate(ProgramForm(id)), ProgramForm(id)) << language << ' ' << id;
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(Localisation, MultiLineIdentifiersAreFoundAndShownWithCarriageReturns)
{
    ProgramFolder folder;
    folder.put(QStringLiteral("pl"), Catalogue("Zamknij"));
    Boxes boxes;
    Localisation l10n(boxes.report(), folder.program(), 0);
    l10n.SelectLanguage(0);
    // The "\r\n" form is reduced to the catalogue's line-feed key before the lookup, and the text
    // found is widened back to "\r\n".
    EXPECT_EQ(l10n.Translate(QStringLiteral("Line one\r\nline two")),
              QStringLiteral("Linia jeden\r\nlinia dwa"));
    // The catalogue's keys have line feeds only; a lone line feed is found too.
    EXPECT_EQ(l10n.Translate(QStringLiteral("Line one\nline two")),
              QStringLiteral("Linia jeden\r\nlinia dwa"));
    // A multi-line identifier the catalogue lacks comes back as given, with its carriage returns
    // kept.
    EXPECT_EQ(l10n.Translate(QStringLiteral("Not there\r\nat all")), QStringLiteral("Not there\r\nat all"));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(Localisation, LineBreaksOfKeysAndShownTexts)
{
    const struct {
        QByteArray text;
        QString shown;
    } shownCases[] = {
        {"a\nb", QStringLiteral("a\r\nb")},     {"a\r\nb", QStringLiteral("a\r\nb")},
        {"\n", QStringLiteral("\r\n")},         {"a\n\nb", QStringLiteral("a\r\n\r\nb")},
        {"\r\n\n", QStringLiteral("\r\n\r\n")}, {"\xc5\x81\n", QString::fromUtf8("\xc5\x81\r\n")},
    };
    // ShownText widens each bare line feed but leaves an existing "\r\n" alone: "\r\n\n" gives
    // "\r\n\r\n". The UTF-8 bytes C5 81 decode to Ł.
    for (const auto& c : shownCases)
        EXPECT_EQ(ShownText(c.text), c.shown) << c.text.toStdString();
    // CatalogueKey drops every carriage return, lone ones too, so "\ra\r\nb\r" becomes "a\nb". The
    // result is UTF-8 bytes, so "Ł\r\n" gives C5 81 0A.
    EXPECT_EQ(CatalogueKey(QStringLiteral("\ra\r\nb\r")), QByteArray("a\nb"));
    EXPECT_EQ(CatalogueKey(QString::fromUtf8("Ł\r\n")), QByteArray("\xc5\x81\n"));
}

TEST(Localisation, CatalogueOpensAtTheFirstLookupAfterASelection)
{
    ProgramFolder folder;
    folder.put(QStringLiteral("pl"), Catalogue("Zamknij"));
    folder.put(QStringLiteral("de"), Catalogue("Schließen"));
    Boxes boxes;
    Localisation l10n(boxes.report(), folder.program(), 0);
    l10n.SelectLanguage(0);
    EXPECT_EQ(l10n.Translate(QStringLiteral("Close")), QStringLiteral("Zamknij"));

    // Selecting German does not read the file. It is rewritten before the first Translate, and the
    // rewritten text "Beenden" is what comes back.
    l10n.SelectLanguage(4);
    // Changed on disk after the selection, before the first lookup.
    folder.put(QStringLiteral("de"), Catalogue("Beenden"));
    EXPECT_EQ(l10n.Translate(QStringLiteral("Close")), QStringLiteral("Beenden"));
    EXPECT_EQ(l10n.languageCode(), QStringLiteral("de"));

    // Outside 0..4 nothing changes: same language, the open catalogue kept.
    folder.put(QStringLiteral("de"), Catalogue("Zu"));
    // These indexes lie outside 0..4. The "Zu" catalogue now on disk is never read, which shows
    // the German catalogue opened earlier is neither closed nor reopened.
    for (int index : {-1, 5, 100}) {
        l10n.SelectLanguage(index);
        EXPECT_EQ(l10n.languageCode(), QStringLiteral("de"));
        EXPECT_EQ(l10n.Translate(QStringLiteral("Close")), QStringLiteral("Beenden"));
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(Localisation, ARegionalCodeFallsBackToItsFirstTwoLetters)
{
    ProgramFolder folder;
    folder.put(QStringLiteral("pt"), Catalogue("Fechar"));
    Boxes boxes;
    Localisation l10n(boxes.report(), folder.program(), 0);
    // There is no "pt_BR" catalogue here, so the lookup falls back to the one under "pt".
    l10n.selectLanguageCode(QStringLiteral("pt_BR"));
    EXPECT_EQ(l10n.Translate(QStringLiteral("Close")), QStringLiteral("Fechar"));

    // A catalogue of its own wins over the fallback.
    folder.put(QStringLiteral("pt_BR"), Catalogue("Fechar (BR)"));
    // Selecting the same code again opens a catalogue anew at the next lookup, and this time
    // pt_BR's own file is found.
    l10n.selectLanguageCode(QStringLiteral("pt_BR"));
    EXPECT_EQ(l10n.Translate(QStringLiteral("Close")), QStringLiteral("Fechar (BR)"));

    // Neither "xx_YY" nor "xx" has a catalogue. The identifier comes back and no problem is
    // reported.
    l10n.selectLanguageCode(QStringLiteral("xx_YY"));
    EXPECT_EQ(l10n.Translate(QStringLiteral("Close")), QStringLiteral("Close"));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(Localisation, ACatalogueWithoutUtf8TurnsTranslationOffForTheRun)
{
    ProgramFolder folder;
    // Compiled with charset ISO-8859-2. The charset is checked only when the catalogue is opened
    // at the first lookup.
    folder.put(QStringLiteral("pl"), Catalogue("Zamknij", "Content-Type: text/plain; charset=ISO-8859-2"));
    folder.put(QStringLiteral("de"), Catalogue("Schließen"));
    Boxes boxes;
    Localisation l10n(boxes.report(), folder.program(), 0);
    l10n.SelectLanguage(0);
    EXPECT_TRUE(boxes.shown.empty());  // nothing happens before the first lookup
    EXPECT_EQ(l10n.Translate(QStringLiteral("Close")), QStringLiteral("Close"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, QStringLiteral("Localization problem"));
    // The report names the language code and the catalogue's full path beside the program.
    EXPECT_EQ(boxes.shown[0].second, QStringLiteral("The translation for the language code pl (in ") +
                                         folder.cataloguePath(QStringLiteral("pl")) +
                                         QStringLiteral(") does not have charset=utf-8 in its Content-Type. "
                                                        "Translations are turned off."));
    EXPECT_TRUE(l10n.translationOff());

    // Off for the rest of the run, whatever language comes next; identifiers
    // come back exactly as given.
    l10n.SelectLanguage(4);
    EXPECT_EQ(l10n.Translate(QStringLiteral("Close")), QStringLiteral("Close"));
    // Unlike when translation is on, the lone line feed is not widened to "\r\n"; the text returns
    // exactly as given.
    EXPECT_EQ(l10n.Translate(QStringLiteral("Line one\nline two")), QStringLiteral("Line one\nline two"));
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST(Localisation, AFileThatIsNotAnMoCatalogueIsReportedAndTranslatesNothing)
{
    // The first 24 bytes of a real catalogue: its start is genuine, but its tables are cut off.
    // The same report is expected for it as for a text file or an empty file.
    const QByteArray truncated = Catalogue("Zamknij").left(24);
    for (const QByteArray& bytes : {QByteArray("# just a text file\n"), QByteArray(), truncated}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        ProgramFolder folder;
        folder.put(QStringLiteral("pl"), bytes);
        folder.put(QStringLiteral("de"), Catalogue("Schließen"));
        Boxes boxes;
        Localisation l10n(boxes.report(), folder.program(), 0);
        l10n.SelectLanguage(0);
        EXPECT_EQ(l10n.Translate(QStringLiteral("Close")), QStringLiteral("Close"));
        // The second lookup adds no report. The refused catalogue is not opened again until the
        // next selection.
        EXPECT_EQ(l10n.Translate(QStringLiteral("Close")), QStringLiteral("Close"));
        ASSERT_EQ(boxes.shown.size(), 1u);  // once per opening
        EXPECT_EQ(boxes.shown[0].second, QStringLiteral("This file is not a valid GNU gettext mo file: ") +
                                             folder.cataloguePath(QStringLiteral("pl")));
        // Only that catalogue is refused; translation stays on.
        EXPECT_FALSE(l10n.translationOff());
        // A good catalogue for another language still translates after the refusal.
        l10n.SelectLanguage(4);
        EXPECT_EQ(l10n.Translate(QStringLiteral("Close")), QString::fromUtf8("Schließen"));
    }
}

TEST(Localisation, InstalledItAnswersTranslateUntilItIsGone)
{
    ProgramFolder folder;
    folder.put(QStringLiteral("pl"), Catalogue("Zamknij"));
    Boxes boxes;
    {
        Localisation l10n(boxes.report(), folder.program(), 0);
        // install makes this instance the one that answers the free Translate function for as long
        // as it lives.
        l10n.install();
        l10n.SelectLanguage(0);
        EXPECT_EQ(Translate(QStringLiteral("Close")), QStringLiteral("Zamknij"));
    }
    // Once the instance is destroyed, Translate returns the identifier unchanged.
    EXPECT_EQ(Translate(QStringLiteral("Close")), QStringLiteral("Close"));
}

}  // namespace
}  // namespace pravik::test
