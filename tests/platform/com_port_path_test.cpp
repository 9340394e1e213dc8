#include <pravik/com_port_path.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(ComPortPath, FixedRuleCoversSerialUsbAndAcmRanges)
{
    const struct {
        int n;
        const char* path;
    } cases[] = {
        {0, ""},
        {1, "/dev/ttyS0"},
        {16, "/dev/ttyS15"},
        {17, "/dev/ttyUSB0"},
        {48, "/dev/ttyUSB31"},
        {49, "/dev/ttyACM0"},
        {64, "/dev/ttyACM15"},
        {65, ""},
        {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pravik::FixedPortDevice(c.n), c.path) << "COM" << c.n;
}

TEST(ComPortPath, LinkInPortsFolderWinsEvenWhenDangling)
{
    fs::path dir = fs::temp_directory_path() / ("pravik-ports-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    setenv("PRAVIK_PORTS_DIR", dir.c_str(), 1);
    fs::create_symlink("/dev/null", dir / "COM3");
    fs::create_symlink(dir / "missing", dir / "COM70");

    EXPECT_EQ(pravik::ComPortPath(3), (dir / "COM3").string());
    EXPECT_EQ(pravik::ComPortTarget(3), "/dev/null");
    EXPECT_EQ(pravik::ComPortPath(70), (dir / "COM70").string());
    EXPECT_EQ(pravik::ComPortPath(4), "/dev/ttyS3");

    unsetenv("PRAVIK_PORTS_DIR");
    fs::remove_all(dir);
}
