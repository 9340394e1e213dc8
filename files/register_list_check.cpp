#include "files/register_list_check.h"

#include "model/register_ranges.h"

#include <cstdio>

namespace pravik {

namespace {

// Puts "0x" and the register in four upper-case hexadecimal digits in front
// of the text, so that the list ends up in reverse file order.
void Prepend(std::string& text, std::uint16_t reg)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", reg);
    text = text.empty() ? std::string(hex) : std::string(hex) + ", " + text;
}

}  // namespace

RegisterVerdict CheckRegister(std::uint16_t reg, std::uint16_t value, DeviceKind kind)
{
    if (reg == RegIdentification)
        return IsValidIdentificationByte(value) ? RegisterVerdict::Valid : RegisterVerdict::OutOfRange;
    const std::optional<ValueRange> range = RegisterRange(reg, kind);
    if (!range)
        return RegisterVerdict::Unknown;
    return range->holds(range->valueOf(value)) ? RegisterVerdict::Valid : RegisterVerdict::OutOfRange;
}

RegisterListVerdict ValidateRegisterList(std::span<const RegisterEntry> list, DeviceKind kind,
                                         FirmwareVersion current)
{
    RegisterListVerdict verdict;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const RegisterEntry& e = list[i];
        switch (CheckRegister(e.reg, e.value, kind)) {
        case RegisterVerdict::OutOfRange:
            Prepend(verdict.outOfRange, e.reg);
            break;
        case RegisterVerdict::Unknown:
            if (i != 0)
                Prepend(verdict.unknown, e.reg);
            break;
        case RegisterVerdict::Valid:
            break;
        }
    }
    // The version the file was written with, word first, then build.
    verdict.newer = list.size() >= MinRegisterRecords && FileFirmwareVersion(list) > current;
    if (verdict.newer)
        verdict.unknown.clear();
    return verdict;
}

}  // namespace pravik
