// One copy per user, checked with real processes: the probe takes the lock
// and holds it until its input closes.
#include <pravik/single_instance.h>

#include "tests/shell/probe_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

namespace {

// A probe that tried to take the lock; holders keep running.
class Copy {
  public:
    // input: a file to read as standard input instead of a pipe from here.
    explicit Copy(const QProcessEnvironment& environment, const QStringList& extra = {},
                  const QString& input = {})
    {
        probe::Child child;
        child.environment = environment;
        probe::Prepare(m_process, child);
        if (!input.isEmpty())
            m_process.setStandardInputFile(input);
        m_process.start(probe::Program(), QStringList{QStringLiteral("lock")} + extra);
        // The answer is the probe's first line.
        const QDeadlineTimer deadline(20000);
        while (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning &&
               !deadline.hasExpired())
            m_process.waitForReadyRead(int(deadline.remainingTime()));
        m_answer = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    ~Copy()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }
    QString answer() const { return m_answer; }
    int exitCode()
    {
        m_process.waitForFinished(10000);
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

  private:
    QProcess m_process;
    QString m_answer;
};

const QString Held = QStringLiteral("held");
const QString Refused = QStringLiteral("refused");

class SingleInstance : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkdir(QStringLiteral("runtime"));
        QFile::setPermissions(runtime(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir(m_dir.path()).mkdir(QStringLiteral("tmp"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        m_env.insert(QStringLiteral("TMPDIR"), tmp());
    }
    QString runtime() const { return m_dir.filePath(QStringLiteral("runtime")); }
    QString tmp() const { return m_dir.filePath(QStringLiteral("tmp")); }
    QString userTmp() const { return tmp() + QStringLiteral("/pravik-%1").arg(::geteuid()); }

    QTemporaryDir m_dir;
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
};

// A second copy ends at once; once the holder is gone, even killed and with a
// program it started still running, the next copy takes over the lock file
// it left behind.
TEST_F(SingleInstance, SecondCopyIsRefusedUntilTheHolderIsGone)
{
    // The holder and the program it starts read a pipe that stays open here
    // after the holder is killed, so that the program keeps running.
    const QString input = m_dir.filePath(QStringLiteral("input"));
    ASSERT_EQ(::mkfifo(input.toLocal8Bit().constData(), 0600), 0);
    const int inputEnd = ::open(input.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(inputEnd, 0);
    const auto closeInput = qScopeGuard([inputEnd] { ::close(inputEnd); });

    auto holder = std::make_unique<Copy>(m_env, QStringList{QStringLiteral("spawn")}, input);
    ASSERT_EQ(holder->answer(), Held);
    const QString lockFile = runtime() + QStringLiteral("/Pravik.lock");
    ASSERT_TRUE(QFileInfo::exists(lockFile));
    EXPECT_EQ(QFileInfo(lockFile).permissions() & 0x0077, 0) << "the lock file is the user's own";

    Copy second(m_env);
    EXPECT_EQ(second.answer(), Refused);
    EXPECT_EQ(second.exitCode(), 1);

    holder->kill();
    ASSERT_TRUE(QFileInfo::exists(lockFile));
    Copy third(m_env);
    EXPECT_EQ(third.answer(), Held);
}

// Without a runtime folder, or with one that others may write to, the lock
// lives in a private folder of the user's in the temporary folder.
TEST_F(SingleInstance, FallsBackToAPrivateTemporaryFolder)
{
    for (const bool unset : {true, false}) {
        SCOPED_TRACE(unset ? "no runtime folder" : "runtime folder writable by others");
        QProcessEnvironment env = m_env;
        if (unset)
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            ::chmod(runtime().toLocal8Bit().constData(), 0777);

        Copy holder(env);
        ASSERT_EQ(holder.answer(), Held);
        Copy second(env);
        EXPECT_EQ(second.answer(), Refused);

        struct stat st {};
        ASSERT_EQ(::lstat(userTmp().toLocal8Bit().constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(QFileInfo::exists(userTmp() + QStringLiteral("/Pravik.lock")));
        EXPECT_FALSE(QFileInfo::exists(runtime() + QStringLiteral("/Pravik.lock")));
    }
}

// A folder planted where the private folder belongs is not used: the copies
// run unguarded rather than write through it or be kept from starting.
TEST_F(SingleInstance, PlantedFolderIsNotUsed)
{
    m_env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    const struct {
        const char* name;
        std::function<void()> plant;
    } plants[] = {
        {"link", [&] { ASSERT_TRUE(QFile::link(elsewhere, userTmp())); }},
        {"open folder",
         [&] {
             ASSERT_TRUE(QDir().mkdir(userTmp()));
             ::chmod(userTmp().toLocal8Bit().constData(), 0777);
         }},
    };
    for (const auto& p : plants) {
        SCOPED_TRACE(p.name);
        QFile::remove(userTmp());
        QDir(userTmp()).removeRecursively();
        p.plant();

        Copy first(m_env);
        Copy second(m_env);
        EXPECT_EQ(first.answer(), Held);
        EXPECT_EQ(second.answer(), Held);
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(userTmp() + QStringLiteral("/Pravik.lock")));
    }
}

}  // namespace
