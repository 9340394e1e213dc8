// The update modes, and the updates that end before a device is needed.
#include "tests/support/fake_device.h"
#include "tests/support/scripted_operator.h"
#include "tests/update/recording_loader.h"

#include "device/register_link.h"
#include "update/firmware_update.h"
#include "update/update_rules.h"

#include <gtest/gtest.h>

using namespace pravik;
using namespace pravik::testing;

namespace {

TEST(UpdateMode, ImageAndPageTotalFollowTheKind)
{
    struct Case {
        const char* identifier;
        int pages;
    };
    const Case byKind[KindCount] = {
        {"017A", 508},  {"016B", 508},  {"0168", 508},  {"0164", 508},  {"019C", 508},  {"0162", 508},
        {"027A", 1020}, {"026B", 1020}, {"029C", 1020}, {"0262", 1020}, {"0258", 1020}, {"0257", 1020},
        {"0256", 1020}, {"0255", 1020}, {"0259", 1020}, {"025B", 1020}, {"025A", 1020}, {"025C", 1020},
        {"0250", 1020}, {"0251", 1020}, {"0252", 1020}, {"0253", 1020},
    };
    for (DeviceKind kind = 0; kind < KindCount; ++kind) {
        EXPECT_EQ(ImageIdentifier(kind), QString::fromLatin1(byKind[kind].identifier)) << int(kind);
        EXPECT_EQ(PageTotal(kind), byKind[kind].pages) << int(kind);
        // Modes 1 to 22 fix the kind; 0 and 255 take the selected one.
        EXPECT_EQ(TargetKind(kind + 1, 3), kind);
    }
    EXPECT_EQ(TargetKind(UpdateModeNone, 9), 9);
    EXPECT_EQ(TargetKind(UpdateModeAny, 9), 9);
    EXPECT_EQ(SpeedChoice(true), 2);
    EXPECT_EQ(SpeedChoice(false), 0);
}

TEST(UpdateMode, UpdateButtonIsOfferedFromTheStartOnlyInTheUpdateModes)
{
    for (int mode : {1, 8, 22, 255}) {
        EXPECT_TRUE(BootloadujEnabledAtStart(mode)) << mode;
        EXPECT_EQ(BootloadujAfterKindChosen(mode), std::nullopt) << mode;
        EXPECT_TRUE(BootloadujAfterUpdate(mode, true)) << mode;
        EXPECT_TRUE(BootloadujAfterUpdate(mode, false)) << mode;
    }
    EXPECT_FALSE(BootloadujEnabledAtStart(0));
    EXPECT_EQ(BootloadujAfterKindChosen(0), false);
    // After a good update the device runs the offered firmware: nothing newer.
    EXPECT_FALSE(BootloadujAfterUpdate(0, true));
    EXPECT_TRUE(BootloadujAfterUpdate(0, false));
}

// Kinds 2 and 3 have no image: in their update modes (3 and 4) the update
// ends at the load, before any port is opened.
TEST(FirmwareUpdate, KindsWithoutAnImageEndWithLoaderResultOne)
{
    for (int mode : {3, 4}) {
        SCOPED_TRACE(mode);
        ScriptedOperator op;
        ConfigImage image;
        const DeviceKind kind = UpdateKindOf(mode);
        image.SelectKind(kind);
        RegisterLink link(op);
        DeviceOperations ops(image, link, op);
        ops.setUpdateMode(mode);
        RecordingLoader loader;
        FirmwareUpdate update(image, link, ops, op, &loader);
        QList<int> sleeps;
        update.setSleep([&sleeps](int ms) { sleeps << ms; });

        const TaskOutcome outcome = update.BootloadujClick(LinkTarget{5, 9600, 1}, false);
        EXPECT_FALSE(outcome);
        // The loader's number is the error's detail, the port the task's.
        ASSERT_TRUE(outcome.error());
        EXPECT_EQ(outcome.error()->id, eiBootloaderError);
        EXPECT_EQ(outcome.error()->detail, QStringLiteral("1"));
        EXPECT_EQ(outcome.error()->port, std::optional<int>(5));
        EXPECT_EQ(loader.calls,
                  (QStringList{QStringLiteral("load ") + ImageIdentifier(kind) + QStringLiteral(" = 1"),
                               QStringLiteral("close")}));
        EXPECT_EQ(op.errors, QStringList{QStringLiteral("Bootloader - error no: 1")});
        EXPECT_EQ(sleeps, QList<int>{500});
        EXPECT_EQ(op.taskPanel, QStringLiteral("Updating software"));
        EXPECT_EQ(op.statePanel, QStringLiteral("ERROR"));
        // The dialog showed the label, the bar and the cancel button, and is
        // back to the label only, hidden; the commands are back.
        const QStringList& e = op.events;
        EXPECT_LT(e.indexOf(QStringLiteral("dialog shows: label+bar+cancel")),
                  e.indexOf(QStringLiteral("dialog: shown")));
        EXPECT_TRUE(e.contains(QStringLiteral("range: 508")));
        EXPECT_TRUE(e.contains(QStringLiteral("label: Code reading...")));
        EXPECT_EQ(e.mid(e.size() - 4),
                  (QStringList{QStringLiteral("capability: update on"), QStringLiteral("dialog shows: label"),
                               QStringLiteral("dialog: hidden"), QStringLiteral("commands: on")}));
        EXPECT_FALSE(update.isRunning());
    }
}

// The image is loaded, then the port cannot be opened for the restart
// request: after a check that found the device (the adapter pulled in the
// pause before the load), and in a kind update mode, where the port is first
// opened there. The update ends with the port's error, the loader released
// and nothing asked of the device.
TEST(FirmwareUpdate, PortThatCannotBeOpenedForTheRestartRequestReleasesTheLoader)
{
    constexpr DeviceKind kind = 19;
    for (const int mode : {int(UpdateModeNone), kind + 1}) {
        SCOPED_TRACE(mode);
        ScriptedOperator op;
        ConfigImage image;
        image.SelectKind(kind);
        FakeDevice device(op, FakeDevice::defaultProfile(kind));
        device.portPresent = mode == UpdateModeNone;
        DeviceOperations ops(image, device, op);
        ops.setUpdateMode(mode);
        RecordingLoader loader;
        FirmwareUpdate update(image, device, ops, op, &loader);
        update.setSleep([&device](int) { device.portPresent = false; });

        EXPECT_FALSE(update.BootloadujClick(LinkTarget{5, 9600, 1}, false));
        EXPECT_EQ(loader.calls,
                  (QStringList{QStringLiteral("load ") + ImageIdentifier(kind) + QStringLiteral(" = 0"),
                               QStringLiteral("close")}));
        EXPECT_EQ(op.errors, QStringList{QStringLiteral("Cannot open COM port 5")});
        EXPECT_EQ(op.statePanel, QStringLiteral("ERROR"));
        EXPECT_FALSE(device.isOpen());
        // The check's identification at most; no restart request.
        for (const QString& request : device.requests())
            EXPECT_TRUE(request.contains(QStringLiteral(" 3 "))) << request.toStdString();
        EXPECT_EQ(op.events.mid(op.events.size() - 3),
                  (QStringList{QStringLiteral("dialog shows: label"), QStringLiteral("dialog: hidden"),
                               QStringLiteral("commands: on")}));
        EXPECT_FALSE(update.isRunning());
    }
}

}  // namespace
