/*
 * Keeps the interface language. Construction finds the program file and its folder and reads the
 * catalogue container once. SelectLanguage and selectLanguageCode only record a code and mark a
 * catalogue as pending; the next Translate opens it under the lock, trying the container first and
 * then the file beside the program. Translate turns an identifier into a catalogue key and
 * converts what it finds, or else the key itself, back into shown text. install hands Translate to
 * the process-wide lookup, and the destructor takes it back.
 */
#include "localisation/localisation.h"

#include "localisation/container_marker.h"
#include "localisation/languages.h"
#include "localisation/translate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pravik {

namespace {

// The running program's own file. Through /proc/self/exe the reads reach the
// very file this process was started from, even when a build has put a new
// one in its place since; its folder is where the file was started from.
struct RunningProgram {
    QString file;
    QString folder;
};

RunningProgram FindRunningProgram()
{
    const QString self = QStringLiteral("/proc/self/exe");
    // Where /proc/self/exe does not exist, both the file and the folder come from
    // QCoreApplication.
    if (QFileInfo::exists(self)) {
        // Without a QCoreApplication the folder comes from the link's target.
        const QString folder = QCoreApplication::instance()
                                   ? QCoreApplication::applicationDirPath()
                                   : QFileInfo(QFileInfo(self).symLinkTarget()).absolutePath();
        return {self, folder};
    }
    return {QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()};
}

}  // namespace

QByteArray CatalogueKey(const QString& id)
{
    QByteArray key = id.toUtf8();
    // Example: "One\r\nTwo" becomes the key "One\nTwo", the form the catalogues hold.
    key.removeIf([](char c) { return c == '\r'; });
    return key;
}

QString ShownText(QByteArrayView text)
{
    QByteArray shown;
    // An upper bound: at most one carriage return is added for each line feed.
    shown.reserve(text.size() + text.count('\n'));
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A line feed that already follows a carriage return is copied as it stands, so
        // "a\nb\r\nc" becomes "a\r\nb\r\nc", and text that already uses "\r\n" comes through
        // unchanged.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            shown.append('\r');
        shown.append(text[i]);
    }
    return QString::fromUtf8(shown);
}

Localisation::Localisation(Report report) : m_report(std::move(report))
{
    const RunningProgram program = FindRunningProgram();
    m_programFolder = program.folder;
    m_container = CatalogueContainer::read(program.file, EmbeddedDirectoryOffset());
}

Localisation::Localisation(Report report, const QString& programFile, std::uint64_t directoryOffset)
    : m_report(std::move(report)), m_programFolder(QFileInfo(programFile).absolutePath()),
      m_container(CatalogueContainer::read(programFile, directoryOffset))
{
}

Localisation::~Localisation()
{
    // Only an installed object clears the lookup; SetTranslator({}) puts back the identity for the
    // whole process.
    if (m_installed)
        SetTranslator({});
}

void Localisation::install()
{
    // The lambda holds this, which is why the destructor has to remove it.
    SetTranslator([this](const QString& id) { return Translate(id); });
    m_installed = true;
}

void Localisation::SelectLanguage(int index)
{
    if (index < 0 || index >= int(Languages.size()))
        return;
    const std::string_view code = Languages[std::size_t(index)].code;
    selectLanguageCode(QString::fromLatin1(code.data(), qsizetype(code.size())));
}

void Localisation::selectLanguageCode(const QString& code)
{
    const std::lock_guard lock(m_lock);
    m_code = code;
    // The old catalogue is dropped at once, so it stops being used as soon as the language
    // switches; the new one opens lazily.
    m_catalogue.reset();
    m_openPending = true;
}

QString Localisation::Translate(const QString& id)
{
    const std::lock_guard lock(m_lock);
    // Once translation is off, the identifier comes back untouched, without the line-break
    // conversion below.
    if (m_off)
        return id;
    if (m_openPending)
        openCatalogue();
    const QByteArray key = CatalogueKey(id);
    const std::optional<QByteArrayView> text = m_catalogue ? m_catalogue->lookup(key) : std::nullopt;
    // On a miss the key is shown instead, which puts back the carriage returns that CatalogueKey
    // removed.
    return ShownText(text ? *text : QByteArrayView(key));
}

void Localisation::report(const QString& caption, const QString& text) const
{
    if (m_report)
        m_report(caption, text);
}

void Localisation::openCatalogue()
{
    // Cleared before anything can fail. A report's Translate calls, made under the recursive lock,
    // then find nothing pending and do not start this again; with m_catalogue reset, they return
    // the identifiers.
    m_openPending = false;
    m_catalogue.reset();

    // The language's own catalogue, else that of its first two letters.
    QString relative = CatalogueRelativePath(m_code);
    const auto isFile = [this](const QString& rel) {
        return QFileInfo(m_programFolder + u'/' + rel).isFile();
    };
    // Example: for "de_AT", with neither a container entry nor a file, the search moves on to
    // "locale/de/LC_MESSAGES/default.mo"; whether that one exists is settled by the branches
    // below.
    if (!m_container.find(relative) && !isFile(relative))
        relative = CatalogueRelativePath(m_code.left(2));
    // This names the file on disk even when the bytes come from the container; it is used only in
    // reports.
    const QString path = QDir::toNativeSeparators(m_programFolder + u'/' + relative);

    QByteArray bytes;
    if (const ContainerEntry* entry = m_container.find(relative)) {
        // An entry that can no longer be read gives empty bytes, which parse rejects; that is then
        // reported like a damaged file.
        bytes = m_container.data(*entry).value_or(QByteArray());
    } else if (isFile(relative)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    } else {
        return;  // no catalogue: the texts stay English, and nothing is said
    }

    MoCatalogue catalogue = MoCatalogue::parse(std::move(bytes));
    if (catalogue.status() != MoCatalogue::Status::Ok) {
        report(QStringLiteral("Pravik"),
               QStringLiteral("This file is not a valid GNU gettext mo file: ") + path);
        return;
    }
    if (!catalogue.declaresUtf8()) {
        // m_off is never cleared, so a later language switch does not turn translation back on.
        m_off = true;
        report(QStringLiteral("Localization problem"),
               QStringLiteral("The translation for the language code ") + m_code + QStringLiteral(" (in ") +
                   path +
                   QStringLiteral(") does not have charset=utf-8 in its Content-Type. "
                                  "Translations are turned off."));
        return;
    }
    m_catalogue = std::move(catalogue);
}

}  // namespace pravik
