/*
 * Keeps one QTranslator with Qt's own texts for a language code installed in the application,
 * replacing it on each select and removing it on destruction.
 */
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace pravik {

QtTranslations::~QtTranslations()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}

QString QtTranslations::folder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool QtTranslations::select(const QString& code)
{
    if (m_installed) {
        QCoreApplication::removeTranslator(&m_translator);
        m_installed = false;
    }
    // Qt's texts are English to begin with; a code is only ever two letters.
    if (code == QLatin1String("en") || code.size() != 2 || !code.at(0).isLower() || !code.at(1).isLower())
        return false;
    // Loads qtbase_<code> (qtbase_pl.qm for "pl") from folder(); without it Qt stays English.
    if (!m_translator.load(QStringLiteral("qtbase_") + code, folder()))
        return false;
    m_installed = QCoreApplication::installTranslator(&m_translator);
    return m_installed;
}

}  // namespace pravik
