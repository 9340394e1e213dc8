// Where the file dialogs start: beside a program in a folder of its own,
// elsewhere for an installed one (the folder last answered, kept in the
// settings file, else the user's documents folder).
#include "tests/ui/window_under_test.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace pravik;
using namespace pravik::testing;

namespace {

// HOME (and with it the documents folder) in a folder of the test's own
// while it lives.
class PrivateHome {
  public:
    PrivateHome() : m_old(qgetenv("HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qunsetenv("XDG_CONFIG_HOME");
        QDir(m_dir.path()).mkpath(QStringLiteral("Documents"));
    }
    ~PrivateHome()
    {
        qputenv("HOME", m_old);
        if (m_oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    QString documents() const { return m_dir.filePath(QStringLiteral("Documents")); }

  private:
    QTemporaryDir m_dir;
    QByteArray m_old;
    QByteArray m_oldConfig;
};

QString LastFolderSettings(const QString& folder)
{
    return Settings({{"numerRS", 3}}) + QStringLiteral("\n[Files]\nlastFolder=%1\n").arg(folder);
}

TEST(FileDialogFolder, InstalledProgramStartsInTheLastFolderElseInTheDocuments)
{
    const PrivateHome home;
    QTemporaryDir own;
    QTemporaryDir last;
    QTemporaryDir readOnly;
    QFile::setPermissions(readOnly.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root writes to any folder: an unwritable one can only be played by
    // another user.
    const bool rootUser = ::geteuid() == 0;

    struct Case {
        const char* name;
        QString programFolder;
        QString remembered;  // empty: no settings file
        QString expected;
    };
    const Case cases[] = {
        {"own writable folder, whatever is remembered", own.path(), last.path(), own.path()},
        {"installed, a folder remembered", QStringLiteral("/usr/bin"), last.path(), last.path()},
        {"installed, nothing remembered", QStringLiteral("/usr/bin"), {}, home.documents()},
        {"installed, remembered folder gone", QStringLiteral("/usr/bin"),
         own.path() + QStringLiteral("/gone"), home.documents()},
        {"program folder gone", own.path() + QStringLiteral("/gone"), last.path(), last.path()},
        {"unwritable folder", readOnly.path(), last.path(), rootUser ? readOnly.path() : last.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString settings = LastFolderSettings(c.remembered);
        WindowUnderTest w({}, c.remembered.isEmpty() ? nullptr : &settings);
        w.panel().setProgramFolder(c.programFolder);
        w.click("odczytPliku");
        w.click("zapisPliku");
        ASSERT_EQ(w.prompter().openRequests.size(), 1u);
        ASSERT_EQ(w.prompter().saveRequests.size(), 1u);
        EXPECT_EQ(w.prompter().openRequests[0].folder, c.expected);
        EXPECT_EQ(w.prompter().saveRequests[0].folder, c.expected);
    }
}

// The folder of the file last opened or saved is the next dialog's start and
// is kept at exit in a section of its own, the program's section untouched.
// A folder whose name would not survive a line of the file is not kept.
TEST(FileDialogFolder, TheFolderAnsweredIsRememberedBesideTheProgramsSettings)
{
    const PrivateHome home;
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("a.dlc"));
    const QString awkward = dir.filePath(QStringLiteral("two\nlines"));
    ASSERT_TRUE(QDir().mkpath(awkward));
    {
        WindowUnderTest w;
        w.panel().setProgramFolder(QStringLiteral("/usr/bin"));
        w.prompter().saveName = saved;
        w.click("zapisPliku");
        ASSERT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
        EXPECT_EQ(w.panel().dialogFolder(), dir.path());
        w.click("odczytPliku");
        EXPECT_EQ(w.prompter().openRequests.at(0).folder, dir.path());
        w.close();
        const QString text = w.settingsText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("[Ustawienia]\n"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("\n[Files]\nlastFolder=%1\n").arg(dir.path())))
            << text.toStdString();
        EXPECT_EQ(text.count(QLatin1Char('=')), 6) << text.toStdString();

        // The next start begins where this one ended.
        const QString kept = text;
        WindowUnderTest next({}, &kept);
        next.panel().setProgramFolder(QStringLiteral("/usr/bin"));
        EXPECT_EQ(next.panel().dialogFolder(), dir.path());

        // A folder with a line break in its name stays out of the file, which
        // keeps the last good one.
        next.prompter().openName = awkward + QStringLiteral("/b.dlc");
        next.click("odczytPliku");
        EXPECT_EQ(next.panel().dialogFolder(), awkward);
        next.close();
        EXPECT_TRUE(
            next.settingsText().endsWith(QStringLiteral("\n[Files]\nlastFolder=%1\n").arg(dir.path())))
            << next.settingsText().toStdString();
    }
}

}  // namespace
