// The delivered catalogues: which identifiers each language covers, that
// every text arrives through the program's own lookup from the catalogues it
// carries, and that translations keep what the program relies on.
#include "localisation/languages.h"
#include "localisation/localisation.h"
#include "localisation/message_ids.h"
#include "tests/localisation/l10n_test_support.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <set>

namespace pravik::test {
namespace {

// Built once from MessageIds; being a std::set, it drops duplicates and keeps its identifiers
// sorted, which the set_difference below relies on.
const std::set<QString> AllIds = [] {
    std::set<QString> ids;
    for (std::string_view id : MessageIds)
        ids.insert(Q(id));
    return ids;
}();

// What one built catalogue must leave untranslated. With partial false, the missing identifiers
// must be exactly those in untranslated. With partial true, those must be missing, but others may
// be missing as well.
struct Coverage {
    std::string_view code;
    std::set<QString> untranslated;  // these stay English
    bool partial = false;            // and maybe others
};

// For "en", untranslated is AllIds, so its catalogue may hold no identifier at all besides the
// header. Every English text is then the identifier itself.
const Coverage Coverages[] = {
    {"pl", {QStringLiteral("Illegal Modbus function")}},
    {"de", {QStringLiteral("Illegal Modbus function"), QStringLiteral("Device error: Modbus exception")}},
    {"en", AllIds},
    {"es", {QStringLiteral("Data Logger"), QStringLiteral("Indicator")}, true},
    {"fr", {QStringLiteral("Data Logger"), QStringLiteral("Indicator")}, true},
};

TEST(Catalogues, EachCoversTheMessageIdentifiersAndNothingElse)
{
    // Equal sizes show that MessageIds holds no duplicate, since AllIds, being a set, would have
    // dropped a repeat.
    ASSERT_EQ(AllIds.size(), MessageIds.size());
    ASSERT_TRUE(std::is_sorted(MessageIds.begin(), MessageIds.end()));  // byte order, as msgfmt writes them
    for (const Coverage& c : Coverages) {
        SCOPED_TRACE(c.code);
        // The catalogue is read through Python's gettext rather than through the program's own
        // reader, so this check does not depend on the code under test.
        const QJsonObject catalogue = PythonCatalogue(BuiltCatalogue(c.code));
        std::set<QString> translated;
        // The empty key is the header entry, so it is kept out of translated and checked on its
        // own further down.
        for (auto it = catalogue.begin(); it != catalogue.end(); ++it)
            if (!it.key().isEmpty())
                translated.insert(it.key());
        for (const QString& key : translated)
            EXPECT_TRUE(AllIds.count(key)) << "not a message identifier: " << key.toStdString();
        // missing is AllIds minus translated. For "pl" it must be exactly {"Illegal Modbus
        // function"}; for "es" it must at least contain "Data Logger" and "Indicator".
        std::set<QString> missing;
        std::set_difference(AllIds.begin(), AllIds.end(), translated.begin(), translated.end(),
                            std::inserter(missing, missing.end()));
        if (c.partial) {
            for (const QString& id : c.untranslated)
                EXPECT_TRUE(missing.count(id)) << id.toStdString();
        } else {
            EXPECT_EQ(missing, c.untranslated);
        }
        // The header is the translation of the empty identifier. Each required line is matched
        // together with its line feed, so a longer value that merely starts with the same text
        // does not count.
        const QString header = catalogue.value(QString()).toString();
        for (const char* line :
             {"Project-Id-Version: pravik\n", "MIME-Version: 1.0\n",
              "Content-Type: text/plain; charset=UTF-8\n", "Content-Transfer-Encoding: 8bit\n"})
            EXPECT_TRUE(header.contains(QLatin1String(line))) << line;
        // Printed for the log only; nothing is asserted here.
        std::cout << "[ coverage ] " << c.code << ": " << translated.size() << "/" << MessageIds.size()
                  << " translated\n";
    }
}

TEST(Catalogues, EveryIdentifierArrivesThroughTheCarriedCatalogues)
{
    Boxes boxes;
    // Constructed from a report alone, with no program path, unlike the tests that lay catalogues
    // out in a ProgramFolder.
    Localisation l10n(boxes.report());
    for (int language = 0; language < int(Languages.size()); ++language) {
        l10n.SelectLanguage(language);
        const QJsonObject expected = PythonCatalogue(BuiltCatalogue(Languages[std::size_t(language)].code));
        for (std::string_view id : MessageIds) {
            // An identifier the catalogue lacks is expected to come back as itself, which is the
            // default passed to toString. For "en" this holds for every identifier.
            const QString shown = expected.value(Q(id)).toString(Q(id));
            // The lookup gets the identifier in its "\r\n" form and must return the catalogue text
            // with each line feed widened to "\r\n".
            EXPECT_EQ(l10n.Translate(ProgramForm(id)), QString(shown).replace(u'\n', QStringLiteral("\r\n")))
                << Languages[std::size_t(language)].code << ": " << id;
        }
    }
    // No delivered catalogue may cause a reported problem, and translation must still be on after
    // all five languages.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(l10n.translationOff());
}

// Expected texts written out by hand for a few identifiers, so they do not come from the
// catalogues they check. Columns follow the language indexes 0 to 4.
TEST(Catalogues, TellingRows)
{
    const struct {
        const char* id;
        const char* text[5];  // pl, en, fr, es, de as in Languages; nullptr: stays English
    } rows[] = {
        {"Data Logger", {"Rejestrator", nullptr, nullptr, nullptr, "Datenlogger"}},
        {"Indicator", {"Wskaźnik", nullptr, nullptr, nullptr, "Prozessanzeige"}},
        {"inact.", {"nieakt.", nullptr, "inact.", "inact.", "inaktiv"}},
        {"DONE", {"WYKONANO", nullptr, "FAIT", "HECHO", "ABGESCHLOSSEN"}},
        {"ERROR", {"BŁĄD", nullptr, "ERREUR", "ERROR", "FEHLER"}},
        {"Cancel", {"Zakończ", nullptr, "Annuler", "Cancelar", "Abbrechen"}},
        {"Device error: Modbus exception",
         {"Błąd urządzenia: wyjątek Modbus", nullptr, "Erreur de l'appareil : exception Modbus",
          "Error del equipo: excepción Modbus", nullptr}},
    };
    Boxes boxes;
    Localisation l10n(boxes.report());
    for (const auto& row : rows) {
        for (int language = 0; language < 5; ++language) {
            l10n.SelectLanguage(language);
            // A nullptr cell means the identifier itself is shown, as in every English column.
            const char* text = row.text[language] ? row.text[language] : row.id;
            // The identifiers are ASCII, so fromLatin1 reads them correctly. The expected texts
            // hold Polish and German letters, hence fromUtf8.
            EXPECT_EQ(l10n.Translate(QString::fromLatin1(row.id)), QString::fromUtf8(text))
                << row.id << " in " << Languages[std::size_t(language)].code;
        }
    }
    // The device list lines its entries up by these lengths.
    l10n.SelectLanguage(0);
    // "Rejestrator" has 11 characters and "Wskaźnik" has 8. size() counts UTF-16 units, and ź is a
    // single unit.
    EXPECT_EQ(l10n.Translate(QStringLiteral("Data Logger")).size(), 11);
    EXPECT_EQ(l10n.Translate(QStringLiteral("Indicator")).size(), 8);
}

// What the program does with a translation: joins it to other texts (so the
// blanks at its ends matter), fills %s in order, and shows its lines.
TEST(Catalogues, TranslationsKeepTheShapeOfTheirIdentifiers)
{
    for (const Language& language : Languages) {
        const QJsonObject catalogue = PythonCatalogue(BuiltCatalogue(language.code));
        for (auto it = catalogue.begin(); it != catalogue.end(); ++it) {
            const QString& id = it.key();
            const QString text = it.value().toString();
            // The header entry has no identifier whose shape could be compared.
            if (id.isEmpty())
                continue;
            SCOPED_TRACE(std::string(language.code) + ": " + id.toStdString());
            EXPECT_FALSE(text.isEmpty());
            // Equal counts of line feeds and tabs keep the same number of shown lines and columns.
            EXPECT_EQ(text.count(u'\n'), id.count(u'\n'));
            EXPECT_EQ(text.count(u'\t'), id.count(u'\t'));
            // The %s count keeps the placeholders filled in order. The bare % count also catches
            // any other conversion or a stray percent sign added by a translator.
            EXPECT_EQ(text.count(QStringLiteral("%s")), id.count(QStringLiteral("%s")));
            EXPECT_EQ(text.count(u'%'), id.count(u'%'));
            // Only whether a blank is present at each end is compared, not how many blanks there
            // are.
            EXPECT_EQ(text.startsWith(u' '), id.startsWith(u' '));
            EXPECT_EQ(text.endsWith(u' '), id.endsWith(u' '));
            // Catalogues hold line feeds only; carriage returns are added at lookup, as the second
            // test above checks.
            EXPECT_FALSE(text.contains(u'\r'));
        }
    }
}

}  // namespace
}  // namespace pravik::test
