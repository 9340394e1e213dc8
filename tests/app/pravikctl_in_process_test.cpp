// pravikctl's write and diff in the test's own process, against a device
// there (FakeDevice) behind the bench: the backup read before the write, the
// write over the device's own configuration, the verify after it, and the
// comparison of a file with the device.
#include "cli/device_actions.h"
#include "cli/diff_command.h"

#include "bench/bench.h"
#include "model/registers.h"
#include "tests/support/fake_device.h"
#include "tests/support/printers.h"
#include "tests/support/request_log.h"
#include "tests/support/scripted_operator.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pravik;
using namespace pravik::testing;

namespace {

const LinkTarget Target{1, 9600, 1};
const DeviceKind Kind = 19;

// A channel's name without the spaces that pad it.
std::string NameOf(const ChannelSettings& channel)
{
    return QString::fromStdString(channel.nameText()).trimmed().toStdString();
}

// The name of channel 1 in the configuration file at path, or "(none)" when
// it does not load.
std::string NameInFile(const QString& path)
{
    ScriptedOperator op;
    ConfigImage image;
    if (!cli::LoadConfiguration(image, path, Kind, op))
        return "(none)";
    return NameOf(image.slot(0));
}

// A device in the test's process behind a bench of pravikctl's, keeping its
// backups in a folder of the test's.
class InProcess : public ::testing::Test {
  protected:
    QTemporaryDir m_dir;
    ScriptedOperator m_op;
    FakeDevice m_device{m_op, FakeDevice::defaultProfile(Kind)};
    Bench m_bench{m_op, nullptr, {}, &m_device};
    QStringList m_warnings;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    void keepBackups(const QString& folder)
    {
        m_bench.keepBackups([this](const QString& detail) { m_warnings << detail; }, folder);
    }

    // The device's configuration with channel 1 named name, saved to a file
    // of that name, read through a bench of its own.
    QString fileNamingChannel1(const char* name)
    {
        ScriptedOperator op;
        Bench maker(op, nullptr, {}, &m_device);
        EXPECT_TRUE(maker.operations().readDeviceTask(Target).isDone()) << op.errors.join('\n').toStdString();
        maker.image().slot(0).setName(name);
        QString file = path(QString::fromLatin1(name) + QStringLiteral(".dlc"));
        EXPECT_TRUE(maker.files().SaveConfigurationFile(file)) << op.errors.join('\n').toStdString();
        static_cast<void>(m_device.requests());  // what the maker sent is not the test's
        return file;
    }

    // The name of channel 1 as the device holds it.
    std::string deviceName()
    {
        ScriptedOperator op;
        Bench reader(op, nullptr, {}, &m_device);
        EXPECT_TRUE(reader.operations().readDeviceTask(Target).isDone());
        static_cast<void>(m_device.requests());
        return NameOf(reader.image().slot(0));
    }

    cli::Tools tools()
    {
        cli::Tools t = cli::ToolsOf(m_bench);
        t.kindGiven = false;
        t.verify = true;
        return t;
    }
};

TEST_F(InProcess, WriteKeepsTheOldConfigurationFirstThenWritesAndVerifiesOrRefuses)
{
    struct Case {
        const char* scenario;
        bool backupFolderBlocked;    // a file where the backups folder should be
        bool deviceIgnoresChannel1;  // the device answers the channel block's write but keeps its old values
        bool written;
        const char* error;  // a part of the one error shown; empty: none
        const char* nameAfter;
    };
    const Case cases[] = {
        {"written and verified", false, false, true, "", "Boiler"},
        {"verify finds the old values", false, true, false,
         "pravikctl: verify: the device does not hold what was written", "Tank"},
        {"backup not kept", true, false, false,
         "pravikctl: the configuration backup could not be kept; nothing was changed", "Tank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        m_device.reset(FakeDevice::defaultProfile(Kind));
        m_device.faults.clear();
        m_op.errors.clear();
        m_warnings.clear();
        const QString start = fileNamingChannel1("Tank");
        {
            // The device holds "Tank" before every case.
            cli::Tools t = tools();
            t.verify = false;
            ASSERT_TRUE(cli::WriteFile(t, Target, start)) << m_op.errors.join('\n').toStdString();
            static_cast<void>(m_device.requests());
        }
        const QString file = fileNamingChannel1("Boiler");
        QString folder =
            path(QStringLiteral("backups-%1").arg(c.scenario).replace(QLatin1Char(' '), QLatin1Char('-')));
        if (c.backupFolderBlocked) {
            QFile blocker(folder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        keepBackups(folder);
        if (c.deviceIgnoresChannel1)
            m_device.faults.insert(QStringLiteral("1 16 %1").arg(Hex4(ChannelBlockStart(1))), LinkOk);
        m_op.errors.clear();

        cli::Tools t = tools();
        EXPECT_EQ(cli::WriteFile(t, Target, file), c.written);

        const QStringList requests = m_device.requests();
        if (*c.error == '\0') {
            EXPECT_TRUE(m_op.errors.isEmpty()) << m_op.errors.join('\n').toStdString();
        } else {
            ASSERT_EQ(m_op.errors.size(), 1) << m_op.errors.join('\n').toStdString();
            EXPECT_TRUE(m_op.errors[0].startsWith(QString::fromLatin1(c.error)))
                << m_op.errors[0].toStdString();
        }
        if (c.backupFolderBlocked) {
            // Nothing was sent to change the device, and the backup's fault
            // was heard.
            EXPECT_TRUE(WriteBlocks(requests).isEmpty()) << requests.join('\n').toStdString();
            EXPECT_FALSE(m_warnings.isEmpty());
            EXPECT_TRUE(t.keptBefore.isEmpty());
        } else {
            // The backup named is the configuration the write replaced.
            ASSERT_FALSE(t.keptBefore.isEmpty());
            EXPECT_TRUE(t.keptBefore.startsWith(folder)) << t.keptBefore.toStdString();
            EXPECT_EQ(NameInFile(t.keptBefore), "Tank");
        }
        if (c.deviceIgnoresChannel1) {
            // The finding names the register and the field that differ.
            EXPECT_TRUE(m_op.errors.value(0).contains(QStringLiteral(", Channel 1): written ")))
                << m_op.errors.value(0).toStdString();
            EXPECT_TRUE(m_op.errors.value(0).contains(QStringLiteral("--- written\n+++ read back\n")));
        }
        m_device.faults.clear();
        EXPECT_EQ(deviceName(), c.nameAfter);
    }
}

TEST_F(InProcess, DiffAgainstTheDeviceShowsOnlyWhatDiffers)
{
    const QString same = fileNamingChannel1("Tank");
    {
        cli::Tools t = tools();
        t.verify = false;
        ASSERT_TRUE(cli::WriteFile(t, Target, same)) << m_op.errors.join('\n').toStdString();
    }
    const QString other = fileNamingChannel1("Boiler");
    const auto readDevice = [this] { return m_bench.operations().readDeviceTask(Target).isDone(); };

    struct Case {
        QString file;
        int status;
        const char* shown;  // a part of standard output; empty: nothing at all
    };
    for (const Case& c : {Case{same, 0, ""}, Case{other, 1, "+++ device on COM1\n"}}) {
        SCOPED_TRACE(c.file.toStdString());
        ::testing::internal::CaptureStdout();
        const int status =
            cli::RunDiff({c.file}, Kind, false, readDevice, m_bench.image(), QStringLiteral("COM1"));
        const QString out = QString::fromStdString(::testing::internal::GetCapturedStdout());
        EXPECT_EQ(status, c.status);
        if (*c.shown == '\0') {
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        } else {
            EXPECT_TRUE(out.contains(QString::fromLatin1(c.shown))) << out.toStdString();
            EXPECT_TRUE(out.contains(QStringLiteral("Boiler")) && out.contains(QStringLiteral("Tank")))
                << out.toStdString();
        }
    }
    // A device that does not answer is an error, not a difference.
    m_device.address = 9;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(cli::RunDiff({same}, Kind, false, readDevice, m_bench.image(), QStringLiteral("COM1")),
              cli::ExitDiffError);
    EXPECT_TRUE(::testing::internal::GetCapturedStdout().empty());
}

}  // namespace
