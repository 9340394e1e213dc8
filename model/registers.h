// Holding-register numbers of the devices, as they go on the wire.
#pragma once

#include <cstdint>

namespace pravik {

using Register = std::uint16_t;

// Device-wide configuration.
inline constexpr Register RegBacklight = 0x0011;
inline constexpr Register RegBrightness = 0x0012;
inline constexpr Register RegContrast = 0x0013;
inline constexpr Register RegLanguage = 0x0014;      // written by newer firmware; read from files only
inline constexpr Register RegLanguageRead = 0xFFF7;  // read from devices only, never written
inline constexpr Register RegActiveChannels = 0x0030;
inline constexpr Register RegTrigger = 0x0031;
inline constexpr Register RegPeriod = 0x0032;
inline constexpr Register RegRecordingMode = 0x0033;
inline constexpr Register RegAveragedChannels = 0x0034;

// Output blocks: mode, logic function, the alarm source of channels 1 to 8,
// close delay, open delay, closed hold time, open hold time.
inline constexpr Register RegOutput1 = 0x0100;
inline constexpr Register RegOutput2 = 0x0110;
inline constexpr std::uint16_t OutputBlockSize = 14;
inline constexpr std::uint16_t OutputModeAt = 0;
inline constexpr std::uint16_t OutputFunctionAt = 1;
inline constexpr std::uint16_t OutputSourcesAt = 2;  // offset of channel 1's alarm source
inline constexpr std::uint16_t OutputTimesAt = 10;   // offset of the close delay

// Per-channel blocks, channel 1 to 8: the channel block, the alarm block
// (6 registers used of an 8-register slot) and the RTD connection register
// (one used of 16).
inline constexpr std::uint16_t ChannelBlockSize = 16;
inline constexpr std::uint16_t AlarmBlockSize = 6;
inline constexpr std::uint16_t AlarmSlotSize = 8;
inline constexpr std::uint16_t RtdConnectionSpacing = 16;
constexpr Register ChannelBlockStart(int channel)
{
    return static_cast<Register>(0x0040 + ChannelBlockSize * (channel - 1));
}
constexpr Register AlarmBlockStart(int channel)
{
    return static_cast<Register>(0x00C0 + AlarmSlotSize * (channel - 1));
}
constexpr Register RtdConnectionRegister(int channel)
{
    return static_cast<Register>(0x0140 + RtdConnectionSpacing * (channel - 1));
}

// Identification, clock, permission and service registers.
inline constexpr Register RegFileStart = 0x0000;  // first record of a register file, value 0
inline constexpr Register RegDate = 0x0019;       // year, month, day
inline constexpr Register RegTime = 0x001C;       // hour, minute, second
inline constexpr Register RegClockCommand = 0x001F;
inline constexpr Register RegIdentification = 0x0021;  // identification byte in the low byte
inline constexpr Register RegWritePermission = 0x0023;
inline constexpr Register RegFirmwareVersion = 0x0028;
inline constexpr Register RegFirmwareBuild = 0x0029;
inline constexpr Register RegSerialNumber = 0x002A;  // two words
inline constexpr Register RegChannelCount = 0x002C;
inline constexpr Register RegMemorySize = 0x002D;
inline constexpr Register RegMemoryUsed = 0x0038;
inline constexpr Register RegRemainingTime = 0x0039;  // 32 bits, high word first
inline constexpr Register RegUsbControllerVersion = 0xFFF8;
inline constexpr Register RegServiceCommand = 0xFFFD;
inline constexpr Register RegServiceStatus = 0xFFFF;

// No request reads or writes more registers than this.
inline constexpr std::uint16_t MaxRequestLength = 16;

}  // namespace pravik
