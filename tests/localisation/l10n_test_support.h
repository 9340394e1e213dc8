// What the localisation tests share: catalogues compiled by the real msgfmt,
// a program folder on disk, a recorder for the reported problems, and an
// independent reader of MO files (Python's gettext) to compare against.
#pragma once

#include "localisation/localisation.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

namespace pravik::test {

inline QString Q(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// An identifier as the program writes it, with "\r\n" line breaks.
inline QString ProgramForm(std::string_view catalogueKey)
{
    return Q(catalogueKey).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

inline void WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A PO header declaring the given Content-Type line (without its "\n").
inline QByteArray PoHeader(const QByteArray& contentType = "Content-Type: text/plain; charset=UTF-8")
{
    return "msgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: pravik\\n\"\n\"" + contentType + "\\n\"\n\n";
}

// One PO entry; texts are given as PO string contents (escapes written out).
inline QByteArray PoEntry(const QByteArray& id, const QByteArray& text)
{
    return "msgid \"" + id + "\"\nmsgstr \"" + text + "\"\n\n";
}

// The catalogue msgfmt makes of that PO text (extra arguments such as
// --endianness=big). Fails the test when msgfmt refuses it.
inline QByteArray Msgfmt(const QByteArray& po, const QStringList& extra = {})
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.po"));
    const QString out = dir.filePath(QStringLiteral("out.mo"));
    WriteAll(in, po);
    QProcess p;
    p.start(QStringLiteral(PRAVIK_MSGFMT), extra + QStringList{QStringLiteral("-o"), out, in});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return ReadAll(out);
}

// The catalogue of a language as the build compiled it.
inline QString BuiltCatalogue(std::string_view code)
{
    return QStringLiteral(PRAVIK_CATALOGUE_DIR "/") + Q(code) + QStringLiteral("/LC_MESSAGES/default.mo");
}

// Every entry of an MO file as Python's gettext reads it, the header under "".
inline QJsonObject PythonCatalogue(const QString& moFile)
{
    QProcess p;
    p.start(QStringLiteral(PRAVIK_PYTHON),
            {QStringLiteral("-c"),
             QStringLiteral("import gettext, json, sys\n"
                            "t = gettext.GNUTranslations(open(sys.argv[1], 'rb'))\n"
                            "json.dump(t._catalog, sys.stdout)\n"),
             moFile});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Records the problems a Localisation reports.
struct Boxes {
    std::vector<std::pair<QString, QString>> shown;  // caption, text

    Localisation::Report report()
    {
        return [this](const QString& caption, const QString& text) { shown.emplace_back(caption, text); };
    }
};

// A program folder on disk: a stand-in program file without a container,
// and the catalogues beside it.
class ProgramFolder {
  public:
    ProgramFolder() { WriteAll(program(), "not a real program"); }

    QString program() const { return m_dir.filePath(QStringLiteral("Pravik")); }
    QString path() const { return m_dir.path(); }

    // Where the catalogue of that code lies beside the program.
    QString cataloguePath(const QString& code) const
    {
        return m_dir.filePath(QStringLiteral("locale/") + code + QStringLiteral("/LC_MESSAGES/default.mo"));
    }

    void put(const QString& code, const QByteArray& mo) const { WriteAll(cataloguePath(code), mo); }

  private:
    QTemporaryDir m_dir;
};

}  // namespace pravik::test
