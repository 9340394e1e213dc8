/*
 * Builds one fuzz scene. The first three input bytes set the image's kind, features and channel
 * count, and the rest are decoded as register records. Those records are read into the image as a
 * device read would, the configuration text is rendered, and the process aborts on any control
 * character other than a line break.
 */
#include "cli/fuzz/text_harness.h"

#include "cli/configuration_text.h"

#include "device/unattended_operator.h"
#include "files/register_file_format.h"
#include "model/register_map.h"

#include <algorithm>
#include <cstdlib>

namespace pravik::fuzz {

void RunConfigurationText(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t sceneBytes = 3;
    std::uint8_t scene[sceneBytes] = {};
    // An input shorter than three bytes leaves the missing scene bytes at zero; a one-byte input,
    // for example, gets no features and a channel count of zero.
    const std::size_t used = size < sceneBytes ? size : sceneBytes;
    for (std::size_t i = 0; i < used; ++i)
        scene[i] = data[i];

    UnattendedOperator op;
    RegisterLink link(op);
    ConfigImage image;
    image.SelectKind(static_cast<DeviceKind>(scene[0] % KindCount));
    image.setFeatures(scene[1] & 0x3F);
    image.setChannelCount(scene[2]);
    // No more records than a file load reads.
    const std::size_t fileBytes = std::min(size - used, (MaxRegisterRecords + 1) * RegisterRecordSize);
    link.registerList() = DecodeRegisterRecords({data + used, fileBytes});
    ReadConfiguration(image, link, FILE_PSEUDO_SLAVE);

    const QString text = cli::ConfigurationText(image);
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n'))
            std::abort();
}

}  // namespace pravik::fuzz
