// The flash-disk buttons: the window asks for the flash disk, waits for a
// file system to be mounted and runs the transfer on it. A real tmpfs
// mounted during the wait stands in for the flash disk where the test may
// mount one; otherwise the drive watcher reads a mount table the test writes
// and tells it to look again, as the kernel's signal does.
//
// The wait's half-second pauses are the test's hook: they are recorded
// instead of slept, and the flash disk is plugged in from there.
#include "tests/support/mount_fixture.h"
#include "tests/ui/window_under_test.h"

#include "ui/progress_dialog.h"
#include "ui/update_commands.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace pravik;
using namespace pravik::testing;

namespace {

const QString Instruction = QStringLiteral(
    "1. Connect FlashDisk to the computer.\r\n   If FlashDisk is yet connected, remove it and connect it "
    "again.\r\n2. Press \"OK\" button.");
const QStringList Commands{"ustawienia", "OdczytYXP", "ZapisYXP",  "odczytPliku",
                           "zapisPliku", "Importuj",  "Eksportuj", "Zamknij"};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A window with a logger kind selected; its flash-disk wait sleeps through
// the test's hook, which sees what the window showed meanwhile.
class FlashDiskCommands : public ::testing::Test {
  public:
    void open(const QStringList& arguments = {})
    {
        const QString settings = Settings({{"domyslnyTyp", 6}});
        window = std::make_unique<WindowUnderTest>(arguments, &settings);
        window->panel().updateCommands().flashDisk().setSleep([this](int ms) {
            sleeps << ms;
            QStringList enabled;
            for (const QString& name : Commands)
                if (window->find<QWidget>(name.toLatin1().constData())->isEnabled())
                    enabled << name;
            enabledDuringWait << enabled.join(QLatin1Char(','));
            const auto* dialog = window->panel().findChild<TDialog*>();
            labels << (dialog->isVisible() ? dialog->findChild<QLabel*>(QStringLiteral("akcja"))->text()
                                           : QStringLiteral("(hidden)"));
            if (sleeps.size() == 1 && plugIn)
                plugIn();
        });
    }
    TShellNotify& watcher() { return window->panel().updateCommands().shellNotify1(); }
    // Every command enabled again, the dialog gone, the watcher off.
    void expectBackToIdle()
    {
        for (const QString& name : Commands)
            EXPECT_TRUE(window->find<QWidget>(name.toLatin1().constData())->isEnabled())
                << name.toStdString();
        EXPECT_FALSE(window->panel().findChild<TDialog*>()->isVisible());
        EXPECT_FALSE(watcher().active());
    }

    std::unique_ptr<WindowUnderTest> window;
    // Plugs the flash disk in during the first pause of the wait.
    std::function<void()> plugIn;
    QList<int> sleeps;
    QStringList enabledDuringWait;
    QStringList labels;
};

// A mount table of the test's own: the system's mounts, and the flash disk
// once it is plugged in.
class ScriptedMounts {
  public:
    explicit ScriptedMounts(TShellNotify& watcher) : m_watcher(watcher)
    {
        m_table = m_dir.filePath(QStringLiteral("mountinfo"));
        m_drive = m_dir.filePath(QStringLiteral("drive"));
        QDir().mkpath(m_drive);
        WriteAll(m_table, "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n");
        watcher.setMountTable(m_table);
    }
    QString drive() const { return m_drive + QLatin1Char('/'); }
    void plugIn()
    {
        QFile file(m_table);
        if (file.open(QIODevice::Append))
            file.write("90 22 0:50 / " + QFile::encodeName(m_drive) + " rw,nosuid - vfat /dev/sdb1 rw\n");
        file.close();
        m_watcher.rescan();
    }

  private:
    TShellNotify& m_watcher;
    QTemporaryDir m_dir;
    QString m_table;
    QString m_drive;
};

TEST_F(FlashDiskCommands, ExportAndImportThroughAFlashDiskMountedDuringTheWait)
{
    MountPoint flashDisk;
    if (!flashDisk.available())
        GTEST_SKIP() << "no real flash disk: " << flashDisk.whyNot().toStdString();
    open();
    const QString file = flashDisk.folder() + QStringLiteral("CFG_Q06.dlc");
    QSpinBox* brightness = window->find<QSpinBox>("Jasnosc");
    brightness->setValue(35);

    plugIn = [&] { flashDisk.mount(); };
    window->click("Eksportuj");
    EXPECT_EQ(window->prompter().texts(), QStringList{Instruction});
    EXPECT_EQ(window->panel().statusPanel(1), QStringLiteral("Saving configuration to file"));
    EXPECT_EQ(window->panel().statusPanel(3), QStringLiteral("DONE"));
    // Found at the first look after the mount: the watcher reacts to the
    // kernel's signal, not to a timer of its own.
    EXPECT_EQ(sleeps, (QList<int>{500, 500}));
    const QByteArray saved = ReadAll(file);
    EXPECT_FALSE(saved.isEmpty());
    flashDisk.unmount();
    expectBackToIdle();

    // The device wrote nothing new; the same file comes back in.
    brightness->setValue(70);
    sleeps.clear();
    plugIn = [&] {
        flashDisk.mount();
        WriteAll(file, saved);
    };
    window->click("Importuj");
    EXPECT_EQ(window->panel().statusPanel(1), QStringLiteral("Reading configuration from file"));
    EXPECT_EQ(window->panel().statusPanel(3), QStringLiteral("DONE"));
    EXPECT_EQ(brightness->value(), 35);
    EXPECT_EQ(sleeps, (QList<int>{500, 500}));
    expectBackToIdle();
}

// The commands stay off while the window waits, and come back whatever the
// wait found.
TEST_F(FlashDiskCommands, CommandsAreOffDuringTheWaitAndBackAfterIt)
{
    struct Case {
        const char* name;
        const char* button;
        bool plug;
        QStringList boxes;  // after the instruction
        int rounds;         // pauses of the wait
    };
    const Case cases[] = {
        {"export", "Eksportuj", true, {}, 1},
        {"import without the kind's file",
         "Importuj",
         true,
         {QStringLiteral("Configuration for import settings not found")},
         1},
        {"no flash disk", "Eksportuj", false, {QStringLiteral("FlashDisk not found")}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        ScriptedMounts mounts(watcher());
        plugIn = c.plug ? std::function<void()>([&] { mounts.plugIn(); }) : nullptr;
        sleeps.clear();
        enabledDuringWait.clear();
        labels.clear();

        window->click(c.button);
        EXPECT_EQ(window->prompter().texts(), QStringList{Instruction} + c.boxes);
        // The wait's rounds, then the pause after "FlashDisk found".
        EXPECT_EQ(sleeps, QList<int>(c.rounds + (c.plug ? 1 : 0), 500));
        EXPECT_EQ(enabledDuringWait, QStringList(sleeps.size(), QString()));
        EXPECT_EQ(labels.first(), QStringLiteral("Waiting for FlashDisk connection..."));
        if (c.plug) {
            EXPECT_EQ(labels.last(), QStringLiteral("FlashDisk found"));
        }
        const bool exported = QFile::exists(mounts.drive() + QStringLiteral("CFG_Q06.dlc"));
        EXPECT_EQ(exported, c.plug && QLatin1String(c.button) == QLatin1String("Eksportuj"));
        expectBackToIdle();
    }
}

// The newest controller firmware of the program folder goes onto the flash
// disk under the name the device looks for; a device whose controller is
// not known takes the second generation's file.
TEST_F(FlashDiskCommands, UsbDriverButtonCopiesTheControllerFirmware)
{
    open({QStringLiteral("aktualizuj7")});
    QTemporaryDir program;
    ASSERT_TRUE(WriteAll(program.filePath(QStringLiteral("ftrfb_main_2_1_0A.ftd")), "second generation"));
    ASSERT_TRUE(WriteAll(program.filePath(QStringLiteral("ftrfb_main_1_3_05.ftd")), "first generation"));
    window->panel().updateCommands().scanDriverFiles(program.path());
    ScriptedMounts mounts(watcher());
    plugIn = [&] { mounts.plugIn(); };

    ASSERT_FALSE(window->find<QWidget>("UsbUpdateBox")->isHidden());
    window->click("LoadUsbDrv");
    EXPECT_EQ(window->prompter().texts(), QStringList{Instruction});
    EXPECT_EQ(window->panel().statusPanel(1), QStringLiteral("Copying USB driver to FlashDisk"));
    EXPECT_EQ(window->panel().statusPanel(3), QStringLiteral("DONE"));
    EXPECT_EQ(ReadAll(mounts.drive() + QStringLiteral("FTRFBV2.FTD")), QByteArray("second generation"));
    EXPECT_FALSE(QFile::exists(mounts.drive() + QStringLiteral("ftrfb.ftd")));
    expectBackToIdle();
}

}  // namespace
