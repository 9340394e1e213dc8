// Qt's own texts in the window's language: the buttons of the message boxes
// (Yes, No, OK, Cancel), the file dialog and the context menus of the
// fields. They come from Qt's translation files (qtbase_<code>.qm, Debian's
// qt6-translations-l10n); without the file for a language Qt's texts stay
// English.
#pragma once

#include <QString>
#include <QTranslator>

namespace pravik {

class QtTranslations {
  public:
    QtTranslations() = default;
    ~QtTranslations();

    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // Qt's texts in the language of that code ("pl", "de"); English ("en")
    // or a code without a translation file gives Qt's own English. Returns
    // whether a translation is in use.
    bool select(const QString& code);

    // Where Qt's translation files are looked for.
    static QString folder();

  private:
    QTranslator m_translator;
    bool m_installed = false;
};

}  // namespace pravik
