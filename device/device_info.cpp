/*
 * Turns identification register words into the texts and figures the device page shows. It builds
 * version, USB and serial-number strings through one bounded formatting helper, parses serial
 * numbers as people type them, and splits a remaining time into a number and a unit identifier. It
 * also derives the memory gauge and recording state, and decides whether an offered firmware suits
 * a device. The functions share no state and can be called in any order.
 */
#include "device/device_info.h"

#include <algorithm>
#include <cstdio>

namespace pravik {

namespace {

// Writes into a 96-byte stack buffer. snprintf returns the length it wanted, which may exceed the
// buffer or be negative on an encoding error, so the count is clamped to 0..95: long output is
// cut, and an error gives an empty string.
template <typename... Args> std::string Format(const char* fmt, Args... args)
{
    char buf[96];
    int n = std::snprintf(buf, sizeof buf, fmt, args...);
    return std::string(buf, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
}

std::uint32_t SwapHalves(std::uint32_t v)
{
    // Exchanges the 16-bit halves, so 0x00010002 becomes 0x00020001.
    return v << 16 | v >> 16;
}

const char* YearsUnit(std::uint32_t years)
{
    if (years == 1)
        return "year";
    // 12 to 14 end in 2 to 4 but take the general plural, so they are caught before the last-digit
    // test: 3 and 23 get "years " with its trailing blank, while 13 and 25 get "years".
    if (years >= 12 && years <= 14)
        return "years";
    // Languages with two plural forms translate "years " (for 2-4, 22-24, ...)
    // apart from "years".
    const std::uint32_t last = years % 10;
    return (last >= 2 && last <= 4) ? "years " : "years";
}

}  // namespace

std::string OfferedVersionText(unsigned major, unsigned minor, std::uint32_t build)
{
    // Major and minor print in hexadecimal, with the minor padded to two digits; a build of
    // 0x10005 shows as "b.5".
    return Format("%X.%02X  ( b.%u )", major, minor, build & 0xFFFFu);
}

std::string UsbVersionText(std::uint16_t u)
{
    if (u == 0)
        return {};
    // The top nibble plus one is the first field, the next nibble the second, and the low byte the
    // third in two hex digits: 0x120A gives ", USB v2.2.0A".
    return Format(", USB v%.1X.%.1X.%.2X", (u >> 12) + 1u, (u >> 8) & 0x0Fu, u & 0xFFu);
}

std::string VersionNumberText(std::uint16_t versionWord)
{
    // High byte before the point, low byte after it: 0x0238 gives "2.38".
    return Format("%X.%02X", versionWord >> 8u, versionWord & 0xFFu);
}

std::string DeviceVersionText(std::uint16_t versionWord, std::uint16_t build, const std::string& usbText)
{
    return VersionNumberText(versionWord) + Format("  ( b.%u", unsigned{build}) + usbText + " )";
}

std::string SerialNumberText(std::uint16_t serial1, std::uint16_t serial2)
{
    // serial1 takes four hex digits and serial2 at least three: 0x1234 and 0x3 give "1234 P 003".
    return Format("%04X P %03X", unsigned{serial1}, unsigned{serial2});
}

std::optional<SerialNumber> ParseSerialNumber(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // Only spaces and tabs are trimmed, at both ends; blanks inside are handled by the separator
    // loop.
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    const auto word = [&digit](std::string_view digits) -> std::optional<std::uint16_t> {
        unsigned value = 0;
        for (const char c : digits) {
            const int d = digit(c);
            if (d < 0)
                return std::nullopt;
            // Each digit shifts the value by four bits; the callers pass at most four digits, so
            // the value fits the 16-bit result.
            value = value << 4 | unsigned(d);
        }
        return static_cast<std::uint16_t>(value);
    };
    if (text.size() < 4)
        return std::nullopt;
    // A bad first word is detected here but rejected only at the size check below.
    const std::optional<std::uint16_t> first = word(text.substr(0, 4));
    std::string_view rest = text.substr(4);
    std::size_t separators = 0;
    bool mark = false;  // "P" or "-"
    // Consumes blanks and at most one "P", "p" or "-"; a second mark stops the loop and stays in
    // rest, where the digit check refuses it.
    while (!rest.empty() &&
           (blank(rest.front()) ||
            ((rest.front() == 'P' || rest.front() == 'p' || rest.front() == '-') && !mark))) {
        mark = mark || !blank(rest.front());
        rest.remove_prefix(1);
        ++separators;
    }
    // Without a separator the second word needs three or four digits, so "12345" is refused; with
    // one, one to four digits are taken: "1234 P 3" gives 0x1234 and 0x0003.
    const std::size_t least = separators == 0 ? 3 : 1;
    if (!first || rest.size() < least || rest.size() > 4)
        return std::nullopt;
    const std::optional<std::uint16_t> second = word(rest);
    if (!second)
        return std::nullopt;
    return SerialNumber{*first, *second};
}

RemainingTime FormatRemainingTime(std::uint32_t s)
{
    struct Step {
        std::uint32_t seconds;
        const char* one;
        const char* many;
    };
    // Largest unit first; months have 30 days and years 365.
    static constexpr Step Steps[] = {
        {3600u * 24 * 30, "month", "months"},
        {3600u * 24, "day", "days"},
        {3600u, "hour", "hours"},
        {60u, "min.", "min."},
    };
    // Years (365 days) are tested first, then the first step with a nonzero count wins: 400 days
    // give 1 year, 90000 s give 1 day, and 3599 s give 59 min.
    if (std::uint32_t years = s / (3600u * 24 * 365); years > 0)
        return {std::to_string(years), YearsUnit(years)};
    for (const Step& step : Steps) {
        if (std::uint32_t n = s / step.seconds; n > 0)
            return {std::to_string(n), n == 1 ? step.one : step.many};
    }
    if (s > 0)
        return {std::to_string(s), "sec."};
    return {};
}

const char* RecordingStateText(int state)
{
    switch (state) {
    case RecordingDisabled:
        return "Logging disabled";
    case RecordingStopsWhenFull:
        return "Logging stopped";
    default:
        return "cyclic";
    }
}

MemoryFigures ComputeMemoryFigures(std::uint16_t size, std::uint16_t activeMask, std::uint16_t recordingMode,
                                   std::uint16_t used, std::uint16_t remainingHigh,
                                   std::uint16_t remainingLow)
{
    MemoryFigures f;
    f.gaugeVisible = size > 0;
    if (f.gaugeVisible) {
        // Used over size as a percent, truncated and clamped to 0..100; with size 0 the gauge
        // stays hidden at 0.
        const double percent = static_cast<double>(used) * 100.0 / size;
        f.gaugePosition = static_cast<int>(std::clamp(percent, 0.0, 100.0));
    }
    const bool anyActive = activeMask != 0;
    f.recordingState =
        !anyActive ? RecordingDisabled : (recordingMode == 0 ? RecordingStopsWhenFull : RecordingCyclic);
    // The state shows when the gauge reads exactly 100 or no channel is active.
    f.recordingStateVisible = f.gaugePosition == 100 || !anyActive;
    // Register 57 is the high half: 0x0001 and 0x0000 give 65536 seconds.
    f.remainingSeconds = std::uint32_t{remainingHigh} << 16 | remainingLow;
    return f;
}

bool ShouldOfferUpdate(const OfferedFirmware& offered, FirmwareVersion device, std::uint16_t serial1,
                       std::uint16_t serial2)
{
    // serial2 goes in the high half, matching the swapped window bounds. The offer needs a
    // strictly newer version and a serial inside the window, both ends included.
    const std::uint32_t serial = std::uint32_t{serial2} << 16 | serial1;
    return FirmwareVersionOf(offered.major, offered.minor, offered.build) > device &&
           SwapHalves(offered.serialLow) <= serial && serial <= SwapHalves(offered.serialHigh);
}

}  // namespace pravik
