// The DeviceLink contract (device_link_contract.h): the same cases, the same
// expectations, whichever link runs them.
#include "tests/device/device_link_contract.h"

#include "tests/support/printers.h"
#include "tests/support/request_log.h"

#include <vector>

using namespace pravik;
using namespace pravik::testing;

namespace {

// Copies `count` words starting at `words` into a vector, so an array can be compared by value and
// printed whole when an expectation fails; `words` must hold at least `count` entries.
std::vector<std::uint16_t> Words(const std::uint16_t* words, int count)
{
    return {words, words + count};
}

// The link starts closed, so the failed open at AbsentPort and the two transfers after it happen
// with no connection. Only the read after the two opens reaches the device, which is why the log
// holds a single line at the end.
TEST_F(DeviceLinkContract, OpensOnlyAPortWithADeviceAndTransfersOnlyWhileOpen)
{
    auto rig = start();
    DeviceLink& link = rig->link();
    std::uint16_t word = 0;

    // Nothing on the port: one message naming the port, and no connection.
    link.OpenLink(LinkRig::AbsentPort, LinkRig::Speed);
    EXPECT_FALSE(link.isOpen());
    // ASSERT rather than EXPECT, because the next line indexes errors[0] and must not run on an
    // empty list.
    ASSERT_EQ(rig->op.errors.size(), 1);
    EXPECT_TRUE(
        rig->op.errors[0].startsWith(QStringLiteral("Cannot open COM port %1").arg(LinkRig::AbsentPort)))
        << rig->op.errors[0].toStdString();

    // Not open: a transfer fails without a message of its own and reaches
    // no device.
    rig->op.clearRecord();
    // Register 33 is 0x21 in the request log. Address 255 is one the device always answers, so the
    // failure comes from the closed link and not from the address.
    EXPECT_EQ(link.ReadRegisters(255, 33, 1, &word), LinkFailed);
    EXPECT_FALSE(link.CheckLinkResult(LinkFailed));
    // CheckLinkResult turns the failure into false and an ERROR state. For LinkFailed it adds no
    // "error:" event, unlike LinkNoResponse and LinkException in the tests below.
    EXPECT_EQ(rig->op.events, QStringList{QStringLiteral("state: ERROR")});

    // Opening an open link opens it anew; closing twice is harmless.
    rig->op.clearRecord();
    // A second open sends nothing to the device; the log below shows only the read that follows.
    rig->open();
    rig->open();
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(link.ReadRegisters(255, 33, 1, &word), LinkOk);
    link.CloseLink();
    EXPECT_FALSE(link.isOpen());
    link.CloseLink();
    EXPECT_FALSE(link.isOpen());
    // A write after close fails the same way a read does, and it never reaches the log.
    EXPECT_EQ(link.WriteRegister(255, 17, 1), LinkFailed);
    EXPECT_TRUE(rig->op.errors.isEmpty()) << rig->op.errors.join(QLatin1Char('|')).toStdString();
    // requests() returns only what the device heard since the rig started. That is the one read
    // from the open stretch; neither the failed read before it nor the failed write after it
    // appears.
    EXPECT_EQ(rig->requests(), QStringList{Read(255, 0x21, 1)});
}

TEST_F(DeviceLinkContract, AnswersItsOwnAddressAnd255AndNoOther)
{
    // The device answers on 17 and on 255; the version 0x0301 and build 980 are what registers 40
    // and 41 give back.
    auto rig = start({.address = 17, .kind = 6, .version = 0x0301, .build = 980});
    DeviceLink& link = rig->link();
    rig->open();

    std::uint16_t id = 0;
    ASSERT_EQ(link.ReadRegisters(255, 33, 1, &id), LinkOk);
    // The identification word the kind-6 device gives in register 33.
    EXPECT_EQ(id, 0x7A);
    std::uint16_t info[6] = {};
    // Registers 40 to 45 (0x28 to 0x2D) are read as one block. Offset 0 holds the version, offset
    // 1 the build, and offset 4 (register 44) the channel count.
    ASSERT_EQ(link.ReadRegisters(17, 40, 6, info), LinkOk);
    EXPECT_EQ(info[0], 0x0301);
    EXPECT_EQ(info[1], 980);
    EXPECT_EQ(info[4], 8);  // channels

    // Another slave's address is not heard.
    EXPECT_EQ(link.ReadRegisters(18, 33, 1, &id), LinkNoResponse);
    EXPECT_FALSE(link.CheckLinkResult(LinkNoResponse));
    // Only the CheckLinkResult call produces a message; the failed read itself adds none.
    ASSERT_EQ(rig->op.errors.size(), 1);
    EXPECT_TRUE(rig->op.errors[0].startsWith(QStringLiteral("Communication error: Device not responding")))
        << rig->op.errors[0].toStdString();
    // The read addressed to 18 is missing from the log, because the device records only requests
    // it hears.
    EXPECT_EQ(rig->requests(), (QStringList{Read(255, 0x21, 1), Read(17, 0x28, 6)}));
}

TEST_F(DeviceLinkContract, WritesGoOutAsFunction6ForOneRegisterAnd16ForABlock)
{
    auto rig = start({.address = 17, .kind = 6, .version = 0x0301, .build = 980});
    DeviceLink& link = rig->link();
    rig->open();

    // The four words go to 48 to 51. The one-word block written later puts block[0], 0x00FF, at
    // 52, so reading 48 to 52 gives FF, 1, 9, 1, FF.
    const std::uint16_t block[4] = {0x00FF, 1, 9, 1};
    EXPECT_EQ(link.WriteRegisters(17, 48, 4, block), LinkOk);
    // A single-register write goes out as function 6 (WriteOne); WriteRegisters goes out as
    // function 16 (WriteMany) even for a count of one, as the third line of the log shows.
    EXPECT_EQ(link.WriteRegister(255, 17, 1), LinkOk);
    EXPECT_EQ(link.WriteRegisters(255, 52, 1, block), LinkOk);  // a block of one is still a block
    std::uint16_t back[5] = {};
    ASSERT_EQ(link.ReadRegisters(255, 48, 5, back), LinkOk);
    EXPECT_EQ(Words(back, 5), (std::vector<std::uint16_t>{0xFF, 1, 9, 1, 0xFF}));
    // A 16-register block at the top of a channel.
    std::uint16_t channel[16] = {};
    EXPECT_EQ(link.ReadRegisters(17, 0xB0, 16, channel), LinkOk);

    // The log keeps call order, with addresses in hex: 48 is 0x30, 17 is 0x11, 52 is 0x34.
    EXPECT_EQ(rig->requests(),
              (QStringList{WriteMany(17, 0x30, {0xFF, 1, 9, 1}), WriteOne(255, 0x11, 1),
                           WriteMany(255, 0x34, {0xFF}), Read(255, 0x30, 5), Read(17, 0xB0, 16)}));
    EXPECT_TRUE(rig->op.errors.isEmpty()) << rig->op.errors.join(QLatin1Char('|')).toStdString();
}

TEST_F(DeviceLinkContract, RefusalsAreExceptionsWhoseCodeReachesTheMessage)
{
    // Kind 0 has no outputs, firmware 1.20 no language register to read;
    // register 0x30 answers exception 8 whatever is asked.
    auto rig = start({.kind = 0, .version = 0x0120, .exceptions = {{0x30, 8}}});
    DeviceLink& link = rig->link();
    rig->open();

    std::uint16_t w[14] = {};
    // Each result is computed while the array is brace-initialised, which runs left to right, so
    // the requests reach the device in the listed order.
    const struct {
        const char* what;
        LinkResult result;
    } refusals[] = {
        {"registers the device does not have", link.ReadRegisters(255, 0x100, 14, w)},
        {"a register of newer firmware", link.ReadRegisters(255, 0xFFF7, 1, w)},
        {"a block past the last register", link.ReadRegisters(255, 0xFFFF, 2, w)},
        {"the register that refuses", link.WriteRegister(255, 48, 1)},
        {"a read-only register", link.WriteRegister(255, 40, 1)},
    };
    for (const auto& r : refusals) {
        // Names the failing refusal in the gtest output, since all five share one expectation.
        SCOPED_TRACE(r.what);
        // A refusal comes back as LinkException, never as LinkFailed or LinkNoResponse: the device
        // heard it and answered.
        EXPECT_EQ(r.result, LinkException);
    }
    // The code of the last one is the one reported.
    EXPECT_FALSE(link.CheckLinkResult(LinkException));
    // Register 0x30 is in the exception map, so this write gets code 8. The second message shows
    // 08h because the link reports the code of its latest exception.
    EXPECT_EQ(link.WriteRegister(255, 48, 1), LinkException);
    EXPECT_FALSE(link.CheckLinkResult(LinkException));
    // Each CheckLinkResult(LinkException) adds a state event and then an error event, so two
    // checks give four events.
    EXPECT_EQ(
        rig->op.events,
        (QStringList{QStringLiteral("state: ERROR"),
                     QStringLiteral("error: Device error: Modbus exception (02h - Illegal register address)"),
                     QStringLiteral("state: ERROR"),
                     QStringLiteral("error: Device error: Modbus exception (08h - No write permission - "
                                    "check 23h register)")}));
    // Refused requests were heard all the same.
    EXPECT_EQ(rig->requests(),
              (QStringList{Read(255, 0x100, 14), Read(255, 0xFFF7, 1), Read(255, 0xFFFF, 2),
                           WriteOne(255, 0x30, 1), WriteOne(255, 0x28, 1), WriteOne(255, 0x30, 1)}));
}

TEST_F(DeviceLinkContract, ExceptionCodesFrom0x80UpKeepTheirValue)
{
    // 0xA0 has bit 7 set.
    auto rig = start({.exceptions = {{0x30, 0xA0}}});
    DeviceLink& link = rig->link();
    rig->open();

    std::uint16_t w = 0;
    // The exception map answers reads too, not only writes.
    EXPECT_EQ(link.ReadRegisters(255, 0x30, 1, &w), LinkException);
    EXPECT_FALSE(link.CheckLinkResult(LinkException));
    // The message shows A0h: the whole byte reaches the text, not a value with bit 7 cleared.
    EXPECT_EQ(rig->op.errors,
              QStringList{QStringLiteral("Device error: Modbus exception (A0h - Possible exceed "
                                         "of upper border range, see manual)")});
}

TEST_F(DeviceLinkContract, ALockedDeviceRefusesWritesAndStillAnswersReads)
{
    auto rig = start({.locked = true});
    DeviceLink& link = rig->link();
    rig->open();

    const std::uint16_t block[2] = {0x00FF, 1};
    EXPECT_EQ(link.WriteRegisters(255, 48, 2, block), LinkException);
    // Writing the permission register 0x23 is refused as well, so a locked device cannot be
    // unlocked over the link.
    EXPECT_EQ(link.WriteRegister(255, 0x23, 1), LinkException);  // the permission register too
    EXPECT_FALSE(link.CheckLinkResult(LinkException));
    // One message only: both refusals are followed by a single CheckLinkResult.
    EXPECT_EQ(rig->op.errors, QStringList{QStringLiteral("Device error: Modbus exception (08h - No write "
                                                         "permission - check 23h register)")});
    // Starts at 1 so that the expectation below proves the read wrote 0.
    std::uint16_t permission = 1;
    ASSERT_EQ(link.ReadRegisters(255, 0x23, 1, &permission), LinkOk);
    EXPECT_EQ(permission, 0);
}

}  // namespace
