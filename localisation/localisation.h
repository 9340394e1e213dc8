// The interface language of the program: which language is current, its
// catalogue, and the lookup that translate.h's Translate calls.
//
// The program owns one Localisation for its whole run:
//
//   Localisation l10n([&](const QString& caption, const QString& text) { ...message box... });
//   l10n.install();            // Translate() now looks up in the catalogues
//   l10n.SelectLanguage(i);    // 0..4 as in Languages; then set the texts again
//
// Constructing it reads the catalogue container of the program file once.
// A language's catalogue is opened at the first lookup after the language
// was selected: from the container if the program carries it, else from
// "locale/<code>/LC_MESSAGES/default.mo" beside the program, else there is
// none and every text stays English. The two problems a catalogue can have
// are reported through the callback, with a caption and a text.
#pragma once

#include "localisation/catalogue_container.h"
#include "localisation/mo_catalogue.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace pravik {

// The catalogue key of a message identifier: UTF-8, every carriage return
// removed (catalogues break lines with line feeds only).
QByteArray CatalogueKey(const QString& id);
// A text from the catalogue as shown: a carriage return before every line
// feed that has none, converted from UTF-8.
QString ShownText(QByteArrayView text);

class Localisation {
  public:
    // Shows a problem with a catalogue to the user (a message box in the
    // window). It may call Translate; the problem is settled by then.
    using Report = std::function<void(const QString& caption, const QString& text)>;

    // Catalogues of the running program: its container, then its folder.
    explicit Localisation(Report report);
    // Catalogues of another program file and its folder, with the offset of
    // its container directory (0: none).
    Localisation(Report report, const QString& programFile, std::uint64_t directoryOffset);
    ~Localisation();

    Localisation(const Localisation&) = delete;
    Localisation& operator=(const Localisation&) = delete;

    // Makes pravik::Translate look up through this object until it is
    // destroyed or another lookup is installed.
    void install();

    // Makes the language of that index of Languages current; an index
    // outside the table changes nothing. The catalogue of the new language
    // is opened by the next Translate.
    void SelectLanguage(int index);
    // The same for any language code; a code with a region ("de_AT") falls
    // back to its first two letters when it has no catalogue of its own.
    void selectLanguageCode(const QString& code);

    // The text of a message identifier ("\r\n" line breaks) in the current
    // language, with "\r\n" line breaks; the identifier where the catalogue
    // has no translation or there is no catalogue. Safe on any thread: the
    // window's thread and a scan's or fleet run's threads all ask.
    QString Translate(const QString& id);

    QString languageCode() const { return m_code; }
    // True once a catalogue without UTF-8 turned translation off for the run.
    bool translationOff() const { return m_off; }
    const CatalogueContainer& container() const { return m_container; }

  private:
    void openCatalogue();
    void report(const QString& caption, const QString& text) const;

    Report m_report;
    QString m_programFolder;
    CatalogueContainer m_container;
    QString m_code;
    bool m_openPending = false;
    bool m_off = false;
    bool m_installed = false;
    std::optional<MoCatalogue> m_catalogue;
    // Keeps a language switch (and the catalogue opened by the next lookup)
    // apart from lookups on other threads; recursive because a catalogue's
    // problem is reported while it is held, and the report translates.
    mutable std::recursive_mutex m_lock;
};

}  // namespace pravik
