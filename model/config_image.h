// The in-memory configuration of one device: its kind, channel count, the
// per-channel records, the device-wide record and the firmware features.
//
// ChannelSettings and LoggerSettings are fixed 42-byte layouts: the legacy
// configuration file is nothing but such records, so every field sits at a
// fixed offset, little-endian, without padding.
//
// Texts held in the records (channel name, unit) are 8-bit characters; the
// text helpers below take and give them as Latin-1 strings, where the degree
// sign is the byte 0xB0.
#pragma once

#include "model/device_catalogue.h"
#include "model/firmware_features.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pravik {

static_assert(std::endian::native == std::endian::little, "the 42-byte records are little-endian in memory");

inline constexpr char DegreeSign = '\xB0';
// How the degree sign is stored in a unit.
inline constexpr char StoredDegreeSign = '`';

#pragma pack(push, 1)

struct ChannelSettings {
    std::uint8_t inputType;  // index in the kind's input-type list
    char name[10];           // padded with spaces; the 10th always goes out as a space
    char unit[4];            // padded with spaces; degree sign stored as '`'
    std::uint8_t reserved15;
    std::uint8_t filter;        // 0 to 5
    std::uint8_t decimalPoint;  // digits after the decimal point, 0 to 3
    std::int16_t lowValue;      // scaled integers from here on
    std::int16_t highValue;
    std::int16_t extLowBias;
    std::int16_t extHigh;
    std::uint8_t alarm1Mode;  // 0 under threshold, 1 over threshold
    std::int16_t threshold1;
    std::int16_t hysteresis1;
    std::uint8_t output1Source;  // 0 inact., 1 AL1, 2 AL2, 3 AL1 or AL2, 4 AL1 and AL2
    std::uint8_t alarm2Mode;
    std::int16_t threshold2;
    std::int16_t hysteresis2;
    std::uint8_t output2Source;
    std::uint8_t temperatureUnit;  // 0 degrees C, 1 degrees F
    std::int16_t sensorBias;
    std::uint8_t rtdConnection;  // 1 three-wire, 2 two-wire; 0 counts as 1

    // The 9 edited characters of the name; nine spaces give an empty text.
    std::string nameText() const;
    // Up to 9 characters, padded with spaces to all 10 bytes.
    void setName(std::string_view latin1);
    // The 4 unit characters with '`' shown as the degree sign; four spaces
    // give an empty text.
    std::string unitText() const;
    // Up to 4 characters, padded with spaces; the degree sign is stored as '`'.
    void setUnit(std::string_view latin1);
};

struct LoggerSettings {
    std::uint8_t deviceKind;
    std::uint8_t activeMask;         // bit n: channel n+1 is recorded
    std::uint8_t averagingMask;      // bit n: channel n+1 is averaged
    std::uint8_t recordingMode;      // 0 until full, 1 cyclic
    std::uint8_t trigger;            // 0 always, 1 high level, 2 low level
    std::uint8_t periodCode;         // period index + 7 * unit, 0 to 14
    std::uint8_t backlightLanguage;  // backlight in bits 0-3, device language in bits 4-7
    std::uint8_t brightnessStep;     // 5 % steps, 0 to 20
    std::uint8_t contrastStep;       // 5 % steps, 0 to 20
    std::uint8_t reserved9[9];
    std::uint16_t output1ClosedHoldTime;  // seconds, all output times
    std::uint16_t output1OpenHoldTime;
    std::uint16_t output2ClosedHoldTime;
    std::uint16_t output2OpenHoldTime;
    std::uint8_t output1Mode;  // 0 inact., 1 N.O., 2 N.C.
    std::uint16_t output1CloseDelay;
    std::uint16_t output1OpenDelay;
    std::uint8_t output1Function;  // 0 OR, 1 AND
    std::uint8_t output2Mode;
    std::uint16_t output2CloseDelay;
    std::uint16_t output2OpenDelay;
    std::uint8_t output2Function;
    std::uint8_t reserved38[4];

    // 0 permanent, 1 temporary.
    int backlight() const { return backlightLanguage & 0x0F; }
    void setBacklight(int value);
    // 0 Polski, 1 English, 2 Francaise, 3 Espanol, 4 Deutsch.
    int deviceLanguage() const { return backlightLanguage >> 4; }
    void setDeviceLanguage(int value);

    // The recording period as the pages show it: an index into 1, 2, 5, 10,
    // 15, 20, 30, 60 and a unit (0 seconds, 1 minutes). A code of 7 is always
    // shown as 1 minute.
    int periodIndex() const { return periodCode > 6 ? periodCode - 7 : periodCode; }
    int periodUnit() const { return periodCode > 6 ? 1 : 0; }
    void setPeriod(int index, int unit) { periodCode = static_cast<std::uint8_t>(index + 7 * unit); }

    // Brightness and contrast in percent: stored in 5 % steps, the fraction
    // of a step dropped.
    int brightnessPercent() const { return brightnessStep * 5; }
    void setBrightnessPercent(int percent) { brightnessStep = static_cast<std::uint8_t>(percent / 5); }
    int contrastPercent() const { return contrastStep * 5; }
    void setContrastPercent(int percent) { contrastStep = static_cast<std::uint8_t>(percent / 5); }
};

#pragma pack(pop)

inline constexpr std::size_t RecordSize = 42;
static_assert(sizeof(ChannelSettings) == RecordSize && sizeof(LoggerSettings) == RecordSize);

// Slots of the image: 0 to 7 are channels 1 to 8; the editor works in 8 for
// "all channels" (also the snapshot for change detection) and 9 for
// "selected channels".
inline constexpr int ChannelSlots = 10;
inline constexpr int MaxChannels = 8;
inline constexpr int AllChannelsSlot = 8;
inline constexpr int SelectedChannelsSlot = 9;

// The one configuration of the program. It lives as long as the program and
// is handed by reference to whatever reads or changes it.
class ConfigImage {
  public:
    ConfigImage();

    DeviceKind kind() const { return m_kind; }
    // Makes kind the selected kind and brings the image to its defaults: the
    // trigger back to "always", the kind's channel count, input type 0 in the
    // editor's slot and every channel reset. Recording mode, period, display
    // and device language are kept. The window arranges itself afterwards.
    void SelectKind(DeviceKind kind);
    // Gives channel slots 0 to 7 their reset values; name byte 10, byte 15 and
    // the temperature unit, sensor bias and RTD connection keep their bytes.
    void ResetChannels();

    int channelCount() const { return m_channelCount; }
    void setChannelCount(int count) { m_channelCount = static_cast<std::uint8_t>(count); }

    ChannelSettings& slot(int index) { return m_channels.at(static_cast<std::size_t>(index)); }
    const ChannelSettings& slot(int index) const { return m_channels.at(static_cast<std::size_t>(index)); }
    LoggerSettings& logger() { return m_logger; }
    const LoggerSettings& logger() const { return m_logger; }

    FirmwareFeatures features() const { return m_features; }
    bool has(FirmwareFeatures feature) const { return HasFeature(m_features, feature); }
    void setFeatures(FirmwareFeatures features) { m_features = features; }

    // 1 to 8 = that channel, 9 = all channels, 10 = selected channels.
    int currentChannel() const { return m_currentChannel; }
    void setCurrentChannel(int channel) { m_currentChannel = static_cast<std::uint8_t>(channel); }
    ChannelSettings& editorSlot() { return slot(m_currentChannel - 1); }

  private:
    DeviceKind m_kind = 0;
    std::uint8_t m_channelCount = MaxChannels;
    std::array<ChannelSettings, ChannelSlots> m_channels{};
    LoggerSettings m_logger{};
    FirmwareFeatures m_features = AllFeatures;
    std::uint8_t m_currentChannel = 1;
};

}  // namespace pravik
