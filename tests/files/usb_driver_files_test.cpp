// Controller firmware files: their names, the scan of the program folder,
// the label that shows the newest file, and when the update group shows.
#include "tests/files/file_test_support.h"

#include "files/usb_driver_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

using namespace pravik;
using namespace pravik::testing;

namespace {

TEST(UsbDriverFiles, FileNamesGiveGenerationAndVersion)
{
    struct Case {
        const char* name;
        int generation;  // 0: not a controller firmware file
        int major, minor;
    };
    // A name in the MM_mm form, two hex digits each, is generation 1. A name in the K_M_mm form,
    // with K of 1 or 2, one hex digit for M and two for mm, gives generation K. Case is ignored. A
    // K of 0 or 3, a non-hex digit, a one-digit minor, an empty version or another extension is
    // refused.
    const Case cases[] = {
        {"ftrfb_main_03_05.ftd", 1, 3, 0x05},    {"ftrfb_main_1_3_07.ftd", 1, 3, 0x07},
        {"ftrfb_main_2_1_0A.ftd", 2, 1, 0x0A},   {"FTRFB_MAIN_2_f_ff.FTD", 2, 0xF, 0xFF},
        {"ftrfb_main_0A_10.ftd", 1, 0x0A, 0x10}, {"ftrfb_main_x.ftd", 0, 0, 0},
        {"ftrfb_main_1_G_00.ftd", 0, 0, 0},      {"ftrfb_main_3_1_00.ftd", 0, 0, 0},
        {"ftrfb_main_1_3_0.ftd", 0, 0, 0},       {"ftrfb_main_0.ftd", 0, 0, 0},
        {"ftrfb_main_1_3_07.txt", 0, 0, 0},      {"ftrfb_main_.ftd", 0, 0, 0},
        {"ftrfb_main_0_3_07.ftd", 0, 0, 0},  // K 0 is the MM_mm form: major "0_"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<UsbDriverFileName> parsed = ParseUsbDriverFileName(QString::fromLatin1(c.name));
        // ASSERT ends the whole test at the first case whose acceptance is wrong, so later cases
        // go unchecked.
        ASSERT_EQ(parsed.has_value(), c.generation != 0);
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->generation, c.generation);
        EXPECT_EQ(parsed->major, c.major);
        EXPECT_EQ(parsed->minor, c.minor);
    }
}

TEST(UsbDriverFiles, ScanKeepsTheNewestFileOfEachGeneration)
{
    QTemporaryDir dir;
    // Version 3.07 appears in both name forms, and neither the invalid names nor the dot-named
    // file with 9.99 may be chosen.
    for (const char* name :
         {"ftrfb_main_03_05.ftd", "ftrfb_main_1_3_07.ftd", "ftrfb_main_03_07.ftd", "ftrfb_main_2_1_0A.ftd",
          "ftrfb_main_2_0_FF.ftd", "ftrfb_main_x.ftd", "ftrfb_main_1_G_00.ftd", ".ftrfb_main_1_9_99.ftd"})
        WriteFile(dir.filePath(QString::fromLatin1(name)), "x");
    QDir(dir.path()).mkdir(QStringLiteral("ftrfb_main_2_9_99.ftd"));  // a folder is no file

    const UsbDriverFiles files = ScanUsbDriverFiles(dir.path());
    // 3.07 twice: the first in name order stays.
    EXPECT_EQ(files.firstGeneration.generation, 1);
    EXPECT_EQ(files.firstGeneration.major, 3);
    EXPECT_EQ(files.firstGeneration.minor, 7);
    EXPECT_EQ(files.firstGeneration.path, dir.filePath(QStringLiteral("ftrfb_main_03_07.ftd")));
    EXPECT_EQ(files.secondGeneration.generation, 2);
    EXPECT_EQ(files.secondGeneration.major, 1);
    EXPECT_EQ(files.secondGeneration.minor, 0x0A);
    // For generation 2, 1.0A beats 0.FF, because the major is compared before the minor.
    EXPECT_EQ(files.secondGeneration.path, dir.filePath(QStringLiteral("ftrfb_main_2_1_0A.ftd")));

    // A file of version 0.00 makes the generation seen, but gives no path.
    QTemporaryDir zero;
    // Only a 0.00 file exists here, so generation 2 is seen but gets no path, and generation 1
    // stays 0.
    WriteFile(zero.filePath(QStringLiteral("ftrfb_main_2_0_00.ftd")), "x");
    const UsbDriverFiles onlyZero = ScanUsbDriverFiles(zero.path());
    EXPECT_EQ(onlyZero.secondGeneration.generation, 2);
    EXPECT_TRUE(onlyZero.secondGeneration.path.isEmpty());
    EXPECT_EQ(onlyZero.firstGeneration.generation, 0);
}

// The program's folder, then an installed program's data folder: the newest
// file of each generation over both, and of equal versions the program's.
TEST(UsbDriverFiles, ProgramFolderThenTheDataFolderOfAnInstall)
{
    QTemporaryDir prefix;
    QDir(prefix.path()).mkpath(QStringLiteral("bin"));
    QDir(prefix.path()).mkpath(QStringLiteral("share/pravik"));
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    const QString data = prefix.filePath(QStringLiteral("share/pravik"));
    // The program's folder comes first, then share/pravik beside its parent bin folder.
    EXPECT_EQ(UsbDriverFolders(bin), (QStringList{bin, data}));

    // Version 1.3.05 lies in both folders, and the copy in bin wins since bin comes first in the
    // list. Generation 2 comes only from the data folder.
    for (const auto& [folder, name] : {std::pair{bin, "ftrfb_main_1_3_05.ftd"},
                                       {data, "ftrfb_main_1_3_05.ftd"},
                                       {data, "ftrfb_main_2_1_0A.ftd"}}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        // Opening for writing creates the file empty; the name alone is what these cases vary.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const UsbDriverFiles files = ScanUsbDriverFiles(UsbDriverFolders(bin));
    EXPECT_EQ(files.firstGeneration.path, bin + QStringLiteral("/ftrfb_main_1_3_05.ftd"));
    EXPECT_EQ(files.secondGeneration.path, data + QStringLiteral("/ftrfb_main_2_1_0A.ftd"));
}

TEST(UsbDriverFiles, LabelShowsTheNewestFileForTheDevicesGeneration)
{
    UsbDriverFiles files;
    files.firstGeneration = {1, 3, 5, QStringLiteral("/opt/pravik/ftrfb_main_1_3_05.ftd")};
    // The text is the chip name, two spaces and "v", then the generation, the major in hex and the
    // minor as two hex digits. A generation with no file, here 0, 2 and 3, gives " not exist" with
    // its leading space.
    EXPECT_EQ(UsbDriverFileText(files, 1), QStringLiteral("VNC1L  v1.3.05"));
    EXPECT_EQ(UsbDriverFileText(files, 2), QStringLiteral(" not exist"));
    EXPECT_EQ(UsbDriverFileText(files, 0), QStringLiteral(" not exist"));
    files.secondGeneration = {2, 0xA, 0xB, QStringLiteral("/opt/pravik/ftrfb_main_2_A_0B.ftd")};
    EXPECT_EQ(UsbDriverFileText(files, 2), QStringLiteral("VNC2L  v2.A.0B"));
    EXPECT_EQ(UsbDriverFileText(files, 3), QStringLiteral(" not exist"));
}

TEST(UsbDriverFiles, NamesOnTheFlashDisk)
{
    // The argument is zero-padded to two decimal digits.
    EXPECT_EQ(ConfigurationFileName(0), QStringLiteral("CFG_Q00.dlc"));
    EXPECT_EQ(ConfigurationFileName(9), QStringLiteral("CFG_Q09.dlc"));
    EXPECT_EQ(ConfigurationFileName(21), QStringLiteral("CFG_Q21.dlc"));
    EXPECT_EQ(ControllerFileName(1), QStringLiteral("ftrfb.ftd"));
    // Only generation 1 gets ftrfb.ftd; every other value tested, 0 included, gets FTRFBV2.FTD.
    for (int generation : {0, 2, 3})
        EXPECT_EQ(ControllerFileName(generation), QStringLiteral("FTRFBV2.FTD"));
    // In the controller word the high byte gives the generation and major, and the low byte gives
    // the minor. Here 0x12 is generation 2 major 2; below, 0x03 is generation 1 major 3 and 0x11
    // is generation 2 major 1. A word of 0 gives generation 0.
    const UsbControllerVersion v = UsbControllerVersionOf(0x120A);
    EXPECT_EQ(v.generation, 2);
    EXPECT_EQ(v.major, 2);
    EXPECT_EQ(v.minor, 0x0A);
    EXPECT_EQ(UsbControllerVersionOf(0).generation, 0);
}

TEST(UsbDriverFiles, UpdateGroupFollowsModeKindAndVersions)
{
    UsbDriverFiles files;
    files.firstGeneration = {1, 3, 5, QStringLiteral("/p/ftrfb_main_1_3_05.ftd")};
    files.secondGeneration = {2, 1, 0x0A, QStringLiteral("/p/ftrfb_main_2_1_0A.ftd")};
    const DeviceKind logger = 19, indicator = 4;
    ASSERT_TRUE(IsLogger(logger));
    ASSERT_FALSE(IsLogger(indicator));
    // An empty optional leaves the update group as it is; true shows it and false hides it.
    const std::optional<bool> unchanged;

    // At startup only mode 20 with a logger shows it; mode 0 with a logger and mode 5 with an
    // indicator leave it.
    EXPECT_EQ(UsbUpdateBoxAtStartup(0, logger), unchanged);
    EXPECT_EQ(UsbUpdateBoxAtStartup(20, logger), true);
    EXPECT_EQ(UsbUpdateBoxAtStartup(5, indicator), unchanged);

    // Applying a kind hides the group in mode 0 and shows it in mode 255 for a logger; an
    // indicator in mode 255 leaves it.
    EXPECT_EQ(UsbUpdateBoxOnKindApplied(0, logger), false);
    EXPECT_EQ(UsbUpdateBoxOnKindApplied(255, logger), true);
    EXPECT_EQ(UsbUpdateBoxOnKindApplied(255, indicator), unchanged);

    // Choosing a kind hides the group in modes 0 and 255 and leaves it in mode 20.
    EXPECT_EQ(UsbUpdateBoxOnKindChosen(0), false);
    EXPECT_EQ(UsbUpdateBoxOnKindChosen(255), false);
    EXPECT_EQ(UsbUpdateBoxOnKindChosen(20), unchanged);

    struct Case {
        int mode;
        DeviceKind kind;
        std::uint16_t word;
        std::optional<bool> shown;
    };
    // In mode 0 the group shows only when the controller is older than the newest file of its own
    // generation. A controller word of 0 changes nothing, and an indicator in mode 0 hides the
    // group.
    const Case cases[] = {
        {0, logger, 0x0000, unchanged},  // no controller word: nothing changes
        {0, logger, 0x0304, true},       // first generation 3.04 < file 3.05
        {0, logger, 0x0305, false},      // the same version
        {0, logger, 0x1109, true},       // second generation 1.09 < file 1.0A
        {0, logger, 0x110A, false},
        {255, logger, 0x110A, true},  // the full update offers it whatever the versions
        {0, indicator, 0x0304, false},
        {255, indicator, 0x0304, unchanged},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UsbUpdateBoxOnControllerRead(c.mode, c.kind, files, c.word), c.shown)
            << c.mode << " " << int(c.kind) << " " << std::hex << c.word;
    // No file of the device's generation: nothing newer to offer.
    EXPECT_EQ(UsbUpdateBoxOnControllerRead(0, logger, UsbDriverFiles{}, 0x1000), false);
}

}  // namespace
