/*
 * Pins the byte layout of the channel and logger records with compile-time offset checks. It also
 * converts between their fixed-width, blank-padded text fields and ordinary strings. The logger's
 * backlightLanguage byte holds two 4-bit values that their setters change independently.
 * ConfigImage::SelectKind switches the device kind, takes the channel count from KindInfo, and
 * then returns every channel slot to its defaults through ResetChannels.
 */
#include "model/config_image.h"

#include <algorithm>

namespace pravik {

// Each check fails the build if a field moves. Code that reads or writes these records by byte
// offset depends on them, and a reordered field or added padding would shift every later value.
#define PRAVIK_AT(record, field, offset) static_assert(offsetof(record, field) == (offset), #field)
PRAVIK_AT(ChannelSettings, inputType, 0);
PRAVIK_AT(ChannelSettings, name, 1);
PRAVIK_AT(ChannelSettings, unit, 11);
PRAVIK_AT(ChannelSettings, reserved15, 15);
PRAVIK_AT(ChannelSettings, filter, 16);
PRAVIK_AT(ChannelSettings, decimalPoint, 17);
PRAVIK_AT(ChannelSettings, lowValue, 18);
PRAVIK_AT(ChannelSettings, highValue, 20);
PRAVIK_AT(ChannelSettings, extLowBias, 22);
PRAVIK_AT(ChannelSettings, extHigh, 24);
PRAVIK_AT(ChannelSettings, alarm1Mode, 26);
PRAVIK_AT(ChannelSettings, threshold1, 27);
PRAVIK_AT(ChannelSettings, hysteresis1, 29);
PRAVIK_AT(ChannelSettings, output1Source, 31);
PRAVIK_AT(ChannelSettings, alarm2Mode, 32);
PRAVIK_AT(ChannelSettings, threshold2, 33);
PRAVIK_AT(ChannelSettings, hysteresis2, 35);
PRAVIK_AT(ChannelSettings, output2Source, 37);
PRAVIK_AT(ChannelSettings, temperatureUnit, 38);
PRAVIK_AT(ChannelSettings, sensorBias, 39);
PRAVIK_AT(ChannelSettings, rtdConnection, 41);

PRAVIK_AT(LoggerSettings, deviceKind, 0);
PRAVIK_AT(LoggerSettings, activeMask, 1);
PRAVIK_AT(LoggerSettings, averagingMask, 2);
PRAVIK_AT(LoggerSettings, recordingMode, 3);
PRAVIK_AT(LoggerSettings, trigger, 4);
PRAVIK_AT(LoggerSettings, periodCode, 5);
PRAVIK_AT(LoggerSettings, backlightLanguage, 6);
PRAVIK_AT(LoggerSettings, brightnessStep, 7);
PRAVIK_AT(LoggerSettings, contrastStep, 8);
PRAVIK_AT(LoggerSettings, reserved9, 9);
PRAVIK_AT(LoggerSettings, output1ClosedHoldTime, 18);
PRAVIK_AT(LoggerSettings, output1OpenHoldTime, 20);
PRAVIK_AT(LoggerSettings, output2ClosedHoldTime, 22);
PRAVIK_AT(LoggerSettings, output2OpenHoldTime, 24);
PRAVIK_AT(LoggerSettings, output1Mode, 26);
PRAVIK_AT(LoggerSettings, output1CloseDelay, 27);
PRAVIK_AT(LoggerSettings, output1OpenDelay, 29);
PRAVIK_AT(LoggerSettings, output1Function, 31);
PRAVIK_AT(LoggerSettings, output2Mode, 32);
PRAVIK_AT(LoggerSettings, output2CloseDelay, 33);
PRAVIK_AT(LoggerSettings, output2OpenDelay, 35);
PRAVIK_AT(LoggerSettings, output2Function, 37);
PRAVIK_AT(LoggerSettings, reserved38, 38);
#undef PRAVIK_AT

namespace {

// The first `shown` bytes of a padded text, up to a NUL byte where a device
// or file left one; all spaces give an empty text.
std::string Shown(const char* bytes, std::size_t shown)
{
    std::string text(bytes, std::find(bytes, bytes + shown, '\0'));
    // Trailing spaces are kept, so "AB  " stays "AB  "; only a text made of spaces alone becomes
    // empty.
    return text.find_first_not_of(' ') == std::string::npos ? std::string() : text;
}

// Fills all `size` bytes with the text's first characters and spaces after.
void Pad(char* bytes, std::size_t size, std::string_view text)
{
    std::fill(bytes, bytes + size, ' ');
    // A longer text is cut off after size bytes.
    std::copy_n(text.begin(), std::min(text.size(), size), bytes);
}

}  // namespace

std::string ChannelSettings::nameText() const
{
    // Reads only the first 9 bytes of name.
    return Shown(name, 9);
}

void ChannelSettings::setName(std::string_view latin1)
{
    // At most 9 characters are written; Pad blanks the rest of the field.
    Pad(name, sizeof name, latin1.substr(0, 9));
}

std::string ChannelSettings::unitText() const
{
    std::string text = Shown(unit, sizeof unit);
    // The record stores StoredDegreeSign where the shown text has DegreeSign; setUnit converts one
    // way and this the other.
    std::replace(text.begin(), text.end(), StoredDegreeSign, DegreeSign);
    return text;
}

void ChannelSettings::setUnit(std::string_view latin1)
{
    Pad(unit, sizeof unit, latin1);
    std::replace(std::begin(unit), std::end(unit), DegreeSign, StoredDegreeSign);
}

void LoggerSettings::setBacklight(int value)
{
    // The backlight is the low four bits, and only the low four bits of value are used. Example:
    // 0x3A with setBacklight(5) becomes 0x35.
    backlightLanguage = static_cast<std::uint8_t>((backlightLanguage & 0xF0) | (value & 0x0F));
}

void LoggerSettings::setDeviceLanguage(int value)
{
    // The device language is the high four bits. Example: 0x35 with setDeviceLanguage(2) becomes
    // 0x25.
    backlightLanguage = static_cast<std::uint8_t>((backlightLanguage & 0x0F) | (value & 0x0F) << 4);
}

ConfigImage::ConfigImage() = default;

void ConfigImage::SelectKind(DeviceKind kind)
{
    m_kind = kind;
    m_logger.trigger = 0;
    m_channelCount = KindInfo(kind).channels;
    // The editor slot's input type is cleared before all channel slots are reset.
    editorSlot().inputType = 0;
    ResetChannels();
}

void ConfigImage::ResetChannels()
{
    // Resets all MaxChannels slots, not only the m_channelCount in use. reserved15,
    // temperatureUnit, sensorBias and rtdConnection are not assigned here and keep their values.
    for (int i = 0; i < MaxChannels; ++i) {
        ChannelSettings& c = slot(i);
        c.inputType = 0;
        std::fill(c.name, c.name + 9, ' ');
        std::fill(std::begin(c.unit), std::end(c.unit), ' ');
        c.filter = 0;
        c.decimalPoint = 1;
        c.lowValue = 0;
        c.highValue = 1000;
        c.extLowBias = 0;
        c.extHigh = 0;
        c.alarm1Mode = 0;
        c.threshold1 = 1000;
        c.hysteresis1 = 0;
        c.output1Source = 0;
        c.alarm2Mode = 0;
        c.threshold2 = 1000;
        c.hysteresis2 = 0;
        c.output2Source = 0;
    }
}

}  // namespace pravik
