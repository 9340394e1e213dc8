// The exported functions without a device: the image store, argument checks
// and the state rules between calls.
#include "loader/include/fwlink.h"
#include "loader/include/fwlink_ports.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

// Declared with C linkage so the test can call a function built as C; its result is checked at the
// end of NullPointersAndUnknownSourceAreRefused.
extern "C" int FwlinkHeaderFromC(void);

namespace {

// Counts the map entries equal to 1 over all FWL_MAX_PAGES, that is, the pages marked as carrying
// data.
int MappedPages(const uint8_t* map)
{
    return int(std::count(map, map + FWL_MAX_PAGES, 1));
}

TEST(FwlinkStore, EveryIdentifierLoadsItsImageWithItsVersion)
{
    struct Case {
        const char* id;
        int major, minor, build, pages;
    };
    // The first four identifiers give version 2.0x38 build 1 on 512 pages, and the other sixteen
    // give version 3.0x40 build 5 on 1024 pages.
    const Case cases[] = {
        {"0162", 2, 0x38, 1, 512},  {"016B", 2, 0x38, 1, 512},  {"017A", 2, 0x38, 1, 512},
        {"019C", 2, 0x38, 1, 512},  {"0250", 3, 0x40, 5, 1024}, {"0251", 3, 0x40, 5, 1024},
        {"0252", 3, 0x40, 5, 1024}, {"0253", 3, 0x40, 5, 1024}, {"0255", 3, 0x40, 5, 1024},
        {"0256", 3, 0x40, 5, 1024}, {"0257", 3, 0x40, 5, 1024}, {"0258", 3, 0x40, 5, 1024},
        {"0259", 3, 0x40, 5, 1024}, {"025A", 3, 0x40, 5, 1024}, {"025B", 3, 0x40, 5, 1024},
        {"025C", 3, 0x40, 5, 1024}, {"0262", 3, 0x40, 5, 1024}, {"026B", 3, 0x40, 5, 1024},
        {"027A", 3, 0x40, 5, 1024}, {"029C", 3, 0x40, 5, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        uint8_t map[FWL_MAX_PAGES];
        // Filling with 0xEE makes any entry the load leaves unwritten fail the check that each
        // entry is 0 or 1.
        std::memset(map, 0xEE, sizeof map);
        ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, c.id, map), FWL_OK);
        FwlProgInfo info{};
        ASSERT_EQ(Fwl_GetProgInfo(&info), FWL_OK);
        EXPECT_EQ(info.flags, 0x03);
        EXPECT_EQ(info.major, c.major);
        EXPECT_EQ(info.minor, c.minor);
        // Only the low 16 bits of build are compared.
        EXPECT_EQ(info.build & 0xFFFF, unsigned(c.build));
        EXPECT_EQ(info.serialFrom, 0u);
        EXPECT_EQ(info.serialTo, 0xFFFFFFFFu);
        // c.id + 1 skips the leading zero, so "0162" expects "placeholder firmware for 0x162".
        EXPECT_EQ(std::string(info.description), "placeholder firmware for 0x" + std::string(c.id + 1));
        // Only pages a device of that size programs carry data, the information page among them.
        EXPECT_EQ(map[c.pages - 5], 1);
        // For 512 pages the information page is 507 and entries from 508 on must be 0; for 1024
        // pages it is 1019, and entries from 1020 on must be 0.
        EXPECT_TRUE(std::all_of(map + c.pages - 4, map + FWL_MAX_PAGES, [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::all_of(map, map + FWL_MAX_PAGES, [](uint8_t b) { return b <= 1; }));
    }
}

TEST(FwlinkStore, IdentifierTextIsHexadecimal)
{
    uint8_t reference[FWL_MAX_PAGES];
    ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, "016B", reference), FWL_OK);
    // A null identifier loads the image described as 0x17A and overwrites reference, so both the
    // map and the info compared below come from that image.
    ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, nullptr, reference), FWL_OK);
    FwlProgInfo expected{};
    ASSERT_EQ(Fwl_GetProgInfo(&expected), FWL_OK);
    EXPECT_STREQ(expected.description, "placeholder firmware for 0x17A");

    // Lower case, a leading zero, a 0x prefix, leading spaces, a plus sign and trailing non-hex
    // text are all accepted, and each must give byte-identical info and map.
    for (const char* text : {"17a", "017A", "0x17A", "0X17a", "  17A", "+17A", "17AZ"}) {
        SCOPED_TRACE(text);
        uint8_t map[FWL_MAX_PAGES];
        ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, text, map), FWL_OK);
        FwlProgInfo info{};
        ASSERT_EQ(Fwl_GetProgInfo(&info), FWL_OK);
        EXPECT_EQ(std::memcmp(&info, &expected, sizeof info), 0);
        EXPECT_EQ(std::memcmp(map, reference, sizeof map), 0);
    }
    // Each refused text also drops the image loaded before it, since GetProgInfo then reports no
    // valid image; reloading 017A gives the next text a valid image to lose.
    for (const char* text : {"0254", "0168", "0164", "", "x17A", "-17A", "1017A"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Fwl_Load(FWL_SOURCE_STORE, text, nullptr), FWL_NO_IMAGE);
        FwlProgInfo info{};
        EXPECT_EQ(Fwl_GetProgInfo(&info), FWL_NO_VALID_IMAGE);
        ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, "017A", nullptr), FWL_OK);
    }
}

TEST(FwlinkStore, StoredImageEqualsThePlaceholderHexFileItWasPackedFrom)
{
    uint8_t fromStore[FWL_MAX_PAGES], fromFile[FWL_MAX_PAGES];
    ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, "025A", fromStore), FWL_OK);
    ASSERT_EQ(Fwl_Load(FWL_SOURCE_HEX, FWLINK_PLACEHOLDERS "/025A.hex", fromFile), FWL_OK);
    EXPECT_EQ(std::memcmp(fromStore, fromFile, sizeof fromStore), 0);
    // Seven eighths of 1024 pages is 896, and the information page makes 897.
    EXPECT_EQ(MappedPages(fromStore), 897);  // 7/8 of the flash and the information page
    // After the close no image is loaded for the tests that follow.
    Fwl_Close();
}

TEST(FwlinkApi, NullPointersAndUnknownSourceAreRefused)
{
    // Null pointers are refused both with no image and with one loaded, and a HEX load with no
    // path finds no image.
    EXPECT_EQ(Fwl_GetProgInfo(nullptr), FWL_BAD_ARGUMENT);
    EXPECT_EQ(Fwl_GetDevInfo(nullptr), FWL_BAD_ARGUMENT);
    ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, "017A", nullptr), FWL_OK);
    EXPECT_EQ(Fwl_GetProgInfo(nullptr), FWL_BAD_ARGUMENT);
    EXPECT_EQ(Fwl_Load(FWL_SOURCE_HEX, nullptr, nullptr), FWL_NO_IMAGE);

    // An unknown source changes nothing.
    ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, "027A", nullptr), FWL_OK);
    uint8_t map[FWL_MAX_PAGES];
    std::memset(map, 0xEE, sizeof map);
    // Source 2 is neither FWL_SOURCE_STORE nor FWL_SOURCE_HEX. The call fails without touching the
    // map, and the 027A image loaded before stays current.
    EXPECT_EQ(Fwl_Load(2, "017A", map), FWL_BAD_ARGUMENT);
    EXPECT_EQ(map[0], 0xEE);
    FwlProgInfo info{};
    ASSERT_EQ(Fwl_GetProgInfo(&info), FWL_OK);
    EXPECT_STREQ(info.description, "placeholder firmware for 0x27A");

    FwlDevInfo dev{};
    // No Fwl_Connect has run, so the device is not identified; Fwl_Convert still returns FWL_OK
    // with an image loaded.
    EXPECT_EQ(Fwl_GetDevInfo(&dev), FWL_NOT_IDENTIFIED);
    EXPECT_EQ(Fwl_Convert(), FWL_OK);
    EXPECT_EQ(FwlinkHeaderFromC(), FWL_OK);  // the header's layout is the same for C callers
}

TEST(FwlinkApi, CloseInvalidatesTheImage)
{
    ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, "017A", nullptr), FWL_OK);
    EXPECT_EQ(Fwl_Close(), FWL_OK);
    FwlProgInfo info{};
    EXPECT_EQ(Fwl_GetProgInfo(&info), FWL_NO_VALID_IMAGE);
    // The null check answers before the image state does: FWL_BAD_ARGUMENT, not
    // FWL_NO_VALID_IMAGE.
    EXPECT_EQ(Fwl_GetProgInfo(nullptr), FWL_BAD_ARGUMENT);
    EXPECT_EQ(Fwl_Close(), FWL_OK);  // closing twice is harmless
}

TEST(FwlinkApi, PortThatCannotBeOpenedGives5)
{
    // Ports are looked up by number as COMn entries in the folder PRAVIK_PORTS_DIR names. Three
    // numbers fail three ways: no entry (200), a link to nothing (201) and a plain file (202).
    char dir[] = "/tmp/fwlink-ports-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    ::setenv("PRAVIK_PORTS_DIR", dir, 1);
    EXPECT_EQ(Fwl_Connect(200, 0), FWL_PORT_OPEN_FAILED);  // no link and beyond the fixed ports
    const std::string link = std::string(dir) + "/COM201";
    ASSERT_EQ(::symlink("/nonexistent/tty", link.c_str()), 0);
    EXPECT_EQ(Fwl_Connect(201, 0), FWL_PORT_OPEN_FAILED);
    const std::string plain = std::string(dir) + "/COM202";
    std::fclose(std::fopen(plain.c_str(), "w"));  // a file that is not a terminal
    EXPECT_EQ(Fwl_Connect(202, 0), FWL_PORT_OPEN_FAILED);
    // After the failed connects an image is loaded but no port is open, so updating page 0 ends in
    // FWL_WRITE_FAILED.
    ASSERT_EQ(Fwl_Load(FWL_SOURCE_STORE, "017A", nullptr), FWL_OK);
    EXPECT_EQ(Fwl_UpdatePage(0), FWL_WRITE_FAILED);  // nothing to talk to: every try fails
    std::remove(plain.c_str());
    std::remove(link.c_str());
    ::rmdir(dir);
}

// A name given to port 7 replaces the COMn lookup; each name here is stored with FWL_OK yet
// refused at connect.
TEST(FwlinkApi, APortNamedByWhatCannotCarryAnUpdateGives5)
{
    // None of these is opened, and nothing goes out to the network.
    const char* const names[] = {
        "/nonexistent/tty",
        "ttyUSB0",                 // neither a path nor a URL
        "tcp://127.0.0.1:4001",    // the far line's speed cannot be set
        "modbus-tcp://127.0.0.1",  // a gateway passes Modbus only
        "rfc2217://bad host:1",    // no URL
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Fwl_NamePort(7, name), FWL_OK);
        EXPECT_EQ(Fwl_Connect(7, 0), FWL_PORT_OPEN_FAILED);
    }
    // A name one character over FWL_PORT_NAME_MAX is refused; a null name returns FWL_OK and
    // leaves port 7 unnamed again.
    const std::string tooLong(FWL_PORT_NAME_MAX + 1, '/');
    EXPECT_EQ(Fwl_NamePort(7, tooLong.c_str()), FWL_BAD_ARGUMENT);
    EXPECT_EQ(Fwl_NamePort(7, nullptr), FWL_OK);
}

}  // namespace
