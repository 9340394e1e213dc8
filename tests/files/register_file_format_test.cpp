/*
 * Tests the register file format and the register check. Raw bytes are decoded into register and
 * value records, and the first records must pass the header test. The device code is read from the
 * header, and a header can be written for a kind. CheckRegister is tested on its own and through
 * ValidateRegisterList, which turns bad register numbers into text. Header() gives the five valid
 * header records that each test starts from and alters.
 */
#include "files/register_file_format.h"
#include "files/register_list_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace pravik {
namespace {

// A minimal file for kind 0 made with firmware 0.0: the five header records.
std::vector<RegisterEntry> Header(std::uint16_t version = 0, std::uint16_t build = 0)
{
    // Order matters: HeaderAccepted reads records 0 and 1, and FileDeviceCode reads the values of
    // records 2 and 3 by position.
    return {{0, 0}, {33, 0x7A}, {40, version}, {41, build}, {44, 8}};
}

TEST(RegisterFileFormat, DecodesWholeLittleEndianRecordsAndIgnoresATrailingPart)
{
    // Eleven bytes make two four-byte records and three left over. Each record is register then
    // value, low byte first, so 0x21 0x00 gives 33, 0x7A 0x01 gives 0x017A and 0x34 0x12 gives
    // 0x1234, while 0xAA 0xBB 0xCC are dropped.
    const std::vector<std::uint8_t> bytes = {0x21, 0x00, 0x7A, 0x01, 0xFF, 0xFF,
                                             0x34, 0x12, 0xAA, 0xBB, 0xCC};
    const auto records = DecodeRegisterRecords(bytes);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].reg, 33);
    EXPECT_EQ(records[0].value, 0x017A);
    EXPECT_EQ(records[1].reg, 0xFFFF);
    EXPECT_EQ(records[1].value, 0x1234);
    EXPECT_TRUE(DecodeRegisterRecords({}).empty());
}

TEST(RegisterFileFormat, HeaderTestCountsRecordsAndChecksTheFirstTwo)
{
    // resize pads the five header records with register 17 value 0, or cuts them when n is below
    // 5, so n is the record count HeaderAccepted sees.
    auto withRecords = [](std::size_t n) {
        std::vector<RegisterEntry> r = Header();
        r.resize(n, RegisterEntry{17, 0});
        return r;
    };
    EXPECT_FALSE(HeaderAccepted({}));
    // The accepted count runs from 4 to 257 records; 3 and 258 are refused.
    EXPECT_FALSE(HeaderAccepted(withRecords(3)));
    EXPECT_TRUE(HeaderAccepted(withRecords(4)));
    EXPECT_TRUE(HeaderAccepted(withRecords(257)));
    EXPECT_FALSE(HeaderAccepted(withRecords(258)));

    // Record 0 must be exactly register 0 value 0. Record 1 must be register 33 with a known
    // identification byte in its low byte: 0xFF51 passes on its 0x51, while 0x0154 fails on 0x54.
    struct {
        const char* name;
        RegisterEntry record0, record1;
        bool accepted;
    } const cases[] = {
        {"only the low byte of the identification counts", {0, 0}, {33, 0x017A}, true},
        {"high byte ignored", {0, 0}, {33, 0xFF51}, true},
        {"0x54 is no kind", {0, 0}, {33, 0x0154}, false},
        {"record 0 must be (0, 0)", {0, 1}, {33, 0x7A}, false},
        {"record 0 register must be 0", {17, 0}, {33, 0x7A}, false},
        {"record 1 must be register 33", {0, 0}, {34, 0x7A}, false},
    };
    // Each case starts from a valid header and swaps only the first two records.
    for (const auto& c : cases) {
        auto r = Header();
        r[0] = c.record0;
        r[1] = c.record1;
        EXPECT_EQ(HeaderAccepted(r), c.accepted) << c.name;
    }
}

TEST(RegisterFileFormat, FileCodeTakesVersionAndBuildByPosition)
{
    // The low byte of the code is the identification byte, and the high byte follows from the
    // version and build. Version 0x0300 with build 978 gives 0x027A, build 977 gives 0x017A, and
    // version 0x0301 with build 0 gives 0x027A again.
    auto file = Header(0x0300, 978);
    EXPECT_EQ(FileDeviceCode(file), 0x027A);
    file[3].value = 977;
    EXPECT_EQ(FileDeviceCode(file), 0x017A);
    // Registers of records 2 and 3 do not matter.
    file = Header(0x0301, 0);
    // Changing only the registers leaves the code as it was, so the values are read by position.
    file[2].reg = 0x1234;
    file[3].reg = 0x4321;
    EXPECT_EQ(FileDeviceCode(file), 0x027A);
}

TEST(RegisterFileFormat, HeaderRecordsMarkKindVersionAndChannelCount)
{
    // For kind 16 the identification byte is 0x5A. The channel count 8 goes to register 44, and
    // the version word and build go to registers 40 and 41.
    const auto h = HeaderRecords(16, 8, {0x0334, 12});
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {33, 0x5A}, {40, 0x0334}, {41, 12}, {44, 8}};
    ASSERT_EQ(h.size(), expected.size());
    for (std::size_t i = 0; i < h.size(); ++i) {
        EXPECT_EQ(h[i].reg, expected[i].first) << i;
        EXPECT_EQ(h[i].value, expected[i].second) << i;
    }
}

TEST(RegisterListCheck, RegisterTable)
{
    using V = RegisterVerdict;
    // Signed registers take negative values written as their 16-bit wrap, such as -9999 as 0xD8F1.
    // Register 64 + 16 * c is the input type of channel c, so 176 is channel 7; 195 + 8 * 7 = 251
    // is offset 3 of alarm block 7.
    struct {
        std::uint16_t reg;
        std::uint16_t value;
        DeviceKind kind;
        V verdict;
    } const cases[] = {
        // Device-wide registers at their limits.
        {17, 1, 0, V::Valid},
        {17, 2, 0, V::OutOfRange},
        {18, 20, 0, V::Valid},
        {19, 21, 0, V::OutOfRange},
        {20, 4, 0, V::Valid},
        {20, 5, 0, V::OutOfRange},
        {33, 0x0153, 0, V::Valid},
        {33, 0x0054, 0, V::OutOfRange},
        {40, 0xFFFF, 0, V::Valid},
        {41, 0xFFFF, 0, V::Valid},
        {44, 8, 0, V::Valid},
        {44, 9, 0, V::OutOfRange},
        {48, 255, 0, V::Valid},
        {48, 256, 0, V::OutOfRange},
        {49, 3, 0, V::OutOfRange},
        {50, 14, 0, V::Valid},
        {50, 15, 0, V::OutOfRange},
        {51, 2, 0, V::OutOfRange},
        {52, 255, 0, V::Valid},
        // Unknown numbers, whatever their value.
        {0, 0, 0, V::Unknown},
        {16, 0, 0, V::Unknown},
        {21, 0, 0, V::Unknown},
        {32, 0, 0, V::Unknown},
        {34, 0, 0, V::Unknown},
        {39, 0, 0, V::Unknown},
        {42, 0, 0, V::Unknown},
        {43, 0, 0, V::Unknown},
        {45, 0, 0, V::Unknown},
        {47, 0, 0, V::Unknown},
        {53, 0, 0, V::Unknown},
        {63, 0, 0, V::Unknown},
        {198, 0, 0, V::Unknown},
        {255, 0, 0, V::Unknown},
        {270, 0, 0, V::Unknown},
        {271, 0, 0, V::Unknown},
        {286, 0, 0, V::Unknown},
        {319, 0, 0, V::Unknown},
        {448, 0, 0, V::Unknown},
        {0xFFF7, 0, 0, V::Unknown},
        {0xFFFF, 0xFFFF, 0, V::Unknown},
        // Channel blocks: input type by kind.
        {64, 2, 0, V::Valid},
        {64, 3, 0, V::OutOfRange},
        {64 + 16 * 7, 3, 1, V::Valid},
        {64, 4, 1, V::OutOfRange},
        {64, 6, 18, V::Valid},
        {64, 7, 18, V::OutOfRange},
        {64, 10, 16, V::Valid},
        {64, 11, 17, V::OutOfRange},
        {64, 15, 21, V::Valid},
        {64, 16, 19, V::OutOfRange},
        {64, 4, 14, V::Valid},
        {64, 5, 15, V::OutOfRange},
        // Display range, decimal point, filter.
        {65, static_cast<std::uint16_t>(-9999), 0, V::Valid},
        {66, static_cast<std::uint16_t>(-10000), 0, V::OutOfRange},
        {66, 10000, 0, V::OutOfRange},
        {67, 3, 0, V::Valid},
        {67, 4, 0, V::OutOfRange},
        {68, 5, 0, V::Valid},
        {68, 6, 0, V::OutOfRange},
        // Lower extension or bias, upper extension, by kind.
        {69, 399, 0, V::Valid},
        {69, 400, 0, V::OutOfRange},
        {69, static_cast<std::uint16_t>(-1), 0, V::OutOfRange},
        {69, 199, 14, V::Valid},
        {69, 200, 14, V::OutOfRange},
        {69, static_cast<std::uint16_t>(-99), 16, V::Valid},
        {69, static_cast<std::uint16_t>(-100), 16, V::OutOfRange},
        {69, static_cast<std::uint16_t>(-9999), 2, V::Valid},
        {69, static_cast<std::uint16_t>(-99), 1, V::Valid},
        {69, 100, 1, V::OutOfRange},
        {70, static_cast<std::uint16_t>(-9999), 2, V::Valid},
        {70, 399, 19, V::Valid},
        {70, 400, 19, V::OutOfRange},
        {70, 199, 0, V::Valid},
        {70, 200, 0, V::OutOfRange},
        // Name and unit take anything; temperature unit and sensor bias.
        {71, 0xFFFF, 0, V::Valid},
        {77, 0xFFFF, 0, V::Valid},
        {78, 1, 16, V::Valid},
        {78, 2, 16, V::OutOfRange},
        {79, 99, 16, V::Valid},
        {79, 150, 16, V::OutOfRange},
        {79, static_cast<std::uint16_t>(-100), 16, V::OutOfRange},
        // Alarm blocks.
        {192, 1, 6, V::Valid},
        {192, 2, 6, V::OutOfRange},
        {195 + 8 * 7, 2, 6, V::OutOfRange},
        {193, static_cast<std::uint16_t>(-9999), 6, V::Valid},
        {197, 10000, 6, V::OutOfRange},
        // Outputs.
        {256, 2, 6, V::Valid},
        {272, 3, 6, V::OutOfRange},
        {257, 1, 6, V::Valid},
        {273, 2, 6, V::OutOfRange},
        {258, 4, 6, V::Valid},
        {281, 5, 6, V::OutOfRange},
        {266, 9990, 6, V::Valid},
        {285, 9991, 6, V::OutOfRange},
        // RTD connection: 1 or 2 for the kinds that have it.
        {320, 1, 19, V::Valid},
        {320 + 16 * 7, 2, 21, V::Valid},
        {320, 0, 19, V::OutOfRange},
        {336, 3, 21, V::OutOfRange},
        {320, 0, 0, V::Valid},
        {321, 0xFFFF, 19, V::Valid},
        {447, 0xFFFF, 19, V::Valid},
    };
    // All rows share one expectation, so the message names the register, value and kind of the
    // failing row.
    for (const auto& c : cases)
        EXPECT_EQ(CheckRegister(c.reg, c.value, c.kind), c.verdict)
            << "register " << c.reg << " value " << c.value << " kind " << int(c.kind);
}

TEST(RegisterListCheck, ListsBadRegistersInReverseFileOrder)
{
    auto list = Header();
    list.push_back({21, 0});
    list.push_back({22, 0});
    // Record 4 is register 44, whose value 9 is one over its limit of 8.
    list[4].value = 9;
    const auto v = ValidateRegisterList(list, 0, {});
    EXPECT_TRUE(v.refused());
    EXPECT_FALSE(v.newer);
    // Unknown numbers come out as four-digit hex joined by ", " in reverse file order: 22 (0x0016)
    // before 21 (0x0015).
    EXPECT_EQ(v.unknown, "0x0016, 0x0015");
    EXPECT_EQ(v.outOfRange, "0x002C");
}

TEST(RegisterListCheck, FirstEntryIsNeverReportedAsUnknown)
{
    // Two equal entries give one report, because the first entry is exempt from the unknown check.
    // This keeps a header's register 0, which CheckRegister itself calls unknown, out of the list.
    std::vector<RegisterEntry> list = {{0x1234, 7}, {0x1234, 7}};
    const auto v = ValidateRegisterList(list, 0, {});
    EXPECT_EQ(v.unknown, "0x1234");
}

// A file is newer when its version word is above the current one, or equal to it with a higher
// build. The build counts only when the words are equal, so 0x0300 build 978 is older than 0x0340
// build 5. A default-constructed current version counts below 0x0001 build 0.
TEST(RegisterListCheck, NewerFileForgivesUnknownRegistersButNotBadValues)
{
    struct {
        const char* name;
        FirmwareVersion file, current;
        bool newer;
    } const cases[] = {
        {"same", {0x0334, 5}, {0x0334, 5}, false},
        {"older", {0x0300, 1}, {0x0334, 5}, false},
        {"version word above", {0x0335, 0}, {0x0334, 5}, true},
        {"same version word, build above", {0x0334, 6}, {0x0334, 5}, true},
        {"older version word, build above", {0x0300, 978}, {0x0340, 5}, false},
        {"version word above, build below", {0x0341, 1}, {0x0340, 5}, true},
        {"any version above no lookup", {0x0001, 0}, {}, true},
    };
    for (const auto& c : cases) {
        auto list = Header(c.file.word, c.file.build);
        // Register 0x0200 is unknown, and only a newer file lets it pass, so the list is refused
        // exactly when the file is not newer.
        list.push_back({0x0200, 1});
        auto v = ValidateRegisterList(list, 0, c.current);
        EXPECT_EQ(v.newer, c.newer) << c.name;
        EXPECT_EQ(v.refused(), !c.newer) << c.name;

        // Register 17 with value 2 is one over its limit of 1, and a bad value is refused even
        // from a newer file.
        list.push_back({17, 2});
        v = ValidateRegisterList(list, 0, c.current);
        EXPECT_TRUE(v.refused()) << c.name;
        EXPECT_EQ(v.outOfRange, "0x0011") << c.name;
    }
}

TEST(RegisterListCheck, CleanListPasses)
{
    auto list = Header();
    list.push_back({48, 0xFF});
    // Register 48 at its limit of 255 and input type 2, the highest for kind 0, leave nothing to
    // report.
    list.push_back({64, 2});
    const auto v = ValidateRegisterList(list, 0, {});
    EXPECT_FALSE(v.refused());
    EXPECT_TRUE(v.unknown.empty());
    EXPECT_TRUE(v.outOfRange.empty());
}

}  // namespace
}  // namespace pravik
