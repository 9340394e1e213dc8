// Moving a whole configuration between the image and the holding registers
// of a device, or of a register file when the slave is FILE_PSEUDO_SLAVE.
//
// Both directions issue the same fixed sequence of requests, chosen by the
// kind, the channel count and the firmware features held in the image; every
// transfer result goes to CheckLinkResult and the first failure ends the run.
#pragma once

#include "model/config_image.h"
#include "model/register_transfers.h"
#include "model/registers.h"

#include <cstdint>
#include <span>

namespace pravik {

// How the words of a channel block move, by kind and channel position.
enum class ChannelShape : std::uint8_t {
    Full14,    // +0 to +13 in one request
    Full16,    // +0 to +15 in one request, then the RTD connection where the kind has it
    Scaled13,  // +1 to +13: no input type
    Short,     // +0 to +2, +4, +5, +7 to +11: no unit, decimal point or upper extension
    Supply,    // as Short without the input type
};

// One request of a channel shape, relative to the channel block.
struct BlockSpan {
    std::uint16_t offset;
    std::uint16_t count;
};

ChannelShape ShapeOf(DeviceKind kind, int channel);
std::span<const BlockSpan> ShapeRequests(ChannelShape shape);

// What the window does around a configuration read; the model itself shows
// nothing.
class ConfigurationReadHook {
  public:
    virtual ~ConfigurationReadHook() = default;
    // The output blocks were read: the eight time fields take the 4-digit or
    // 3-digit form and stop showing their firmware hint.
    virtual void OutputTimesRead(bool fourDigits) = 0;
    // Every channel was read: show the current channel when it is a single
    // one, bring the channel check boxes (and with them the recorded and
    // averaged masks) in line with the new input types, and record the
    // editor's state for change detection.
    virtual void ConfigurationRead() = 0;
};

// Reads every configuration block into the image. False on the first failed
// transfer; what was stored before it stays. A word the link does not deliver
// (a register missing from a register file, which the link reports) keeps
// the image's value. The hook may be null.
bool ReadConfiguration(ConfigImage& image, RegisterTransfers& link, std::uint16_t slave,
                       ConfigurationReadHook* hook = nullptr);

// Writes the image as register blocks. False on the first failed transfer;
// blocks written before it stay written. Sets the 10th name character of
// every written channel to a space, as it goes out.
bool WriteConfiguration(ConfigImage& image, RegisterTransfers& link, std::uint16_t slave);

}  // namespace pravik
