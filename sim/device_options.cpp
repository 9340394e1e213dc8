/*
 * Builds the options once in the constructor and registers them on the parser, so the same option
 * objects can be looked up by apply and presets after parsing. apply copies each given switch into
 * the device profile or the Modbus options. Numbers go through one helper that takes decimal or 0x
 * hexadecimal and checks an inclusive range. presets turns each --set item into a register/value
 * pair. Neither method stops on a bad value itself: each reports through the fail callback, and
 * what follows depends on whether fail returns.
 */
#include "sim/device_options.h"

#include <QStringList>

namespace sim {

namespace {

// Builds an option that takes a value; the third text is the value's name shown in --help, such as
// "percent".
QCommandLineOption Valued(const char* name, const char* help, const char* value)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help),
                              QString::fromLatin1(value));
}

// Decimal, or hexadecimal with 0x.
bool Parse(const QString& text, long long low, long long high, long long* value)
{
    // The 0x prefix is matched in any case, so "0X1F" is read in hexadecimal as 31; ok stays false
    // for empty text or stray characters.
    bool ok = false;
    *value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16)
                                                                       : text.toLongLong(&ok, 10);
    // *value is written even when the check fails; "0x10000" against a high of 0xFFFF parses to
    // 65536 and returns false.
    return ok && *value >= low && *value <= high;
}

}  // namespace

DeviceOptions::DeviceOptions(QCommandLineParser& parser)
    : m_serial(Valued("serial", "Serial number words (registers 42 and 43), hexadecimal (default 1234:5678).",
                      "HHHH:HHHH")),
      m_channels(Valued("channels", "Register 44 as reported (default: the kind's channel count).", "word")),
      m_memory(Valued("memory", "Memory size in kB, register 45 (default 4096).", "kB")),
      m_used(Valued("used", "Memory used, register 56 (default 1024).", "n")),
      m_remaining(Valued("remaining", "Remaining recording time in seconds (default 117888).", "s")),
      m_usb(Valued("usb", "USB controller version word at 0xFFF8 (default 0x0105; 0 none).", "word")),
      m_inMenu(QStringLiteral("in-menu"),
               QStringLiteral("The device stands in its \"Device information\" menu and accepts an erase.")),
      m_eraseStep(Valued("erase-step", "Erase progress in percent per status poll (default 10).", "percent")),
      m_notReadyAt(
          Valued("erase-not-ready-at", "The erase breaks off when it reaches this percent.", "percent")),
      m_stallAt(Valued("erase-stall-at", "The erase stops advancing at this percent.", "percent")),
      m_requestLog(Valued("request-log", "Append one line per request heard to FILE.", "FILE")),
      m_set(Valued("set",
                   "Start holding register REG with VALUE (repeatable; decimal, or hexadecimal with 0x).",
                   "REG=VALUE"))
{
    // Must run before the parser parses, or these switches count as unknown and parse() refuses
    // them.
    parser.addOptions({m_serial, m_channels, m_memory, m_used, m_remaining, m_usb, m_inMenu, m_eraseStep,
                       m_notReadyAt, m_stallAt, m_requestLog, m_set});
}

void DeviceOptions::apply(const QCommandLineParser& parser, DeviceProfile& profile, ModbusOptions& modbus,
                          const std::function<void(const QString&)>& fail) const
{
    // Reports with the switch's first name, for example: --erase-step takes a number from 1 to
    // 100, not "0".
    const auto number = [&](const QCommandLineOption& option, long long low, long long high) {
        long long value = 0;
        const QString text = parser.value(option);
        if (!Parse(text, low, high, &value))
            fail(QStringLiteral("--%1 takes a number from %2 to %3, not \"%4\"")
                     .arg(option.names().first())
                     .arg(low)
                     .arg(high)
                     .arg(text));
        return value;
    };
    if (parser.isSet(m_serial)) {
        // "1234:5678" splits into two parts read in hexadecimal; a lone "1234" gives one part,
        // both ok flags stay false and fail is called.
        const QStringList parts = parser.value(m_serial).split(QLatin1Char(':'));
        bool ok1 = false, ok2 = false;
        const uint s1 = parts.size() == 2 ? parts[0].toUInt(&ok1, 16) : 0;
        const uint s2 = parts.size() == 2 ? parts[1].toUInt(&ok2, 16) : 0;
        // Each half must fit a 16-bit word: "12345:1" fails on the first half.
        if (!ok1 || !ok2 || s1 > 0xFFFF || s2 > 0xFFFF)
            fail(QStringLiteral("--serial takes two hexadecimal words HHHH:HHHH, not \"%1\"")
                     .arg(parser.value(m_serial)));
        profile.serial1 = std::uint16_t(s1);
        profile.serial2 = std::uint16_t(s2);
    }
    if (parser.isSet(m_channels))
        profile.channelsWord = int(number(m_channels, 0, 0xFFFF));
    if (parser.isSet(m_memory))
        profile.memoryKb = std::uint16_t(number(m_memory, 0, 0xFFFF));
    if (parser.isSet(m_used))
        profile.memoryUsed = std::uint16_t(number(m_used, 0, 0xFFFF));
    if (parser.isSet(m_remaining))
        profile.remainingSeconds = std::uint32_t(number(m_remaining, 0, 0xFFFFFFFFLL));
    if (parser.isSet(m_usb))
        profile.usbVersion = std::uint16_t(number(m_usb, 0, 0xFFFF));
    // Set whether or not the switch is given, so leaving it out turns inMenu off.
    modbus.erase.inMenu = parser.isSet(m_inMenu);
    if (parser.isSet(m_eraseStep))
        modbus.erase.step = int(number(m_eraseStep, 1, 100));
    if (parser.isSet(m_notReadyAt))
        modbus.erase.notReadyAt = int(number(m_notReadyAt, 0, 100));
    if (parser.isSet(m_stallAt))
        modbus.erase.stallAt = int(number(m_stallAt, 0, 100));
    if (parser.isSet(m_requestLog)) {
        modbus.requestLog = parser.value(m_requestLog);
        // "--request-log=" passes the parser with an empty value and is refused here.
        if (modbus.requestLog.isEmpty())
            fail(QStringLiteral("--request-log takes a file name"));
    }
}

std::vector<RegisterPreset> DeviceOptions::presets(const QCommandLineParser& parser,
                                                   const std::function<void(const QString&)>& fail) const
{
    std::vector<RegisterPreset> list;
    for (const QString& item : parser.values(m_set)) {
        const QStringList parts = item.split(QLatin1Char('='));
        long long reg = 0, value = 0;
        // "0x20=5" gives register 32 with value 5; "1=2=3" splits into three parts and is refused.
        if (parts.size() != 2 || !Parse(parts[0], 0, 0xFFFF, &reg) || !Parse(parts[1], 0, 0xFFFF, &value)) {
            fail(QStringLiteral("--set takes REG=VALUE, each from 0 to 65535 (or 0xFFFF), not \"%1\"")
                     .arg(item));
            // Skips the bad item when fail returns, so only good pairs are returned.
            continue;
        }
        list.push_back({std::uint16_t(reg), std::uint16_t(value)});
    }
    return list;
}

}  // namespace sim
