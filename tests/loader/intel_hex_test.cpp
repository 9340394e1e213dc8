// Intel HEX files as a firmware source: files made by objcopy and srec_cat,
// and hand-made ones for every rule and every way a file can be wrong.
#include "loader/include/fwlink.h"
#include "loader/src/intel_hex.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each test gets a fresh directory under /tmp, and TearDown calls Fwl_Close before deleting it,
// even after a failed test.
class HexFiles : public ::testing::Test {
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/fwlink-hex-XXXXXX";
        // mkdtemp fills in the XXXXXX of pattern in place and returns that same buffer, so it is
        // copied into m_dir before pattern goes out of scope.
        m_dir = ::mkdtemp(pattern);
    }
    void TearDown() override
    {
        Fwl_Close();
        // m_dir comes from the fixed pattern above, so it holds no blanks that the shell could
        // split.
        std::system(("rm -rf " + m_dir).c_str());
    }

    std::string write(const std::string& name, const std::string& text)
    {
        std::string path = m_dir + "/" + name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete once the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string writeBinary(const std::string& name, const std::vector<uint8_t>& data)
    {
        std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        return path;
    }

    // The fixed seed gives the same bytes on every run, so a failing case can be reproduced.
    static std::vector<uint8_t> random(std::size_t size)
    {
        std::mt19937 gen(42);
        std::vector<uint8_t> data(size);
        for (auto& b : data)
            b = uint8_t(gen());
        return data;
    }

    // The image and page map the reader makes of a file.
    struct Image {
        int result;
        // The image starts as all 0xFF and the map as all zero, so any byte or page the file
        // leaves alone keeps its starting value.
        std::vector<uint8_t> bytes = std::vector<uint8_t>(FWL_IMAGE_SIZE, 0xFF);
        std::vector<uint8_t> map = std::vector<uint8_t>(FWL_MAX_PAGES, 0);
    };
    static Image read(const std::string& path)
    {
        Image image;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        // When fopen fails the result is -1 and the reader is never called.
        image.result = f ? fwlink::ReadIntelHex(f, image.bytes.data(), image.map.data()) : -1;
        if (f)
            std::fclose(f);
        return image;
    }

    // Checks that data sits at offset at, that every other byte is 0xFF, and that exactly the
    // 256-byte pages touched by data are marked. For example, 5000 bytes at 0x300 mark pages 3 to
    // (768 + 4999) / 256 = 22. data must not be empty, because the last page is computed from at +
    // size - 1.
    static void expectImage(const Image& image, std::size_t at, const std::vector<uint8_t>& data)
    {
        // A failed ASSERT returns only from this helper, and the caller's test goes on.
        ASSERT_EQ(image.result, FWL_OK);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), image.bytes.begin() + long(at)));
        EXPECT_TRUE(std::all_of(image.bytes.begin(), image.bytes.begin() + long(at),
                                [](uint8_t b) { return b == 0xFF; }));
        EXPECT_TRUE(std::all_of(image.bytes.begin() + long(at + data.size()), image.bytes.end(),
                                [](uint8_t b) { return b == 0xFF; }));
        for (std::size_t p = 0; p < FWL_MAX_PAGES; ++p)
            EXPECT_EQ(image.map[p], p >= at / 256 && p <= (at + data.size() - 1) / 256 ? 1 : 0) << p;
    }

    std::string m_dir;
};

TEST_F(HexFiles, ObjcopyOutputWithASegmentRecordLoads)
{
    // Data of 70000 bytes runs past the 65536 bytes that 16-bit addresses reach.
    const auto data = random(70000);  // beyond 64 KiB: objcopy adds an extended segment address record
    const std::string bin = writeBinary("fw.bin", data), hex = m_dir + "/fw.hex";
    // OBJCOPY is the tool path given by the build, and system returns 0 when the tool succeeds.
    ASSERT_EQ(std::system((std::string(OBJCOPY) + " -I binary -O ihex " + bin + " " + hex).c_str()), 0);
    expectImage(read(hex), 0, data);

    uint8_t map[FWL_MAX_PAGES];
    EXPECT_EQ(Fwl_Load(FWL_SOURCE_HEX, hex.c_str(), map), FWL_OK);
    // 70000 bytes fill (70000 + 255) / 256 = 274 pages, the last of them only partly.
    EXPECT_EQ(std::count(map, map + FWL_MAX_PAGES, 1), (70000 + 255) / 256);
    FwlProgInfo info{};
    EXPECT_EQ(Fwl_GetProgInfo(&info), FWL_OK);
    EXPECT_EQ(info.flags & 1, 1);
}

TEST_F(HexFiles, SrecCatOutputLoadsWithSixteenBitAddressesAndIsRefusedWithLinearOnes)
{
    const auto data = random(5000);
    const std::string bin = writeBinary("fw.bin", data);
    const std::string segment = m_dir + "/short.hex", linear = m_dir + "/linear.hex";
    // Without -address-length=2, srec_cat writes the linear address records that the second file
    // is built to contain.
    ASSERT_EQ(std::system((std::string(SREC_CAT) + " " + bin + " -binary -offset 0x300 -o " + segment +
                           " -intel -address-length=2")
                              .c_str()),
              0);
    ASSERT_EQ(
        std::system(
            (std::string(SREC_CAT) + " " + bin + " -binary -offset 0x300 -o " + linear + " -intel").c_str()),
        0);
    // The -offset 0x300 given to srec_cat shows up as the image offset.
    expectImage(read(segment), 0x300, data);
    EXPECT_EQ(Fwl_Load(FWL_SOURCE_HEX, segment.c_str(), nullptr), FWL_OK);
    // Fwl_Load passes the reader's own error code back to the caller.
    EXPECT_EQ(Fwl_Load(FWL_SOURCE_HEX, linear.c_str(), nullptr), FWL_HEX_TYPE);  // type 04 is not supported
}

TEST_F(HexFiles, HandMadeFiles)
{
    struct Case {
        const char* name;
        std::string text;
        int result;
    };
    // Each case goes through both the reader and Fwl_Load, and the two must report the same code.
    const Case cases[] = {
        {"segment and end only", ":020000021000EC\n:00000001FF\n", FWL_OK},
        {"lower case, CRLF, comments", "comment line\r\n:0400100001020304e2\r\n:00000001ff\r\n", FWL_OK},
        {"end record with a wrong count", ":05000001FA\n", FWL_OK},
        {"wrong checksum", ":0400100001020304E3\n:00000001FF\n", FWL_HEX_CHECKSUM},
        {"damaged digits", ":04001000010203G4E2\n:00000001FF\n", FWL_HEX_CHECKSUM},
        {"record cut short", ":04001000010203\n:00000001FF\n", FWL_HEX_CHECKSUM},
        {"extended linear address", ":020000040000FA\n:00000001FF\n", FWL_HEX_TYPE},
        {"start segment address, bad checksum", ":0400000300000000FF\n", FWL_HEX_TYPE},
        {"start linear address", ":04000005000000F7\n:00000001FF\n", FWL_HEX_TYPE},
        {"no end record", ":0400100001020304E2\n", FWL_HEX_NO_END},
        {"empty file", "", FWL_HEX_NO_END},
        {"line of 100 characters", ":" + std::string(99, '0') + "\n:00000001FF\n", FWL_HEX_REJECTED},
        {"segment beyond the image", ":020000024000BC\n:0100000055AA\n:00000001FF\n", FWL_HEX_REJECTED},
        {"record across the end of the image", ":020000023000CC\n:04FFFE0001020304F5\n:00000001FF\n",
         FWL_HEX_REJECTED},
    };
    // Every case writes the same file name, and write truncates the file each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("case.hex", c.text);
        EXPECT_EQ(read(path).result, c.result);
        EXPECT_EQ(Fwl_Load(FWL_SOURCE_HEX, path.c_str(), nullptr), c.result);
        FwlProgInfo info{};
        // Earlier cases leave a valid image, yet a file that is refused for its content still
        // leaves no valid image. This differs from a source refused before reading, which keeps
        // the old image.
        EXPECT_EQ(Fwl_GetProgInfo(&info), c.result == FWL_OK ? FWL_OK : FWL_NO_VALID_IMAGE);
    }
}

TEST_F(HexFiles, SegmentAndEndOnlyGivesAnEmptyImage)
{
    // Only a segment record and an end record: no data record writes anything.
    const Image image = read(write("empty.hex", ":020000021000EC\n:00000001FF\n"));
    ASSERT_EQ(image.result, FWL_OK);
    EXPECT_TRUE(std::all_of(image.bytes.begin(), image.bytes.end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::all_of(image.map.begin(), image.map.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(HexFiles, SegmentBaseMovesTheData)
{
    // Base 0x3000 * 16 = 0x30000; data at 0xFFFC: offset 0x3FFFC, the last four bytes of the image.
    const Image image = read(write("end.hex", ":020000023000CC\n:04FFFC0001020304F7\n:00000001FF\n"));
    expectImage(image, 0x3FFFC, {1, 2, 3, 4});
}

// Fwl_Load on a thread of its own, so that a load that never returns fails
// the test at once instead of hanging it.
int LoadWithin(const std::string& path, std::chrono::seconds limit)
{
    // The promise is held through a shared_ptr so the detached thread can still set it after this
    // function has returned. path is captured by copy so the thread does not refer to the caller's
    // string.
    auto result = std::make_shared<std::promise<int>>();
    std::future<int> done = result->get_future();
    std::thread([result, path] {
        result->set_value(Fwl_Load(FWL_SOURCE_HEX, path.c_str(), nullptr));
    }).detach();
    if (done.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "Fwl_Load(1, " << path << ") did not return within " << limit.count() << " s";
        // _Exit runs no destructors and no atexit handlers, so the failure message is flushed by
        // hand first.
        std::fflush(nullptr);
        std::_Exit(1);  // the load still runs and holds the library's state
    }
    return done.get();
}

TEST_F(HexFiles, OnlyARegularFileIsASource)
{
    const std::string fifo = m_dir + "/pipe.hex";
    // Opening a FIFO for reading blocks until a writer appears, which is why the load runs under
    // LoadWithin.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string good = write("good.hex", ":00000001FF\n");
    const std::string linkToZero = m_dir + "/zero.hex", linkToGood = m_dir + "/link.hex";
    // The link cases check that the kind of the link's target decides the result.
    ASSERT_EQ(::symlink("/dev/zero", linkToZero.c_str()), 0);
    ASSERT_EQ(::symlink(good.c_str(), linkToGood.c_str()), 0);
    struct Case {
        const char* name;
        std::string path;
        int result;
    };
    const Case cases[] = {
        {"endless device", "/dev/zero", FWL_NO_IMAGE},
        {"pipe without a writer", fifo, FWL_NO_IMAGE},
        {"directory", m_dir, FWL_NO_IMAGE},
        {"missing file", m_dir + "/missing.hex", FWL_NO_IMAGE},
        {"link to a device", linkToZero, FWL_NO_IMAGE},
        {"link to a file", linkToGood, FWL_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused source changes nothing: the image loaded before stays valid.
        ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, "025A", nullptr), FWL_OK);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(LoadWithin(c.path, std::chrono::seconds(10)), c.result);
        // LoadWithin allows 10 s only to catch a hang. A refusal must come within 2 s, not after a
        // long read.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        FwlProgInfo info{};
        EXPECT_EQ(Fwl_GetProgInfo(&info), FWL_OK);
        if (c.result != FWL_OK) {
            // The description left by the store load must survive every refused source.
            EXPECT_STREQ(info.description, "placeholder firmware for 0x25A");
        }
    }
}

TEST_F(HexFiles, HexLoadKeepsTheDescriptionAndAMissingFileGives1)
{
    ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, "025A", nullptr), FWL_OK);
    // A hex load over a store load sets flags to 1 but keeps the description.
    ASSERT_EQ(Fwl_Load(FWL_SOURCE_HEX, write("ok.hex", ":00000001FF\n").c_str(), nullptr), FWL_OK);
    FwlProgInfo info{};
    ASSERT_EQ(Fwl_GetProgInfo(&info), FWL_OK);
    EXPECT_EQ(info.flags, 1);
    EXPECT_STREQ(info.description, "placeholder firmware for 0x25A");
    EXPECT_EQ(Fwl_Load(FWL_SOURCE_HEX, (m_dir + "/missing.hex").c_str(), nullptr), FWL_NO_IMAGE);
}

}  // namespace
