#include "sim/register_store.h"

#include <cstdio>

namespace sim {

namespace {

// When a device has a register range.
enum class Present : std::uint8_t {
    Always,
    NotFixedLayout,  // kinds other than 2 and 3
    UserChannels,    // firmware 1.30 build 950
    LanguageSelect,  // firmware 1.50 build 959
    LanguageRead,    // firmware 1.40 build 950
    UsbController,   // firmware 2.03 build 964
    ChannelBlocks,   // 16 registers per channel within the channel count
    AlarmBlocks,     // 8 per channel, with outputs on firmware 3.00 build 977
    OutputBlocks,    // with outputs on firmware 3.00 build 977
    RtdConnection,   // one register per channel, kinds with 2-/3-wire RTD inputs
};

struct RegisterRange {
    std::uint16_t first;
    std::uint16_t last;
    Access access;
    Present present;
};

constexpr RegisterRange RegisterMap[] = {
    {0x0011, 0x0013, Access::ReadWrite, Present::Always},          // backlight, brightness, contrast
    {0x0014, 0x0014, Access::ReadWrite, Present::LanguageSelect},  // device language
    {0x0019, 0x001F, Access::ReadWrite, Present::Always},          // date, time, clock command
    {0x0021, 0x0021, Access::ReadOnly, Present::Always},           // identification byte
    {0x0023, 0x0023, Access::ReadWrite, Present::Always},          // write permission
    {0x0028, 0x002D, Access::ReadOnly, Present::Always},           // version, build, serial, channels, memory
    {0x0030, 0x0030, Access::ReadWrite, Present::Always},          // recorded channels
    {0x0031, 0x0031, Access::ReadWrite, Present::NotFixedLayout},  // trigger
    {0x0032, 0x0033, Access::ReadWrite, Present::Always},          // period, recording mode
    {0x0034, 0x0034, Access::ReadWrite, Present::UserChannels},    // averaged channels
    {0x0038, 0x003A, Access::ReadOnly, Present::Always},           // memory used, remaining time
    {0x0040, 0x00BF, Access::ReadWrite, Present::ChannelBlocks},
    {0x00C0, 0x00FF, Access::ReadWrite, Present::AlarmBlocks},
    {0x0100, 0x011D, Access::ReadWrite, Present::OutputBlocks},
    {0x0140, 0x01BF, Access::ReadWrite, Present::RtdConnection},
    {0xFFF7, 0xFFF7, Access::ReadOnly, Present::LanguageRead},   // device language, read side
    {0xFFF8, 0xFFF8, Access::ReadOnly, Present::UsbController},  // USB controller version
    {0xFFFD, 0xFFFF, Access::ReadWrite, Present::Always},        // service command and status
};

bool Has(const DeviceProfile& p, Present present, std::uint16_t reg)
{
    const KindTraits& t = p.traits();
    const bool outputs = t.outputs && p.firmwareAtLeast(3, 0x00, 977);
    switch (present) {
    case Present::Always:
        return true;
    case Present::NotFixedLayout:
        return !t.fixedLayout;
    case Present::UserChannels:
        return p.firmwareAtLeast(1, 0x30, 950);
    case Present::LanguageSelect:
        return p.firmwareAtLeast(1, 0x50, 959);
    case Present::LanguageRead:
        return p.firmwareAtLeast(1, 0x40, 950);
    case Present::UsbController:
        return p.firmwareAtLeast(2, 0x03, 964);
    case Present::ChannelBlocks:
        return (reg - 0x40) / 16 < t.channels;
    case Present::AlarmBlocks:
        return outputs && (reg - 0xC0) / 8 < t.channels;
    case Present::OutputBlocks:
        return outputs;
    case Present::RtdConnection:
        return t.rtdConnection && (reg - 0x140) % 16 == 0 && (reg - 0x140) / 16 < t.channels;
    }
    return false;
}

void PackText(std::uint16_t* words, const char* text, int chars)
{
    for (int i = 0; i < chars; i += 2)
        words[i / 2] = std::uint16_t((std::uint8_t(text[i]) << 8) | std::uint8_t(text[i + 1]));
}

}  // namespace

RegisterStore::RegisterStore(const DeviceProfile& profile)
{
    mapRegisters(profile);
    fillDefaults(profile);
}

void RegisterStore::mapRegisters(const DeviceProfile& profile)
{
    m_access.fill(Access::Absent);
    for (const RegisterRange& r : RegisterMap)
        for (unsigned reg = r.first; reg <= r.last; ++reg)
            if (Has(profile, r.present, std::uint16_t(reg)))
                m_access[reg] = r.access;
}

void RegisterStore::restartWith(const DeviceProfile& profile)
{
    mapRegisters(profile);
    m_value[0x28] = profile.version;
    m_value[0x29] = profile.build;
}

std::uint8_t RegisterStore::accessFault(std::uint16_t start, int count, bool write) const
{
    constexpr std::uint8_t illegalAddress = 2;
    constexpr std::uint8_t noWritePermission = 8;
    if (start + count > 0x10000)
        return illegalAddress;
    for (int i = 0; i < count; ++i) {
        const Access a = m_access[std::uint16_t(start + i)];
        if (a == Access::Absent || (write && a == Access::ReadOnly))
            return illegalAddress;
    }
    if (write && writesLocked() && start < ServiceCommand)
        return noWritePermission;
    return 0;
}

void RegisterStore::fillDefaults(const DeviceProfile& p)
{
    const KindTraits& t = p.traits();
    m_value[0x11] = 0;   // backlight permanent
    m_value[0x12] = 16;  // brightness 80 %
    m_value[0x13] = 10;  // contrast
    m_value[0x14] = 1;   // English
    m_value[0xFFF7] = 1;
    m_value[0x21] = p.idByte();
    m_value[WritePermission] = 1;
    m_value[0x28] = p.version;
    m_value[0x29] = p.build;
    m_value[0x2A] = p.serial1;
    m_value[0x2B] = p.serial2;
    m_value[0x2C] = p.channelsWord >= 0 ? std::uint16_t(p.channelsWord) : t.channels;
    m_value[0x2D] = p.memoryKb;
    m_value[0x30] = std::uint16_t((1u << t.channels) - 1);
    m_value[0x32] = 8;  // 2 min
    m_value[0x38] = p.memoryUsed;
    m_value[0x39] = std::uint16_t(p.remainingSeconds >> 16);
    m_value[0x3A] = std::uint16_t(p.remainingSeconds & 0xFFFF);
    m_value[0xFFF8] = p.usbVersion;
    for (int n = 0; n < t.channels; ++n) {
        std::uint16_t* block = &m_value[0x40 + 0x10 * n];
        block[0] = 1;     // first input type of the kind's list
        block[1] = 0;     // display low
        block[2] = 1000;  // display high
        block[3] = 1;     // one decimal
        char name[24];    // room for any int, so the compiler can see nothing is cut
        std::snprintf(name, sizeof name, "Channel %d ", n + 1);
        PackText(block + 7, name, 10);
        PackText(block + 12, "`C  ", 4);
        if (t.rtdConnection)
            m_value[0x140 + 0x10 * n] = 1;
    }
}

}  // namespace sim
