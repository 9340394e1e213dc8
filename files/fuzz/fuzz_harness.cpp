/*
 * Drives the three fuzz targets. Each run takes two scene bytes off the input to build a Scene,
 * which wires an operator stub, a register link, a config image, a view and ConfigurationFiles
 * together, then hands the rest of the input to one loader. The loaders take paths, so inputs are
 * written into one temporary folder shared by the whole process. After a load, saveAndReload sends
 * whatever the image then holds through a save and a fresh load. Any broken expectation calls
 * std::abort, so the fuzzer records the input as a crash.
 */
#include "files/fuzz/fuzz_harness.h"

#include "device/unattended_operator.h"
#include "files/configuration_files.h"
#include "files/configuration_toml.h"
#include "files/register_file_format.h"
#include "files/register_list_check.h"
#include "model/register_map.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace pravik::fuzz {

namespace {

// A function-local static creates the folder on first use; all targets share it, and it is removed
// when the static is destroyed at exit.
const QTemporaryDir& Folder()
{
    static const QTemporaryDir Dir;
    return Dir;
}

QString WriteInput(const char* name, const std::uint8_t* data, std::size_t size)
{
    // Opening WriteOnly truncates the file, so each call with the same name replaces the earlier
    // input.
    QString path = Folder().filePath(QString::fromLatin1(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        std::abort();
    return path;
}

// Members are built in declaration order, so op, link, image and view exist before files takes
// references to them; moving files above them would hand it unbuilt objects.
struct Scene {
    UnattendedOperator op;
    RegisterLink link{op};
    ConfigImage image;
    ConfigurationFileView view;
    std::optional<OfferedFirmware> offered;
    // The lambda reads offered each time it is called, so the value the constructor body sets
    // later is the one files sees.
    ConfigurationFiles files{image, link, op, view, [this](DeviceKind) { return offered; }};

    // Takes the two scene bytes off the input.
    Scene(const std::uint8_t*& data, std::size_t& size)
    {
        // Missing bytes count as 0: an empty input gives kind 0 and flags 0 and consumes nothing,
        // and the input {7} gives kind 7 and flags 0 and consumes one byte.
        const std::uint8_t kind = size > 0 ? data[0] : 0;
        const std::uint8_t flags = size > 1 ? data[1] : 0;
        const std::size_t used = size < 2 ? size : 2;
        data += used;
        size -= used;
        image.SelectKind(static_cast<DeviceKind>(kind % KindCount));
        // For example, flags 0xC5 give features 0x05, an offered firmware and the answer Yes.
        image.setFeatures(flags & 0x3F);
        if (flags & 0x40)
            offered = OfferedFirmware{0x03, 0x34, 1};
        op.answer = (flags & 0x80) ? Operator::Answer::Yes : Operator::Answer::No;
    }

    // Saves what the image holds and loads it back; a save to a fresh temporary
    // file must always work.
    void saveAndReload()
    {
        // Every call reuses again.dlc, so each save overwrites the previous one.
        const QString path = Folder().filePath(QStringLiteral("again.dlc"));
        if (!files.SaveConfigurationFile(path))
            std::abort();
        files.LoadConfigurationFile(path);
        if (!link.registerList().empty() && op.answer == Operator::Answer::Yes)
            std::abort();  // the list outlives only a load stopped at the kind question
    }
};

}  // namespace

void RunRegisterFile(const std::uint8_t* data, std::size_t size)
{
    Scene scene(data, size);
    // The pure check on whatever the records are, header or not.
    const auto records = DecodeRegisterRecords({data, size});
    // The current version handed to the check follows whether the scene offers firmware, so the
    // newer-file test meets both cases.
    const FirmwareVersion current = scene.offered ? FirmwareVersion{0x0334, 1} : FirmwareVersion{};
    // The verdict is dropped; the call runs on arbitrary record lists, including ones shorter than
    // a header.
    ValidateRegisterList(records, scene.image.kind(), current);

    scene.files.LoadConfigurationFile(WriteInput("input.dlc", data, size));
    scene.saveAndReload();
}

void RunLegacyFile(const std::uint8_t* data, std::size_t size)
{
    Scene scene(data, size);
    scene.files.LoadLegacyFile(WriteInput("input.yxp", data, size));
    scene.saveAndReload();
}

void RunConfigurationToml(const std::uint8_t* data, std::size_t size)
{
    Scene scene(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // before keeps the starting state and image takes the edits, so a refused text can be compared
    // against where it started.
    const ConfigImage before = scene.image;
    ConfigImage image = scene.image;
    const TomlReading reading = ApplyConfigurationToml(text, image);
    for (const TomlProblem& problem : reading.problems) {
        // Every reported problem must point at a real position, counting lines and columns from 1.
        if (problem.line < 1 || problem.column < 1)
            std::abort();
        static_cast<void>(TomlProblemText(problem));
    }
    const FirmwareVersion firmware{0x0334, 1};
    // Images are compared by the register bytes they would write under an empty reading and one
    // fixed firmware, so fields that do not reach the encoding are ignored.
    const auto bytesOf = [&firmware](const ConfigImage& i) {
        return RegisterRecordBytes(TomlRegisterRecords(i, TomlReading{}, firmware));
    };
    if (!reading.ok() && bytesOf(image) != bytesOf(before))
        std::abort();  // a refused text changes nothing
    // Whatever the image now holds comes back from its own text.
    ConfigImage again = before;
    // The round trip starts from the original image but takes features and channel count from the
    // edited one, so the written text is applied under the settings that produced it.
    again.setFeatures(image.features());
    again.setChannelCount(image.channelCount());
    if (!ApplyConfigurationToml(ConfigurationToml(image), again).ok() || bytesOf(again) != bytesOf(image))
        std::abort();

    // Results of these two opens are not checked.
    scene.files.OpenConfigurationFile(WriteInput("input.toml", data, size));
    static_cast<void>(RegisterFileToml({data, size}, scene.image.features()));
}

}  // namespace pravik::fuzz
