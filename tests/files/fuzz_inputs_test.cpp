// Replays the fuzz seeds and every input that once made a fuzz target fail,
// through the same harness the fuzz targets run, in the normal build.
#include "files/fuzz/fuzz_harness.h"
#include "localisation/fuzz/catalogue_fuzz_harness.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Runner = std::function<void(const std::uint8_t*, std::size_t)>;

// Passes each regular file in the folder, other than README.md, to the runner and returns how many
// it passed; a folder that does not exist lists no files, so the count is 0.
int ReplayFolder(const QString& folder, const Runner& run)
{
    int replayed = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        if (file.fileName() == QStringLiteral("README.md"))
            continue;
        QFile f(file.filePath());
        // EXPECT rather than ASSERT: a file that will not open is reported and the loop goes on,
        // and the unopened file reads as empty bytes that still reach the runner.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.filePath().toStdString();
        const QByteArray bytes = f.readAll();
        // Ties the path to any failure raised inside the harness, so the failing input can be
        // found.
        SCOPED_TRACE(file.filePath().toStdString());
        run(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
        ++replayed;
    }
    return replayed;
}

void Replay(const char* target, const Runner& run)
{
    const QString here = QStringLiteral(PRAVIK_FILES_TEST_DIR);
    // The seed corpus of each target must hold at least one input; the regressions folder may be
    // empty or missing, so its count is not checked.
    EXPECT_GT(ReplayFolder(here + QStringLiteral("/corpus/") + QLatin1String(target), run), 0);
    ReplayFolder(here + QStringLiteral("/regressions/") + QLatin1String(target), run);
}

TEST(FuzzInputs, RegisterFileInputsLoadWithoutFault)
{
    Replay("fuzz_register_file", pravik::fuzz::RunRegisterFile);
}

TEST(FuzzInputs, LegacyFileInputsLoadWithoutFault)
{
    Replay("fuzz_legacy_file", pravik::fuzz::RunLegacyFile);
}

TEST(FuzzInputs, ConfigurationTomlInputsReadWithoutFault)
{
    Replay("fuzz_configuration_toml", pravik::fuzz::RunConfigurationToml);
}

TEST(FuzzInputs, MoCatalogueInputsReadWithoutFault)
{
    Replay("fuzz_mo_catalogue", pravik::fuzz::RunMoCatalogue);
}

TEST(FuzzInputs, CatalogueContainerInputsReadWithoutFault)
{
    Replay("fuzz_catalogue_container", pravik::fuzz::RunCatalogueContainer);
}

}  // namespace
