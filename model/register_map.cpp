/*
 * Converts a configuration between the image's byte records and a device's holding registers.
 * Tables give each word of a channel, alarm or output block a byte offset and a packing in
 * ChannelSettings or LoggerSettings, and Load and Store move one word into or out of a record.
 * ReadConfiguration and WriteConfiguration walk the same order: device-wide registers, the two
 * output blocks where the kind has them, then each channel's block in the requests of its shape,
 * its RTD connection and its alarm block. One Transfer buffer carries the words, and before each
 * read it is filled from the image.
 */
#include "model/register_map.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace pravik {

namespace {

// ---- How register words map onto the bytes of the 42-byte records --------

enum class Packing : std::uint8_t {
    // Store drops the high byte, so a word 0x0105 is kept as 0x05.
    LowByte,   // an 8-bit field: only the low byte of the word is kept
    // Stored low byte first in the record: bytes 0x34, 0x12 load as 0x1234.
    Word,      // a 16-bit field, signed or not
    TwoChars,  // two characters, the first in the high byte
};

// The offset is a byte offset that fits in 8 bits, which the 42-byte records allow.
struct WordField {
    std::uint8_t offset;  // in the record
    Packing packing;
};

// Builds a WordField from offsetof, so the table follows the record layout if fields move.
#define FIELD(record, field, packing)                                                                        \
    WordField                                                                                                \
    {                                                                                                        \
        offsetof(record, field), Packing::packing                                                            \
    }
// Each CHARS word covers characters index and index+1: five words carry the 10 name characters,
// two words the 4 unit characters.
#define CHARS(record, field, index)                                                                          \
    WordField                                                                                                \
    {                                                                                                        \
        offsetof(record, field) + (index), Packing::TwoChars                                                 \
    }

// Words +0 to +15 of a channel block.
constexpr std::array<WordField, ChannelBlockSize> ChannelWords{{
    FIELD(ChannelSettings, inputType, LowByte),
    FIELD(ChannelSettings, lowValue, Word),
    FIELD(ChannelSettings, highValue, Word),
    FIELD(ChannelSettings, decimalPoint, LowByte),
    FIELD(ChannelSettings, filter, LowByte),
    FIELD(ChannelSettings, extLowBias, Word),
    FIELD(ChannelSettings, extHigh, Word),
    CHARS(ChannelSettings, name, 0),
    CHARS(ChannelSettings, name, 2),
    CHARS(ChannelSettings, name, 4),
    CHARS(ChannelSettings, name, 6),
    CHARS(ChannelSettings, name, 8),
    CHARS(ChannelSettings, unit, 0),
    CHARS(ChannelSettings, unit, 2),
    FIELD(ChannelSettings, temperatureUnit, LowByte),
    FIELD(ChannelSettings, sensorBias, Word),
}};

// Words +0 to +5 of an alarm block; both modes are 8-bit, thresholds and hystereses 16-bit.
constexpr std::array<WordField, AlarmBlockSize> AlarmWords{{
    FIELD(ChannelSettings, alarm1Mode, LowByte),
    FIELD(ChannelSettings, threshold1, Word),
    FIELD(ChannelSettings, hysteresis1, Word),
    FIELD(ChannelSettings, alarm2Mode, LowByte),
    FIELD(ChannelSettings, threshold2, Word),
    FIELD(ChannelSettings, hysteresis2, Word),
}};

// An output block as the transfers move it, from the layout in the header.
struct OutputLayout {
    // First register of the output block.
    Register start;
    WordField mode, function;
    // Close delay, open delay, closed hold time and open hold time, each a 16-bit word.
    std::array<WordField, OutputTimeCount> times;
    WordField source;  // in ChannelSettings
};

// Turns the header's byte offsets into WordFields: mode, function and source keep only a low byte,
// the four times move as full 16-bit words.
constexpr OutputLayout TransferLayout(const OutputBlockLayout& b)
{
    const auto word = [](std::uint8_t offset) { return WordField{offset, Packing::Word}; };
    return {b.start,
            {b.modeOffset, Packing::LowByte},
            {b.functionOffset, Packing::LowByte},
            {word(b.timeOffsets[0]), word(b.timeOffsets[1]), word(b.timeOffsets[2]), word(b.timeOffsets[3])},
            {b.sourceOffset, Packing::LowByte}};
}

// Built at compile time, so a layout error in OutputBlocks fails the build.
constexpr std::array<OutputLayout, 2> Outputs{TransferLayout(OutputBlocks[0]),
                                              TransferLayout(OutputBlocks[1])};

#undef FIELD
#undef CHARS

// Gives byte access to a record so that WordField offsets can address its fields.
template <typename Record> std::uint8_t* BytesOf(Record& record)
{
    return reinterpret_cast<std::uint8_t*>(&record);
}

template <typename Record> const std::uint8_t* BytesOf(const Record& record)
{
    return reinterpret_cast<const std::uint8_t*>(&record);
}

// Reads one word from a record. With bytes 0x34, 0x12 at the offset, Word gives 0x1234 and
// TwoChars gives 0x3412.
std::uint16_t Load(const std::uint8_t* record, WordField f)
{
    const std::uint8_t* b = record + f.offset;
    switch (f.packing) {
    case Packing::LowByte:
        return b[0];
    case Packing::Word:
        return static_cast<std::uint16_t>(b[1] << 8 | b[0]);
    case Packing::TwoChars:
        return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    }
    // Reached only for a value outside the three packings.
    return 0;
}

// The inverse of Load. Load after Store returns the same word, except that LowByte keeps only bits
// 0 to 7.
void Store(std::uint8_t* record, WordField f, std::uint16_t word)
{
    std::uint8_t* b = record + f.offset;
    const auto low = static_cast<std::uint8_t>(word & 0xFF);
    const auto high = static_cast<std::uint8_t>(word >> 8);
    switch (f.packing) {
    case Packing::LowByte:
        b[0] = low;
        break;
    case Packing::Word:
        b[0] = low;
        b[1] = high;
        break;
    case Packing::TwoChars:
        b[0] = high;
        b[1] = low;
        break;
    }
}

// ---- Channel shapes -------------------------------------------------------

using S = ChannelShape;
// Each request is {offset, count} within the channel block. Short reads words 0–2, 4–5 and 7–11,
// so it skips word 3, word 6 and the unit words 12–13. Supply additionally starts at 1 and skips
// the input type.
constexpr BlockSpan Full14Requests[] = {{0, 14}};
constexpr BlockSpan Full16Requests[] = {{0, 16}};
constexpr BlockSpan Scaled13Requests[] = {{1, 13}};
constexpr BlockSpan ShortRequests[] = {{0, 3}, {4, 2}, {7, 5}};
constexpr BlockSpan SupplyRequests[] = {{1, 2}, {4, 2}, {7, 5}};

// Shape of channels 1 to 8, indexed by the kind's input list. Positions 6 to
// 8 of the five-channel kinds never occur with a correct channel count; they
// move like the supply channel.
constexpr std::array<std::array<ChannelShape, MaxChannels>, 8> Shapes{{
    {S::Full14, S::Full14, S::Full14, S::Full14, S::Full14, S::Full14, S::Full14, S::Full14},  // current
    {S::Short, S::Short, S::Short, S::Short, S::Short, S::Short, S::Short, S::Short},          // RTD
    {S::Short, S::Short, S::Scaled13, S::Scaled13, S::Supply, S::Supply, S::Supply, S::Supply},
    {S::Full14, S::Full14, S::Full14, S::Full14, S::Supply, S::Supply, S::Supply, S::Supply},
    {S::Full14, S::Full14, S::Full14, S::Full14, S::Full14, S::Full14, S::Full14, S::Full14},  // voltage
    {S::Full16, S::Full16, S::Full16, S::Full16, S::Full16, S::Full16, S::Full16, S::Full16},  // mV, TC
    {S::Full14, S::Full14, S::Full14, S::Full14, S::Full14, S::Full14, S::Full14, S::Full14},  // I, U
    {S::Full16, S::Full16, S::Full16, S::Full16, S::Full16, S::Full16, S::Full16, S::Full16},  // mV, RTD, TC
}};

// ---- Transfers ------------------------------------------------------------

using Words = std::array<std::uint16_t, MaxRequestLength>;

// One transfer buffer for a whole run. Before a read the caller fills it
// with the words the image holds for the block, so that a word a register
// file lacks decodes back to the image's own value (a device answers every
// word of a read that succeeds).
class Transfer {
  public:
    // Keeps a reference to the link, so the link must outlive the Transfer.
    Transfer(RegisterTransfers& link, std::uint16_t slave) : m_link(link), m_slave(slave) {}

    // Zero at start; at+count must stay within MaxRequestLength.
    Words words{};

    // Reads count registers into words[at ...].
    bool read(Register start, std::uint16_t count, std::uint16_t at = 0)
    {
        // The result always passes through CheckLinkResult, which reports a failure; false ends
        // the caller's run.
        return m_link.CheckLinkResult(m_link.ReadRegisters(m_slave, start, count, words.data() + at));
    }
    // Writes words[at ... at+count-1].
    bool write(Register start, std::uint16_t count, std::uint16_t at = 0)
    {
        return m_link.CheckLinkResult(m_link.WriteRegisters(m_slave, start, count, words.data() + at));
    }
    // Reads one register into value, which holds the image's word on entry.
    bool readOne(Register reg, std::uint16_t& value)
    {
        // Preloads the image's word, so a register the link does not deliver keeps that value.
        words[0] = value;
        if (!read(reg, 1))
            return false;
        value = words[0];
        return true;
    }
    // Reads one register into an 8-bit field (its low byte).
    bool readField(Register reg, std::uint8_t& field)
    {
        // The field is widened first and then narrowed back, so a device word 0x0102 stores 0x02.
        std::uint16_t value = field;
        if (!readOne(reg, value))
            return false;
        field = static_cast<std::uint8_t>(value);
        return true;
    }

  private:
    RegisterTransfers& m_link;
    std::uint16_t m_slave;
};

int ChannelsOf(const ConfigImage& image)
{
    // A negative count gives 0 and a count above MaxChannels gives MaxChannels, so every loop and
    // shift below stays in range.
    return std::clamp(image.channelCount(), 0, MaxChannels);
}

// Bits of the channels that exist.
std::uint8_t ChannelBits(const ConfigImage& image)
{
    // 5 channels give (1 << 5) − 1 = 0x1F, 8 give 0xFF, and 0 give 0.
    return static_cast<std::uint8_t>((1u << ChannelsOf(image)) - 1);
}

// Sets or clears the bits of the existing channels only.
void MergeChannelBits(const ConfigImage& image, std::uint8_t& mask, std::uint16_t word)
{
    const std::uint8_t bits = ChannelBits(image);
    // Bits of missing channels keep the image's value. With mask 0xE5, 5 channels (0x1F) and word
    // 0x03, the result is 0xE0 | 0x03 = 0xE3.
    mask = static_cast<std::uint8_t>((mask & ~bits) | (word & bits));
}

bool OutputsTransferred(const ConfigImage& image)
{
    // Fixed-layout kinds never move output or alarm blocks, even when the feature flag is set.
    return !IsFixedLayoutKind(image.kind()) && image.has(FeatOutputs);
}

// The words of a block as the image holds them. An output block carries the
// sources of the existing channels and 0 for the others; its times are as
// stored (the write reduces them to the device's digits).
void EncodeOutput(const ConfigImage& image, const OutputLayout& out, Words& w)
{
    // Clears the whole buffer, so the sources of channels beyond the count go out as 0.
    w.fill(0);
    w[0] = Load(BytesOf(image.logger()), out.mode);
    w[1] = Load(BytesOf(image.logger()), out.function);
    for (int c = 0; c < ChannelsOf(image); ++c)
        w[OutputSourcesAt + c] = Load(BytesOf(image.slot(c)), out.source);
    for (std::size_t i = 0; i < out.times.size(); ++i)
        w[OutputTimesAt + i] = Load(BytesOf(image.logger()), out.times[i]);
}

void EncodeChannel(const ChannelSettings& channel, Words& w)
{
    // Fills all 16 words whatever the shape, so words a shape skips still align with ChannelWords
    // by index.
    for (std::uint16_t i = 0; i < ChannelBlockSize; ++i)
        w[i] = Load(BytesOf(channel), ChannelWords[i]);
}

void EncodeAlarms(const ChannelSettings& channel, Words& w)
{
    for (std::size_t i = 0; i < AlarmWords.size(); ++i)
        w[i] = Load(BytesOf(channel), AlarmWords[i]);
}

}  // namespace

// The channel is clamped to 1 to MaxChannels, so channel 0 uses position 1. The row is the kind's
// input list.
ChannelShape ShapeOf(DeviceKind kind, int channel)
{
    const int position = std::clamp(channel, 1, MaxChannels);
    return Shapes[static_cast<std::size_t>(KindInfo(kind).inputs)][static_cast<std::size_t>(position - 1)];
}

// A value outside the enum gives an empty span, and then no request is made for the channel.
std::span<const BlockSpan> ShapeRequests(ChannelShape shape)
{
    switch (shape) {
    case S::Full14:
        return Full14Requests;
    case S::Full16:
        return Full16Requests;
    case S::Scaled13:
        return Scaled13Requests;
    case S::Short:
        return ShortRequests;
    case S::Supply:
        return SupplyRequests;
    }
    return {};
}

bool ReadConfiguration(ConfigImage& image, RegisterTransfers& link, std::uint16_t slave,
                       ConfigurationReadHook* hook)
{
    Transfer t(link, slave);
    LoggerSettings& logger = image.logger();
    // The image's mask is preloaded, so a missing register leaves the mask as it was.
    std::uint16_t w = logger.activeMask;
    if (!t.readOne(RegActiveChannels, w))
        return false;
    // Only the bits of existing channels take the device's value.
    MergeChannelBits(image, logger.activeMask, w);
    if (image.has(FeatUserChannels)) {
        w = logger.averagingMask;
        if (!t.readOne(RegAveragedChannels, w))
            return false;
        MergeChannelBits(image, logger.averagingMask, w);
    }
    if (!t.readField(RegRecordingMode, logger.recordingMode))
        return false;
    // Fixed-layout kinds have no trigger register, so it is skipped rather than failed.
    if (!IsFixedLayoutKind(image.kind()) && !t.readField(RegTrigger, logger.trigger))
        return false;
    if (!t.readField(RegPeriod, logger.periodCode))
        return false;
    w = static_cast<std::uint16_t>(logger.backlight());
    if (!t.readOne(RegBacklight, w))
        return false;
    logger.setBacklight(w);
    if (!t.readField(RegBrightness, logger.brightnessStep) || !t.readField(RegContrast, logger.contrastStep))
        return false;
    // Register 20 is write-only on devices; only a register file holds it.
    const bool fromFile = slave == FILE_PSEUDO_SLAVE;
    // A device without FeatLanguageRead keeps the image's language untouched.
    if (fromFile || image.has(FeatLanguageRead)) {
        w = static_cast<std::uint16_t>(logger.deviceLanguage());
        if (!t.readOne(fromFile ? RegLanguage : RegLanguageRead, w))
            return false;
        logger.setDeviceLanguage(w);
    }

    const int channels = ChannelsOf(image);
    if (OutputsTransferred(image)) {
        for (const OutputLayout& out : Outputs) {
            // Preloads the block from the image before the read. This covers the 0 sources of
            // missing channels too.
            EncodeOutput(image, out, t.words);
            if (!t.read(out.start, OutputBlockSize))
                return false;
            Store(BytesOf(logger), out.mode, t.words[0]);
            Store(BytesOf(logger), out.function, t.words[1]);
            // Source words for channels beyond the count are read but discarded.
            for (int c = 0; c < channels; ++c)
                Store(BytesOf(image.slot(c)), out.source, t.words[OutputSourcesAt + c]);
            for (std::size_t i = 0; i < out.times.size(); ++i)
                Store(BytesOf(logger), out.times[i], t.words[OutputTimesAt + i]);
        }
        // Called once, after both output blocks have been read.
        if (hook)
            hook->outputTimesRead(image.has(FeatFourDigitTimes));
    }

    for (int n = 1; n <= channels; ++n) {
        ChannelSettings& channel = image.slot(n - 1);
        // Each span is read into words[offset …], so t.words[i] always matches ChannelWords[i]
        // when it is stored.
        EncodeChannel(channel, t.words);
        for (const BlockSpan& span : ShapeRequests(ShapeOf(image.kind(), n))) {
            if (!t.read(ChannelBlockStart(n) + span.offset, span.count, span.offset))
                return false;
            for (std::uint16_t i = span.offset; i < span.offset + span.count; ++i)
                Store(BytesOf(channel), ChannelWords[i], t.words[i]);
        }
        if (IsMillivoltRtdTcKind(image.kind())) {
            w = channel.rtdConnection;
            if (!t.readOne(RtdConnectionRegister(n), w))
                return false;
            // A zero low byte becomes 1, and any other value keeps its low byte: 0x0000 gives 1,
            // 0x0102 gives 2.
            channel.rtdConnection = (w & 0xFF) == 0 ? 1 : static_cast<std::uint8_t>(w);
        }
        if (OutputsTransferred(image)) {
            // Reuses words 0–5 of the buffer after the channel words have already been stored.
            EncodeAlarms(channel, t.words);
            if (!t.read(AlarmBlockStart(n), AlarmBlockSize))
                return false;
            for (std::size_t i = 0; i < AlarmWords.size(); ++i)
                Store(BytesOf(channel), AlarmWords[i], t.words[i]);
        }
    }

    // Not called when any transfer failed, so the window sees only a complete read.
    if (hook)
        hook->configurationRead();
    return true;
}

bool WriteConfiguration(ConfigImage& image, RegisterTransfers& link, std::uint16_t slave)
{
    Transfer t(link, slave);
    const LoggerSettings& logger = image.logger();
    auto& w = t.words;

    // The four-word write puts mask, trigger, period and mode into consecutive registers from
    // RegActiveChannels; bits of missing channels go out as 0.
    w[0] = logger.activeMask & ChannelBits(image);
    w[1] = logger.trigger;
    w[2] = logger.periodCode;
    w[3] = logger.recordingMode;
    // Two requests: w[0] to RegActiveChannels, then w[2] and w[3] to RegPeriod and the register
    // after it.
    if (IsFixedLayoutKind(image.kind())) {
        // No trigger register: the mask alone, then period and mode.
        if (!t.write(RegActiveChannels, 1) || !t.write(RegPeriod, 2, 2))
            return false;
    } else if (!t.write(RegActiveChannels, 4)) {
        return false;
    }
    if (image.has(FeatUserChannels)) {
        w[0] = logger.averagingMask & ChannelBits(image);
        if (!t.write(RegAveragedChannels, 1))
            return false;
    }
    w[0] = static_cast<std::uint16_t>(logger.backlight());
    w[1] = logger.brightnessStep;
    w[2] = logger.contrastStep;
    w[3] = static_cast<std::uint16_t>(logger.deviceLanguage());
    // The language word w[3] is sent only with FeatLanguageSelect; otherwise three words are
    // written.
    if (!t.write(RegBacklight, image.has(FeatLanguageSelect) ? 4 : 3))
        return false;

    const int channels = ChannelsOf(image);
    if (OutputsTransferred(image)) {
        // With four digits 12345 goes out as 2345; with three digits 1234 goes out as 234.
        const std::uint16_t timeLimit = image.has(FeatFourDigitTimes) ? 10000 : 1000;
        for (const OutputLayout& out : Outputs) {
            EncodeOutput(image, out, w);
            for (std::size_t i = 0; i < out.times.size(); ++i)
                w[OutputTimesAt + i] %= timeLimit;
            if (!t.write(out.start, OutputBlockSize))
                return false;
        }
    }

    for (int n = 1; n <= channels; ++n) {
        ChannelSettings& channel = image.slot(n - 1);
        // Changes the image itself before encoding, so the space is both sent and kept.
        channel.name[9] = ' ';
        EncodeChannel(channel, w);
        // Words outside the shape's spans stay in the buffer and are never sent.
        for (const BlockSpan& span : ShapeRequests(ShapeOf(image.kind(), n)))
            if (!t.write(ChannelBlockStart(n) + span.offset, span.count, span.offset))
                return false;
        if (IsMillivoltRtdTcKind(image.kind())) {
            // A stored 0 goes out as 1, matching how the read turns 0 into 1.
            w[0] = std::max<std::uint16_t>(channel.rtdConnection, 1);
            if (!t.write(RtdConnectionRegister(n), 1))
                return false;
        }
        if (OutputsTransferred(image)) {
            EncodeAlarms(channel, w);
            if (!t.write(AlarmBlockStart(n), AlarmBlockSize))
                return false;
        }
    }
    return true;
}

std::uint16_t OutputBlockWord(const ConfigImage& image, int output, int offset)
{
    // Outputs.at throws std::out_of_range for an output other than 0 or 1.
    const OutputLayout& out = Outputs.at(static_cast<std::size_t>(output));
    const std::uint8_t* logger = BytesOf(image.logger());
    if (offset == OutputModeAt)
        return Load(logger, out.mode);
    if (offset == OutputFunctionAt)
        return Load(logger, out.function);
    // Sources of channels at or beyond the channel count give 0, as EncodeOutput does.
    if (offset >= OutputSourcesAt && offset < OutputSourcesAt + MaxChannels) {
        const int channel = offset - OutputSourcesAt;
        return channel < ChannelsOf(image) ? Load(BytesOf(image.slot(channel)), out.source) : 0;
    }
    // Times are returned as stored, without the write's digit reduction.
    if (offset >= OutputTimesAt && offset < OutputTimesAt + int(OutputTimeCount))
        return Load(logger, out.times[static_cast<std::size_t>(offset - OutputTimesAt)]);
    // Offsets outside 0 to 13 give 0.
    return 0;
}

}  // namespace pravik
