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

#include <array>
#include <cstddef>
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

// Where the words of an output block live in the image. Words +0 (mode) and
// +1 (logic function) are 8-bit fields of LoggerSettings, words +2 to +9 the
// 8-bit source field of channels 1 to 8 in ChannelSettings, and words +10 to
// +13 the 16-bit close delay, open delay, closed hold time and open hold time
// in LoggerSettings. Offsets are byte offsets in the 42-byte records.
inline constexpr std::size_t OutputTimeCount = 4;

struct OutputBlockLayout {
    Register start;
    std::uint8_t modeOffset;
    std::uint8_t functionOffset;
    std::uint8_t sourceOffset;
    std::array<std::uint8_t, OutputTimeCount> timeOffsets;
};

inline constexpr std::array<OutputBlockLayout, 2> OutputBlocks{{
    {RegOutput1,
     offsetof(LoggerSettings, output1Mode),
     offsetof(LoggerSettings, output1Function),
     offsetof(ChannelSettings, output1Source),
     {offsetof(LoggerSettings, output1CloseDelay), offsetof(LoggerSettings, output1OpenDelay),
      offsetof(LoggerSettings, output1ClosedHoldTime), offsetof(LoggerSettings, output1OpenHoldTime)}},
    {RegOutput2,
     offsetof(LoggerSettings, output2Mode),
     offsetof(LoggerSettings, output2Function),
     offsetof(ChannelSettings, output2Source),
     {offsetof(LoggerSettings, output2CloseDelay), offsetof(LoggerSettings, output2OpenDelay),
      offsetof(LoggerSettings, output2ClosedHoldTime), offsetof(LoggerSettings, output2OpenHoldTime)}},
}};

// Word +offset (0 to 13) of output block output (0 or 1) as the image holds
// it: the source of a channel beyond the channel count is 0, as the encode
// sends it.
std::uint16_t OutputBlockWord(const ConfigImage& image, int output, int offset);

// What the window does around a configuration read; the model itself shows
// nothing.
class ConfigurationReadHook {
  public:
    virtual ~ConfigurationReadHook() = default;
    // The output blocks were read: the eight time fields take the 4-digit or
    // 3-digit form and stop showing their firmware hint.
    virtual void outputTimesRead(bool fourDigits) = 0;
    // Every channel was read: show the current channel when it is a single
    // one, bring the channel check boxes (and with them the recorded and
    // averaged masks) in line with the new input types, and record the
    // editor's state for change detection.
    virtual void configurationRead() = 0;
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
