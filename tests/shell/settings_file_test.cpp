// The settings file on disk: defaults, the rules for each key, hand-edited
// files, writing at exit and the writes that must fail without losing
// anything.
#include "settings/settings_file.h"

#include "tests/shell/probe_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pravik;

namespace {

// A temporary folder that the probe can also reach when it runs as nobody.
class Folder {
  public:
    Folder() { QFile::setPermissions(m_dir.path(), Open); }
    ~Folder() { QFile::setPermissions(m_dir.path(), Open); }

    static constexpr QFileDevice::Permissions Open{0x7755};

    QString path(const QString& name = QStringLiteral("Pravik.ini")) const { return m_dir.filePath(name); }
    QString root() const { return m_dir.path(); }
    void put(const QByteArray& text, const QString& name = QStringLiteral("Pravik.ini")) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QByteArray contents(const QString& name = QStringLiteral("Pravik.ini")) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    // A copy of the probe in a folder of its own here (the build folder may
    // be out of nobody's reach).
    QString probeCopy(const QString& folder = QStringLiteral("bin")) const
    {
        QString program = path(folder + QStringLiteral("/app_shell_probe"));
        if (!QFileInfo::exists(program)) {
            QDir().mkpath(path(folder));
            QFile::setPermissions(path(folder), Open);
            QFile::copy(probe::Program(), program);
        }
        return program;
    }

  private:
    QTemporaryDir m_dir;
};

class SettingsFileTest : public ::testing::Test {
  protected:
    QString path(const QString& name = QStringLiteral("Pravik.ini")) const { return m_folder.path(name); }
    void put(const QByteArray& text, const QString& name = QStringLiteral("Pravik.ini")) const
    {
        m_folder.put(text, name);
    }
    QByteArray contents(const QString& name = QStringLiteral("Pravik.ini")) const
    {
        return m_folder.contents(name);
    }

    Folder m_folder;
};

void ExpectDefaults(const SettingsFile& file)
{
    const StartSettings start = file.readStart();
    EXPECT_EQ(start.language, 0);
    EXPECT_EQ(start.kind, 0);
    const PortSettings ports = file.readPorts();
    EXPECT_EQ(ports.port, 1);
    EXPECT_EQ(ports.speedIndex, 3);
    EXPECT_EQ(ports.address, 0);
}

TEST_F(SettingsFileTest, MissingOrUnreadableFileGivesTheDefaults)
{
    ExpectDefaults(SettingsFile(path()));

    // Not a file: a folder, and a device that would never end.
    ASSERT_TRUE(QDir(m_folder.root()).mkdir(QStringLiteral("folder.ini")));
    ExpectDefaults(SettingsFile(path(QStringLiteral("folder.ini"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("zero.ini"))));
    ExpectDefaults(SettingsFile(path(QStringLiteral("zero.ini"))));

    // A section of another name does not count.
    put("[Other]\njezyk=2\ndomyslnyTyp=9\nnumerRS=4\npredkoscRS=5\nadresMB=6\n");
    ExpectDefaults(SettingsFile(path()));
}

// The same stored text for "jezyk" and "domyslnyTyp": only the low 8 bits
// count, then a language above 4 and a kind above 21 read as 0; text that is
// no integer, or too big for one, is the default.
TEST_F(SettingsFileTest, LanguageAndKindKeepTheirLowByteWhenInRange)
{
    const struct {
        const char* stored;
        int language;
        int kind;
    } cases[] = {
        {"0", 0, 0},          {"4", 4, 4},
        {"5", 0, 5},          {"21", 0, 21},
        {"22", 0, 0},         {"255", 0, 0},
        {"256", 0, 0},        {"257", 1, 1},
        {"261", 0, 5},        {"277", 0, 21},
        {"-255", 1, 1},       {"-1", 0, 0},
        {"2147483647", 0, 0}, {"-2147483648", 0, 0},
        {"2147483651", 0, 0}, {"99999999999999999999999", 0, 0},
        {" 3 ", 3, 3},        {"+2", 2, 2},
        {"3x", 0, 0},         {"0x3", 0, 0},
        {"3 ; three", 0, 0},  {"", 0, 0},
        {"-", 0, 0},          {"\xC2\xB3", 0, 0},
    };
    for (const auto& c : cases) {
        put(QByteArray("[Ustawienia]\njezyk=") + c.stored + "\ndomyslnyTyp=" + c.stored + "\n");
        const StartSettings start = SettingsFile(path()).readStart();
        EXPECT_EQ(start.language, c.language) << '"' << c.stored << '"';
        EXPECT_EQ(start.kind, c.kind) << '"' << c.stored << '"';
    }
}

// Port, speed and address come back as stored; the window decides what an
// absent port, a speed outside the list or an address outside 0..199 means.
TEST_F(SettingsFileTest, PortSettingsAreReadAsStored)
{
    put("[Ustawienia]\nnumerRS=-1\npredkoscRS=9\nadresMB=250\n");
    PortSettings ports = SettingsFile(path()).readPorts();
    EXPECT_EQ(ports.port, -1);
    EXPECT_EQ(ports.speedIndex, 9);
    EXPECT_EQ(ports.address, 250);

    put("[Ustawienia]\nnumerRS=99999999999\npredkoscRS=fast\nadresMB=-7\n");
    ports = SettingsFile(path()).readPorts();
    EXPECT_EQ(ports.port, 1);
    EXPECT_EQ(ports.speedIndex, 3);
    EXPECT_EQ(ports.address, -7);
}

// What a user or another editor may leave in the file.
TEST_F(SettingsFileTest, HandEditedFileIsRead)
{
    put("\xEF\xBB\xBF; edited by hand\r\n"
        "[General]\r\n"
        "jezyk=3\r\n"
        "\r\n"
        "  [ USTAWIENIA ]  \r\n"
        "garbage line without equals\r\n"
        "=7\r\n"
        "  NumerRS = 12  \r\n"
        "numerRS=13\r\n"
        "colour=blue\r\n"
        "\r\n"
        "[Other]\r\n"
        "predkoscRS=6\r\n"
        "[ustawienia]\r\n"
        "JEZYK=2\r\n"
        "domyslnyTyp=19\r\n"
        "adresMB=\t17");  // no line end at the end
    const SettingsFile file(path());
    const StartSettings start = file.readStart();
    EXPECT_EQ(start.language, 2);
    EXPECT_EQ(start.kind, 19);
    const PortSettings ports = file.readPorts();
    EXPECT_EQ(ports.port, 12);  // the first one counts
    EXPECT_EQ(ports.speedIndex, 3);
    EXPECT_EQ(ports.address, 17);
}

TEST_F(SettingsFileTest, FreshFileIsCreatedAtExitAndReadBack)
{
    // The user's configuration folder may not exist yet either.
    const SettingsFile file(path(QStringLiteral("config/Pravik/Pravik.ini")));
    QString error;
    ASSERT_TRUE(file.write({7, 5, 199, 4, 21, {}}, &error)) << error.toStdString();
    EXPECT_EQ(contents(QStringLiteral("config/Pravik/Pravik.ini")),
              "[Ustawienia]\nnumerRS=7\npredkoscRS=5\nadresMB=199\njezyk=4\ndomyslnyTyp=21\n");
    const StartSettings start = file.readStart();
    EXPECT_EQ(start.language, 4);
    EXPECT_EQ(start.kind, 21);
    const PortSettings ports = file.readPorts();
    EXPECT_EQ(ports.port, 7);
    EXPECT_EQ(ports.speedIndex, 5);
    EXPECT_EQ(ports.address, 199);
}

// Writing changes the values where they stand, adds missing keys to the end
// of the section, and keeps every other line and the line ends.
TEST_F(SettingsFileTest, WritingKeepsTheRestOfTheFile)
{
    put("; mine\r\n"
        "[Ustawienia]\r\n"
        "JEZYK = 1\r\n"
        "extra=keep me\r\n"
        "numerRS=3\r\n"
        "\r\n"
        "[Other]\r\n"
        "numerRS=4\r\n");
    ASSERT_TRUE(SettingsFile(path()).write({-1, 3, 0, 2, 5, {}}, nullptr));
    EXPECT_EQ(contents(), "; mine\r\n"
                          "[Ustawienia]\r\n"
                          "jezyk=2\r\n"
                          "extra=keep me\r\n"
                          "numerRS=-1\r\n"
                          "predkoscRS=3\r\n"
                          "adresMB=0\r\n"
                          "domyslnyTyp=5\r\n"
                          "\r\n"
                          "[Other]\r\n"
                          "numerRS=4\r\n");

    put("[Other]\nx=1");
    ASSERT_TRUE(SettingsFile(path()).write({1, 3, 0, 0, 0, {}}, nullptr));
    EXPECT_EQ(contents(),
              "[Other]\nx=1\n\n[Ustawienia]\nnumerRS=1\npredkoscRS=3\nadresMB=0\njezyk=0\ndomyslnyTyp=0\n");
}

// A settings file that is a link to one kept elsewhere stays a link.
TEST_F(SettingsFileTest, WritingThroughALinkKeepsTheLink)
{
    put("[Ustawienia]\njezyk=1\n", QStringLiteral("kept.ini"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("kept.ini")), path()));
    ASSERT_TRUE(SettingsFile(path()).write({2, 3, 0, 3, 0, {}}, nullptr));
    EXPECT_EQ(QFileInfo(path()).symLinkTarget(), path(QStringLiteral("kept.ini")));
    EXPECT_EQ(SettingsFile(path(QStringLiteral("kept.ini"))).readStart().language, 3);
}

// Each failure leaves the folder as it was, the old file included, and
// reports the path. The write runs in a process of its own, as nobody when
// the tests run as root, so that file permissions and a file size limit
// (standing in for a full disk) apply to it.
// A file an earlier version kept elsewhere is read while the new place has
// none; the first write takes it over, with everything else it held, and
// leaves the old one alone.
TEST_F(SettingsFileTest, OldFileIsReadUntilTheFirstWrite)
{
    put("[Ustawienia]\njezyk=3\nnumerRS=9\n[Other]\nkept=1\n", QStringLiteral("old.ini"));
    const SettingsFile file(path(QStringLiteral("new/Pravik.ini")), path(QStringLiteral("old.ini")));
    EXPECT_EQ(file.readStart().language, 3);
    EXPECT_EQ(file.readPorts().port, 9);

    QString error;
    ASSERT_TRUE(file.write({4, 3, 0, 2, 5, {}}, &error)) << error.toStdString();
    const QByteArray written = contents(QStringLiteral("new/Pravik.ini"));
    EXPECT_TRUE(written.contains("jezyk=2")) << written.toStdString();
    EXPECT_TRUE(written.contains("kept=1")) << written.toStdString();
    EXPECT_EQ(contents(QStringLiteral("old.ini")), "[Ustawienia]\njezyk=3\nnumerRS=9\n[Other]\nkept=1\n");
    EXPECT_EQ(file.readStart().language, 2);
    EXPECT_EQ(file.readPorts().port, 4);
}

TEST(SettingsFileWrite, FailedWriteReportsThePathAndLosesNothing)
{
    const QByteArray old = "[Ustawienia]\njezyk=2\n; keep this\n";
    const struct {
        const char* name;
        std::function<void(const Folder&)> setUp;
        probe::Child child;
    } cases[] = {
        {"read-only folder",
         [&](const Folder& f) {
             f.put(old);
             QFile::setPermissions(f.path(), QFileDevice::Permissions(0x6666));
             QFile::setPermissions(f.root(), QFileDevice::Permissions(0x5555));
         },
         {.asNobodyWhenRoot = true}},
        // Anyone may replace it, but nobody may read it: replacing it would
        // lose what it holds.
        {"unreadable file",
         [&](const Folder& f) {
             f.put(old);
             QFile::setPermissions(f.path(), QFileDevice::Permissions(0x2222));
             QFile::setPermissions(f.root(), QFileDevice::Permissions(0x7777));
         },
         {.asNobodyWhenRoot = true}},
        {"full disk", [&](const Folder& f) { f.put(old); }, {.maxFileSize = 16}},
        {"target is a folder",
         [](const Folder& f) { ASSERT_TRUE(QDir(f.root()).mkpath(QStringLiteral("Pravik.ini/inside"))); },
         {}},
        // As nobody, so that nothing could ever replace the device itself.
        {"target is a device",
         [](const Folder& f) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), f.path())); },
         {.asNobodyWhenRoot = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder scratch;  // holds the probe
        const Folder f;
        const QString program = scratch.probeCopy();
        c.setUp(f);
        const auto listing = [&] {
            return QDir(f.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                            QDir::NoDotAndDotDot);
        };
        const QStringList before = listing();

        const probe::Outcome outcome = probe::Run({QStringLiteral("write"), f.path()}, c.child, program);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.out, QStringLiteral("Unable to write to ") + f.path());

        QFile::setPermissions(f.root(), Folder::Open);
        EXPECT_EQ(listing(), before);
        const QFileInfo target(f.path());
        if (target.isFile() && !target.isSymLink()) {  // never change the permissions of a device
            QFile::setPermissions(f.path(), QFileDevice::Permissions(0x6600));
            EXPECT_EQ(f.contents(), old);
        }
    }
}

// Beside the program when it runs from its build folder and that is
// writable, else in the user's configuration folder: an installed program
// keeps its settings there even in a folder it could write.
TEST(SettingsFileDefaultPath, BesideTheProgramOnlyInItsBuildFolder)
{
    const Folder f;
    QDir().mkpath(f.path(QStringLiteral("build")));
    QFile cache(f.path(QStringLiteral("build/CMakeCache.txt")));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.close();
    const struct {
        const char* folder;
        QFileDevice::Permissions permissions;
        const char* configHome;  // XDG_CONFIG_HOME, "/..." inside the test folder, nullptr for none
        const char* expected;    // inside the test folder
    } cases[] = {
        {"build/bin", QFileDevice::Permissions(0x7777), "/config", "build/bin/Pravik.ini"},
        {"build/bin", QFileDevice::Permissions(0x5555), "/config", "config/Pravik/Pravik.ini"},
        {"portable", QFileDevice::Permissions(0x7777), "/config", "config/Pravik/Pravik.ini"},
        {"installed", QFileDevice::Permissions(0x5555), "/config", "config/Pravik/Pravik.ini"},
        {"installed", QFileDevice::Permissions(0x5555), nullptr, "home/.config/Pravik/Pravik.ini"},
        {"installed", QFileDevice::Permissions(0x5555), "relative/config", "home/.config/Pravik/Pravik.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const QString program = f.probeCopy(QLatin1String(c.folder));
        QFile::setPermissions(f.path(QLatin1String(c.folder)), c.permissions);

        probe::Child child{.asNobodyWhenRoot = true};
        child.environment.insert(QStringLiteral("HOME"), f.path(QStringLiteral("home")));
        child.environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        if (c.configHome) {
            const QString value = QLatin1String(c.configHome);
            child.environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                                     value.startsWith('/') ? f.path(value.mid(1)) : value);
        }
        const probe::Outcome outcome = probe::Run({QStringLiteral("path")}, child, program);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.out, f.path(QLatin1String(c.expected)));
        QFile::setPermissions(f.path(QLatin1String(c.folder)), Folder::Open);
    }
}

}  // namespace
