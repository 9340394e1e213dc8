// Fwlink against the virtual device's bootloader over a real pseudo-terminal.
#include "loader/include/fwlink.h"
#include "loader/include/fwlink_ports.h"
#include "tests/loader/sim_process.h"

#include <QCoreApplication>

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint8_t Port = SimProcess::Port;

int Count(const std::vector<std::string>& log, const std::string& line)
{
    return int(std::count(log.begin(), log.end(), line));
}

// The lines after the first `from`, up to the first `to` after it.
std::vector<std::string> Between(const std::vector<std::string>& log, const std::string& from,
                                 const std::string& to)
{
    const auto begin = std::find(log.begin(), log.end(), from);
    return {begin, std::find(begin, log.end(), to)};
}

std::string PageLine(char letter, int page, const char* result)
{
    char text[32];
    std::snprintf(text, sizeof text, "%c %04X %s", letter, page, result);
    return text;
}

class FwlinkWire : public ::testing::Test {
  protected:
    void TearDown() override { Fwl_Close(); }
};

TEST_F(FwlinkWire, OnlyASixteenByteAnswerWithTheIdentificationIsABootloader)
{
    struct Case {
        const char* fault;
        int answerBytes;
        int result;
    };
    const Case cases[] = {{nullptr, 16, FWL_OK},
                          {"short", 15, FWL_NO_BOOTLOADER},
                          {"long", 17, FWL_NO_BOOTLOADER},
                          {"byte4", 16, FWL_NO_BOOTLOADER},
                          {"byte5", 16, FWL_NO_BOOTLOADER},
                          {"byte6", 16, FWL_NO_BOOTLOADER},
                          {"byte7", 16, FWL_NO_BOOTLOADER},
                          {"byte8", 16, FWL_NO_BOOTLOADER},
                          {"byte9", 16, FWL_NO_BOOTLOADER},
                          {"byte10", 16, FWL_NO_BOOTLOADER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault ? c.fault : "good greeting");
        std::vector<std::string> args;
        if (c.fault)
            args = {"--boot-bad-greeting", c.fault};
        SimProcess sim(args);
        ASSERT_TRUE(sim.ready());
        EXPECT_EQ(Fwl_Connect(Port, FWL_SPEED_19200), c.result);
        FwlDevInfo info{};
        EXPECT_EQ(Fwl_GetDevInfo(&info), c.result == FWL_OK ? FWL_OK : FWL_NOT_IDENTIFIED);
        Fwl_Close();
        ASSERT_TRUE(sim.waitForLog("quit"));
        sim.stop();
        const int greetings = Count(sim.log(), "greeting " + std::to_string(c.answerBytes) + " bytes");
        if (c.result == FWL_OK)
            EXPECT_GE(greetings, 1);  // an answer held up past the read window costs an attempt
        else
            EXPECT_EQ(greetings, 10);  // a refused answer costs all ten attempts
    }
}

TEST_F(FwlinkWire, SpeedChoiceSwitchesTheLineAndPagesStillGetThrough)
{
    const std::array<const char*, 4> requests = {"speed 115200", "speed 57600", "speed 38400", nullptr};
    for (uint8_t choice = 0; choice < 4; ++choice) {
        SCOPED_TRACE(int(choice));
        SimProcess sim({"--kind", "6"});
        ASSERT_TRUE(sim.ready());
        ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, "027A", nullptr), FWL_OK);
        ASSERT_EQ(Fwl_Connect(Port, choice), FWL_OK);
        EXPECT_EQ(Fwl_UpdatePage(0), FWL_OK);
        Fwl_Close();
        ASSERT_TRUE(sim.waitForLog("quit"));
        sim.stop();
        const auto log = sim.log();
        const int speedRequests =
            int(std::count_if(log.begin(), log.end(), [](auto& l) { return l.rfind("speed", 0) == 0; }));
        if (requests[choice]) {
            EXPECT_EQ(Count(log, requests[choice]), 1);
            EXPECT_EQ(speedRequests, 1);
        } else {
            EXPECT_EQ(speedRequests, 0);  // choice 3 stays at 19200 bit/s
        }
        EXPECT_GE(Count(log, PageLine('W', 0, "ok")), 1);
        EXPECT_EQ(log.back(), "quit");
    }
}

TEST_F(FwlinkWire, DeviceInformationComesFromTheGreetingAndTheInformationPage)
{
    {
        SimProcess sim({"--kind", "6", "--version", "3.34", "--build", "700"});
        ASSERT_TRUE(sim.ready());
        ASSERT_EQ(Fwl_Connect(Port, FWL_SPEED_115200), FWL_OK);
        FwlDevInfo info{};
        ASSERT_EQ(Fwl_GetDevInfo(&info), FWL_OK);
        EXPECT_EQ(info.flags & 1, 1);
        EXPECT_STREQ(info.identification, "YXP-40");
        EXPECT_EQ(info.bootValue, 0x00010203u);
        EXPECT_EQ(info.memorySizeCode, 2);
        EXPECT_EQ(info.firmware.major, 3);
        EXPECT_EQ(info.firmware.minor, 0x34);
        EXPECT_EQ(info.firmware.build, 700u);
        EXPECT_EQ(info.firmware.flags, 0);
        sim.stop();
        EXPECT_EQ(Count(sim.log(), "R 03FB"), 1);  // page count - 5
        Fwl_Close();
        EXPECT_EQ(Fwl_GetDevInfo(&info), FWL_NOT_IDENTIFIED);
    }
    {
        SimProcess sim({"--kind", "0", "--boot-blank"});
        ASSERT_TRUE(sim.ready());
        ASSERT_EQ(Fwl_Connect(Port, FWL_SPEED_115200), FWL_OK);
        FwlDevInfo info{};
        ASSERT_EQ(Fwl_GetDevInfo(&info), FWL_OK);
        EXPECT_EQ(info.memorySizeCode, 1);
        // An erased information page reads as version 1.00 build 1.
        EXPECT_EQ(info.firmware.major, 1);
        EXPECT_EQ(info.firmware.minor, 0);
        EXPECT_EQ(info.firmware.build, 1u);
        sim.stop();
        EXPECT_EQ(Count(sim.log(), "R 01FB"), 1);
    }
}

TEST_F(FwlinkWire, PortStaysOpenAcrossConnectsUntilClose)
{
    SimProcess sim({});
    ASSERT_TRUE(sim.ready());
    ASSERT_EQ(Fwl_Connect(Port, FWL_SPEED_57600), FWL_OK);
    // With the port held, a further connect neither reopens it (the link is
    // gone and the number is another) nor resets the line: the bootloader is
    // greeted at the speed in force.
    std::filesystem::remove(sim.dir() + "/COM" + std::to_string(Port));
    EXPECT_EQ(Fwl_Connect(Port - 1, FWL_SPEED_57600), FWL_OK);
    EXPECT_EQ(Fwl_Close(), FWL_OK);
    EXPECT_EQ(Fwl_Connect(Port, FWL_SPEED_57600), FWL_PORT_OPEN_FAILED);  // released by the close
    ASSERT_TRUE(sim.waitForLog("quit"));
    sim.stop();
    const auto log = sim.log();
    // Two greetings at least: an answer held up past the read window costs
    // an attempt. A greeting at another speed would not have been answered.
    EXPECT_GE(Count(log, "greeting 16 bytes"), 2);
    EXPECT_EQ(Count(log, "speed 57600"), 2);
    EXPECT_EQ(log.back(), "quit");
}

TEST_F(FwlinkWire, APortNamedByItsDeviceIsOpenedByThatNameAndTracedSo)
{
    const std::string tracePath = std::filesystem::temp_directory_path() / "fwlink-trace-XXXXXX";
    std::vector<char> traceName(tracePath.begin(), tracePath.end());
    traceName.push_back('\0');
    const int fd = ::mkstemp(traceName.data());
    ASSERT_GE(fd, 0);
    ::setenv("FWLINK_TRACE_FD", std::to_string(fd).c_str(), 1);
    SimProcess sim({});
    ASSERT_TRUE(sim.ready());
    // The number leads nowhere in the ports folder; the name leads to the line.
    constexpr uint8_t named = Port + 1;
    EXPECT_EQ(Fwl_Connect(named, FWL_SPEED_57600), FWL_PORT_OPEN_FAILED);
    ASSERT_EQ(Fwl_NamePort(named, sim.linePath().c_str()), FWL_OK);
    EXPECT_EQ(Fwl_Connect(named, FWL_SPEED_57600), FWL_OK);
    Fwl_Close();
    ::unsetenv("FWLINK_TRACE_FD");
    ::close(fd);
    ASSERT_TRUE(sim.waitForLog("quit"));
    // Named by nothing, the number is COMn again.
    ASSERT_EQ(Fwl_NamePort(named, nullptr), FWL_OK);
    EXPECT_EQ(Fwl_Connect(named, FWL_SPEED_57600), FWL_PORT_OPEN_FAILED);
    std::ifstream in(traceName.data());
    int traced = 0;
    for (std::string line; std::getline(in, line); ++traced)
        EXPECT_NE(line.find("\t" + sim.linePath() + "\t"), std::string::npos) << line;
    EXPECT_GT(traced, 0);
    std::filesystem::remove(traceName.data());
}

TEST_F(FwlinkWire, SpeedChangeWithoutConfirmationPassesOnTheEchoProbe)
{
    SimProcess sim({"--boot-no-confirm", "-1"});
    ASSERT_TRUE(sim.ready());
    ASSERT_EQ(Fwl_Connect(Port, FWL_SPEED_57600), FWL_OK);
    sim.stop();
    EXPECT_EQ(Count(sim.log(), "speed 57600 unconfirmed"), 1);
}

TEST_F(FwlinkWire, IgnoredSpeedChangeFallsBackTo19200AndTriesAgain)
{
    SimProcess sim({"--boot-ignore-speed", "2"});
    ASSERT_TRUE(sim.ready());
    ASSERT_EQ(Fwl_Connect(Port, FWL_SPEED_115200), FWL_OK);
    EXPECT_EQ(Fwl_UpdatePage(0), FWL_OK);
    sim.stop();
    const auto log = sim.log();
    EXPECT_EQ(Count(log, "speed 115200 ignored"), 2);
    EXPECT_EQ(Count(log, "speed 115200"), 1);  // the third try
    // The tries are those of one attempt: no greeting between them.
    EXPECT_EQ(Count(Between(log, "speed 115200 ignored", "speed 115200"), "greeting 16 bytes"), 0);
}

TEST_F(FwlinkWire, ThreeIgnoredSpeedChangesEndTheAttemptWithTheQuitSequence)
{
    SimProcess sim({"--boot-ignore-speed", "-1"});
    ASSERT_TRUE(sim.ready());
    EXPECT_EQ(Fwl_Connect(Port, FWL_SPEED_38400), FWL_NO_BOOTLOADER);
    FwlDevInfo info{};
    EXPECT_EQ(Fwl_GetDevInfo(&info), FWL_NOT_IDENTIFIED);
    ASSERT_TRUE(sim.waitForLog("quit"));
    sim.stop();
    // Three tries within one attempt, then the quit sequence sends the device
    // back to its firmware, which does not answer the greetings of the other
    // attempts: nothing reaches the bootloader after it.
    const auto log = sim.log();
    EXPECT_EQ(Count(log, "speed 38400 ignored"), 3);
    EXPECT_EQ(Count(Between(log, "speed 38400 ignored", "quit"), "greeting 16 bytes"), 0);
    EXPECT_EQ(Count(log, "quit"), 1);
    EXPECT_EQ(log.back(), "quit");
}

TEST_F(FwlinkWire, LastFourPagesAreRefusedAndPagesWithoutDataAreErased)
{
    struct Case {
        const char* kind;
        const char* image;
        int pages;
    };
    for (const Case& c : {Case{"0", "017A", 512}, Case{"6", "027A", 1024}}) {
        SCOPED_TRACE(c.image);
        SimProcess sim({"--kind", c.kind});
        ASSERT_TRUE(sim.ready());
        uint8_t map[FWL_MAX_PAGES];
        ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, c.image, map), FWL_OK);
        ASSERT_EQ(Fwl_Connect(Port, FWL_SPEED_115200), FWL_OK);
        const int info = c.pages - 5;
        ASSERT_EQ(map[info], 1);
        const int unmapped = int(std::find(map, map + info, 0) - map);
        ASSERT_LT(unmapped, info);
        EXPECT_EQ(Fwl_UpdatePage(uint16_t(info)), FWL_OK);
        EXPECT_EQ(Fwl_UpdatePage(uint16_t(info + 1)), FWL_PAGE_RANGE);
        EXPECT_EQ(Fwl_UpdatePage(1023), FWL_PAGE_RANGE);
        EXPECT_EQ(Fwl_UpdatePage(uint16_t(unmapped)), FWL_OK);
        Fwl_Close();
        ASSERT_TRUE(sim.waitForLog("quit"));
        sim.stop();
        const auto log = sim.log();
        // At least once: a reply slowed past the 35 ms window by a busy
        // machine makes the host try the page again, which is its job.
        EXPECT_GE(Count(log, PageLine('W', info, "ok")), 1);
        EXPECT_GE(Count(log, PageLine('E', unmapped, "ok")), 1);
        EXPECT_EQ(Count(log, PageLine('W', unmapped, "ok")), 0);
        EXPECT_EQ(Count(log, PageLine('W', info + 1, "ok")), 0);
    }
}

TEST_F(FwlinkWire, WriteSucceedsOnlyWhenTheReplyEndsInFO)
{
    struct Case {
        std::vector<std::string> args;
        bool erase;
        int result;
        int failedTries;
    };
    const Case cases[] = {
        {{"--boot-write-reply", "FO"}, false, FWL_OK, 0},
        {{"--boot-write-reply", "xFO"}, false, FWL_OK, 0},
        {{"--boot-write-reply", "xyzFO"}, false, FWL_OK, 0},
        {{"--boot-fail-page", "0:6", "--boot-fail-reply", "OK"}, false, FWL_WRITE_FAILED, 6},
        {{"--boot-fail-page", "0:6", "--boot-fail-reply", "F"}, false, FWL_WRITE_FAILED, 6},
        {{"--boot-fail-page", "0:6"}, false, FWL_WRITE_FAILED, 6},
        {{"--boot-fail-page", "0:5", "--boot-fail-reply", "OK"}, false, FWL_OK, 5},
        {{"--boot-fail-page", "PAGE:6"}, true, FWL_ERASE_FAILED, 6},
    };
    uint8_t map[FWL_MAX_PAGES];
    ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, "017A", map), FWL_OK);
    const int unmapped = int(std::find(map, map + 507, 0) - map);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        auto args = c.args;
        for (auto& a : args)
            if (a == "PAGE:6")
                a = std::to_string(unmapped) + ":6";
        args.insert(args.end(), {"--kind", "0"});
        SimProcess sim(args);
        ASSERT_TRUE(sim.ready());
        ASSERT_EQ(Fwl_Connect(Port, FWL_SPEED_115200), FWL_OK);
        const int page = c.erase ? unmapped : 0;
        EXPECT_EQ(Fwl_UpdatePage(uint16_t(page)), c.result);
        Fwl_Close();
        ASSERT_TRUE(sim.waitForLog("quit"));
        sim.stop();
        const auto log = sim.log();
        const char letter = c.erase ? 'E' : 'W';
        const int failed = Count(log, PageLine(letter, page, "fail"));
        const int succeeded = Count(log, PageLine(letter, page, "ok"));
        EXPECT_EQ(failed, c.failedTries);
        // A good reply ends the page, but one held up past the read window
        // counts as failed and costs another try; six tries at most.
        if (c.result == FWL_OK)
            EXPECT_GE(succeeded, 1);
        else
            EXPECT_EQ(succeeded, 0);
        EXPECT_LE(failed + succeeded, 6);
        // An echo probe follows every try the library saw fail, the sixth included.
        const int seenFailed = failed + succeeded - (c.result == FWL_OK ? 1 : 0);
        const auto at = std::find(log.begin(), log.end(), "R 01FB");
        EXPECT_EQ(int(std::count(at, log.end(), "echo 0")), seenFailed);
    }
}

TEST_F(FwlinkWire, FullUpdateLeavesTheImageInTheFlash)
{
    SimProcess sim({"--kind", "0"});
    ASSERT_TRUE(sim.ready());
    uint8_t map[FWL_MAX_PAGES];
    ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, "017A", map), FWL_OK);
    ASSERT_EQ(Fwl_Connect(Port, FWL_SPEED_115200), FWL_OK);
    for (int page = 0; page < 508; ++page)
        ASSERT_EQ(Fwl_UpdatePage(uint16_t(page)), FWL_OK) << page;
    EXPECT_EQ(Fwl_UpdatePage(508), FWL_PAGE_RANGE);
    EXPECT_EQ(Fwl_Close(), FWL_OK);
    FwlProgInfo info{};
    EXPECT_EQ(Fwl_GetProgInfo(&info), FWL_NO_VALID_IMAGE);
    ASSERT_TRUE(sim.waitForLog("quit"));
    sim.stop();

    // The placeholder HEX file the store was packed from, made binary by an
    // independent tool.
    const std::string bin = sim.dir() + "/expected.bin";
    const std::string command = std::string(OBJCOPY) + " -I ihex -O binary --gap-fill 0xFF " +
                                FWLINK_PLACEHOLDERS + "/017A.hex " + bin;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(bin, std::ios::binary);
    std::vector<uint8_t> expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(expected.size(), 508u * 256);  // the information page is the last one with data

    const std::vector<uint8_t> flash = sim.flash();
    ASSERT_EQ(flash.size(), 512u * 256);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), flash.begin()));
    EXPECT_TRUE(std::all_of(flash.begin() + 508 * 256, flash.end(), [](uint8_t b) { return b == 0xFF; }));

    // Every page was written or erased once or more: under load a slow answer
    // makes the host try a page again, so count the pages, not the lines.
    const auto log = sim.log();
    const auto pagesDone = [&log](char letter) {
        std::set<std::string> pages;
        for (const std::string& line : log)
            if (line.size() == 9 && line[0] == letter && line.compare(6, 3, " ok") == 0)
                pages.insert(line.substr(2, 4));
        return pages.size();
    };
    const auto written = std::size_t(std::count(map, map + 508, 1));
    EXPECT_EQ(pagesDone('W'), written);
    EXPECT_EQ(pagesDone('E'), 508 - written);
    EXPECT_EQ(log.back(), "quit");
}

TEST_F(FwlinkWire, TheTraceHoldsTheBootloadersFramesDecoded)
{
    // The program hands its trace file over as a descriptor in the
    // environment, read when the port opens.
    const std::string tracePath = std::filesystem::temp_directory_path() / "fwlink-trace-XXXXXX";
    std::vector<char> name(tracePath.begin(), tracePath.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    ASSERT_GE(fd, 0);
    ::setenv("FWLINK_TRACE_FD", std::to_string(fd).c_str(), 1);
    {
        SimProcess sim({"--kind", "6"});
        ASSERT_TRUE(sim.ready());
        ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, "027A", nullptr), FWL_OK);
        ASSERT_EQ(Fwl_Connect(Port, FWL_SPEED_115200), FWL_OK);
        EXPECT_EQ(Fwl_UpdatePage(0), FWL_OK);
        Fwl_Close();
        ASSERT_TRUE(sim.waitForLog("quit"));
    }
    ::unsetenv("FWLINK_TRACE_FD");
    ::close(fd);
    std::ifstream in(name.data());
    std::vector<std::vector<std::string>> lines;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::size_t at = 0;
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
            fields.push_back(line.substr(at, tab - at));
        fields.push_back(line.substr(at));
        ASSERT_EQ(fields.size(), 5u) << line;
        EXPECT_EQ(fields[2], "COM" + std::to_string(Port));
        lines.push_back(fields);
    }
    std::filesystem::remove(name.data());
    const auto has = [&lines](const std::string& direction, const std::string& bytesStart,
                              const std::string& decoded) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::vector<std::string>& f) {
            return f[1] == direction && f[3].rfind(bytesStart, 0) == 0 && f[4] == decoded;
        });
    };
    EXPECT_TRUE(has("tx", "ff 54 41 56 52 4f 20 42 4f 4f 54 4c 4f 41 44 00", "bootloader greeting"));
    EXPECT_TRUE(has("rx", "", "greeting answer, memory code 2"));
    EXPECT_TRUE(has("tx", "53 03 fc", "speed change to 115200 bit/s, check good"));
    EXPECT_TRUE(has("tx", "57 00 00 ", "write page 0, checksum good"));
    EXPECT_TRUE(has("rx", "", "page written"));
    EXPECT_TRUE(has("tx", "51 51 51", "quit"));
}

}  // namespace
