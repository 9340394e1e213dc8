// The serial-port list over real port links: present, missing and held ports.
#include <pravik/port_list.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace pravik;

namespace {

// A ports folder where every COM1..COM64 points nowhere except those given,
// which point at pseudo-terminals.
class PortsFixture : public ::testing::Test {
  protected:
    // Every link first points at a missing "nothing" file, so a port is present only after
    // makePresent replaces its link. The environment variable makes lookups use this folder.
    void SetUp() override
    {
        ::setenv("PRAVIK_PORTS_DIR", m_dir.path().toLocal8Bit().constData(), 1);
        for (int n = 1; n <= 64; ++n)
            QFile::link(m_dir.filePath(QStringLiteral("nothing")), link(n));
    }
    void TearDown() override
    {
        ::unsetenv("PRAVIK_PORTS_DIR");
        for (int fd : m_fds)
            ::close(fd);
    }
    QString link(int n) const { return m_dir.filePath(QStringLiteral("COM%1").arg(n)); }
    void makePresent(int n)
    {
        // Opens a pseudo-terminal master and grants and unlocks it so its slave under /dev/pts can
        // be opened, then points COMn at that slave. The master stays open until TearDown, so the
        // slave device exists throughout the test.
        const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::grantpt(fd), 0);
        ASSERT_EQ(::unlockpt(fd), 0);
        m_fds.push_back(fd);
        QFile::remove(link(n));
        ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(::ptsname(fd)), link(n)));
    }

    QTemporaryDir m_dir;
    std::vector<int> m_fds;
};

TEST_F(PortsFixture, ListsPresentPortsAndSelectsTheFirst)
{
    makePresent(3);
    makePresent(1);
    makePresent(64);
    PortList list;
    FillPortList(list);
    // Items come out in port-number order whatever order they were made in. devices runs parallel
    // to items, and the first item is selected.
    EXPECT_EQ(list.items, (std::vector<std::string>{"COM1", "COM3", "COM64"}));
    EXPECT_EQ(list.devices[1].rfind("/dev/pts/", 0), 0u) << list.devices[1];
    EXPECT_EQ(SelectedPort(list), 1);

    // Selecting an unlisted number fails and keeps the current selection.
    EXPECT_FALSE(SelectPort(list, 7));
    EXPECT_EQ(SelectedPort(list), 1);
    EXPECT_TRUE(SelectPort(list, 64));
    EXPECT_EQ(SelectedPort(list), 64);
}

TEST_F(PortsFixture, NoPortGivesNoneWithNumberMinusOne)
{
    PortList list;
    FillPortList(list);
    // With no port present, the list holds the single placeholder "[none]", whose number is -1.
    EXPECT_EQ(list.items, std::vector<std::string>{"[none]"});
    EXPECT_EQ(SelectedPort(list), -1);
    EXPECT_FALSE(SelectPort(list, 1));
}

TEST(PortList, HeldPortsAreListedAndOnlyMissingOnesSkipped)
{
    // A probe standing in for the system: 2 is busy with another program, 4 is missing.
    const PortProbe probe = [](int n) {
        // Only Absent ports are skipped. Port 2, busy but Present, is listed, and 4 and everything
        // above 5 are dropped.
        return n == 4 || n > 5 ? PortPresence::Absent : PortPresence::Present;
    };
    PortList list;
    FillPortList(list, probe);
    EXPECT_EQ(list.items, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM5"}));
}

TEST(PortList, SelectedPortStripsComInAnyCase)
{
    const std::pair<std::string, int> cases[] = {
        {"COM12", 12}, {"com7", 7}, {"CoMCOM3", 3}, {"[none]", -1}, {"COM", -1}, {"COM1x", -1}, {"COM 5", -1},
    };
    for (const auto& [text, number] : cases) {
        // One item, one empty device, selection at index 0. Leading "COM" is removed in any case,
        // even twice ("CoMCOM3" gives 3), and the rest must be digits only; otherwise the result
        // is -1.
        PortList list{{text}, {""}, 0};
        EXPECT_EQ(SelectedPort(list), number) << text;
    }
}

}  // namespace
