/*
 * Tests how a COM port number becomes a device path. A fixed rule covers the serial, USB and ACM
 * ranges, and a COMn entry in a ports folder overrides it. The folder is PRAVIK_PORTS_DIR when
 * set; otherwise it is Pravik/ports in the configuration folder, with the older lower-case folder
 * read after it. A regular file there whose first line is a URL names a network port, read by the
 * same parser as ParsePortUrl. The tests change process-wide environment variables and make links
 * under the temporary folder named by process id, then undo both at the end.
 */
#include <pravik/com_port_path.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(ComPortPath, FixedRuleCoversSerialUsbAndAcmRanges)
{
    // COM1..16 map to ttyS0..15, COM17..48 to ttyUSB0..31 (index n-17, so 48 gives 31), and
    // COM49..64 to ttyACM0..15. Zero, negative numbers and anything above 64 give an empty string.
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

    // ComPortPath returns the link's own path, not its target, and uses it even when it dangles.
    // COM70 points at a missing file and lies beyond the fixed rule, yet the link is still
    // returned. ComPortTarget reads the link. COM4 has no link, so the fixed rule applies.
    EXPECT_EQ(pravik::ComPortPath(3), (dir / "COM3").string());
    EXPECT_EQ(pravik::ComPortTarget(3), "/dev/null");
    EXPECT_EQ(pravik::ComPortPath(70), (dir / "COM70").string());
    EXPECT_EQ(pravik::ComPortPath(4), "/dev/ttyS3");

    unsetenv("PRAVIK_PORTS_DIR");
    fs::remove_all(dir);
}

// Without a folder of the user's choosing the links live beside the
// settings, in Pravik/ports of the configuration folder; a link left in the
// lower-case folder of earlier versions is still found, after the new one.
TEST(ComPortPath, PortsFolderIsTheSettingsFolderAndTheOldOneIsStillRead)
{
    const fs::path home = fs::temp_directory_path() / ("pravik-home-" + std::to_string(::getpid()));
    const fs::path config = home / "elsewhere";
    fs::create_directories(home / ".config/Pravik/ports");
    fs::create_directories(home / ".config/pravik/ports");
    fs::create_directories(config / "Pravik/ports");
    fs::create_symlink("/dev/null", home / ".config/pravik/ports/COM5");
    fs::create_symlink("/dev/zero", home / ".config/pravik/ports/COM6");
    fs::create_symlink("/dev/null", home / ".config/Pravik/ports/COM6");
    // HOME is saved so it can be restored afterwards; an unset HOME is kept as an empty string.
    const std::string previousHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    unsetenv("PRAVIK_PORTS_DIR");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", home.c_str(), 1);

    // With XDG_CONFIG_HOME unset, the folder is HOME/.config/Pravik/ports. COM5 exists only in the
    // lower-case folder and is still found. COM6 exists in both, and the new folder's link wins.
    EXPECT_EQ(pravik::PortsDir(), (home / ".config/Pravik/ports").string());
    EXPECT_EQ(pravik::ComPortPath(5), (home / ".config/pravik/ports/COM5").string());
    EXPECT_EQ(pravik::ComPortPath(6), (home / ".config/Pravik/ports/COM6").string());
    EXPECT_EQ(pravik::ComPortPath(7), "/dev/ttyS6");

    // An absolute XDG_CONFIG_HOME moves the ports folder, but COM5 still comes from
    // HOME/.config/pravik. The old folder is therefore looked up under HOME whatever
    // XDG_CONFIG_HOME holds.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_EQ(pravik::PortsDir(), (config / "Pravik/ports").string());
    EXPECT_EQ(pravik::ComPortPath(5), (home / ".config/pravik/ports/COM5").string());
    // A relative XDG_CONFIG_HOME is ignored, and the folder falls back to HOME/.config.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(pravik::PortsDir(), (home / ".config/Pravik/ports").string());

    // A folder of the user's choosing is the only one.
    setenv("PRAVIK_PORTS_DIR", (config / "Pravik/ports").c_str(), 1);
    // PRAVIK_PORTS_DIR points at a folder with no COM5, so neither configuration folder is
    // consulted and the fixed rule gives ttyS4.
    EXPECT_EQ(pravik::ComPortPath(5), "/dev/ttyS4");

    unsetenv("PRAVIK_PORTS_DIR");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", previousHome.c_str(), 1);
    fs::remove_all(home);
}

// A regular file COMn is a network port when its first line is a URL; a
// symbolic link to such a file still means a local device.
TEST(ComPortPath, FileInPortsFolderNamesANetworkPortALinkToItDoesNot)
{
    fs::path dir = fs::temp_directory_path() / ("pravik-urls-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    setenv("PRAVIK_PORTS_DIR", dir.c_str(), 1);
    {
        std::FILE* f = std::fopen((dir / "COM5").c_str(), "w");
        // The first line ends in spaces and CRLF, which are trimmed before parsing; the second
        // line is never read. ComPortTarget returns the trimmed URL text.
        std::fputs("rfc2217://plant-gw:4001  \r\nsecond line\n", f);
        std::fclose(f);
    }
    // COM6 is a link to the URL file. ComPortUrl ignores it, and its target is the file's path.
    fs::create_symlink(dir / "COM5", dir / "COM6");

    const std::optional<pravik::PortUrl> url = pravik::ComPortUrl(5);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->kind, pravik::PortKind::Rfc2217);
    EXPECT_EQ(url->host, "plant-gw");
    EXPECT_EQ(url->port, 4001);
    EXPECT_EQ(pravik::ComPortTarget(5), "rfc2217://plant-gw:4001");
    EXPECT_FALSE(pravik::ComPortUrl(6));
    EXPECT_EQ(pravik::ComPortTarget(6), (dir / "COM5").string());

    unsetenv("PRAVIK_PORTS_DIR");
    fs::remove_all(dir);
}

TEST(PortUrl, TakesTheThreeKindsAndNothingElse)
{
    using pravik::PortKind;
    // Schemes tcp, rfc2217 and modbus-tcp are accepted in any case, and brackets around an IPv6
    // host are removed. Only modbus-tcp has a default port (502) and accepts a trailing slash.
    // Other kinds need an explicit port of 1..65535. User info, paths, an empty host, an unclosed
    // bracket and other schemes are rejected, and text keeps the input unchanged.
    const struct {
        const char* text;
        bool valid;
        PortKind kind;
        const char* host;
        int port;
    } cases[] = {
        {"tcp://10.0.0.7:4001", true, PortKind::Tcp, "10.0.0.7", 4001},
        {"TCP://server.plant:1", true, PortKind::Tcp, "server.plant", 1},
        {"rfc2217://[fe80::1]:2217", true, PortKind::Rfc2217, "fe80::1", 2217},
        {"modbus-tcp://gw", true, PortKind::ModbusTcp, "gw", 502},
        {"modbus-tcp://gw:1502/", true, PortKind::ModbusTcp, "gw", 1502},
        {"tcp://host", false, PortKind::Tcp, "", 0},  // raw TCP has no usual port
        {"rfc2217://host:", false, PortKind::Tcp, "", 0},
        {"tcp://host:0", false, PortKind::Tcp, "", 0},
        {"tcp://host:65536", false, PortKind::Tcp, "", 0},
        {"tcp://host:12a", false, PortKind::Tcp, "", 0},
        {"tcp://user@host:1", false, PortKind::Tcp, "", 0},
        {"tcp://host:1/path", false, PortKind::Tcp, "", 0},
        {"tcp://:1", false, PortKind::Tcp, "", 0},
        {"tcp://[fe80::1:1", false, PortKind::Tcp, "", 0},
        {"http://host:80", false, PortKind::Tcp, "", 0},
        {"COM3", false, PortKind::Tcp, "", 0},
    };
    for (const auto& c : cases) {
        const std::optional<pravik::PortUrl> url = pravik::ParsePortUrl(c.text);
        // ASSERT ends the whole test at the first row whose validity differs, so later rows are
        // not checked.
        ASSERT_EQ(url.has_value(), c.valid) << c.text;
        if (!url)
            continue;
        EXPECT_EQ(url->kind, c.kind) << c.text;
        EXPECT_EQ(url->host, c.host) << c.text;
        EXPECT_EQ(url->port, c.port) << c.text;
        EXPECT_EQ(url->text, c.text);
    }
}
