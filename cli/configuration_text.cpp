#include "cli/configuration_text.h"
#include "cli/printable_text.h"

#include "localisation/translate.h"

#include "model/register_map.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace pravik::cli {

namespace {

// A value outside its field's range: shown as the number it is, marked, so
// that nothing a device or file holds is taken for a setting.
QString Unknown(int value)
{
    return QStringLiteral("? (%1)").arg(value);
}

// The text of a table entry, or the number itself when it is out of range.
template <std::size_t N> QString Entry(const char* const (&table)[N], int value)
{
    return value >= 0 && value < int(N) ? Tr(table[value]) : Unknown(value);
}

// A number that has a range of its own.
QString Bounded(int value, int high, const QString& suffix = QString())
{
    return value >= 0 && value <= high ? QString::number(value) + suffix : Unknown(value);
}

constexpr const char* RecordingModes[] = {"until full", "cyclic"};
constexpr const char* Triggers[] = {"always", "high level", "low level"};
constexpr const char* Backlights[] = {"permanent", "temporary"};
constexpr const char* Languages[] = {"Polski", "English", "Fran\u00e7aise", "Espanol", "Deutsch"};
constexpr const char* OutputModes[] = {"inact.", "N.O.", "N.C."};
constexpr const char* OutputFunctions[] = {"OR", "AND"};
constexpr const char* AlarmSources[] = {"inact.", "AL1", "AL2", "AL1 or AL2", "AL1 and AL2"};
constexpr const char* AlarmModes[] = {"under threshold", "over threshold"};
constexpr const char* TemperatureUnits[] = {"\xc2\xb0"
                                            "C",
                                            "\xc2\xb0"
                                            "F"};
constexpr const char* Connections[] = {"3-wire", "3-wire", "2-wire"};
constexpr int Periods[] = {1, 2, 5, 10, 15, 20, 30, 60};
constexpr const char* OutputTimes[OutputTimeCount] = {"close delay", "open delay", "closed hold time",
                                                      "open hold time"};

constexpr int MaxPeriodCode = 14;
constexpr int MaxDisplayStep = 20;  // brightness and contrast, 5 % each
constexpr int MaxDecimals = 3;
constexpr int MaxFilter = 5;

// A scaled integer shown with its decimals: -1234 with 2 decimals is -12.34.
// With decimals the channel cannot have, the stored integer is shown marked.
QString Scaled(int value, int decimals)
{
    if (decimals < 0 || decimals > MaxDecimals)
        return Unknown(value);
    if (decimals == 0)
        return QString::number(value);
    int divisor = 1;
    for (int i = 0; i < decimals; ++i)
        divisor *= 10;
    const QString digits =
        QString::number(std::abs(value) % divisor).rightJustified(decimals, QLatin1Char('0'));
    return QStringLiteral("%1%2.%3")
        .arg(value < 0 ? QStringLiteral("-") : QString())
        .arg(std::abs(value) / divisor)
        .arg(digits);
}

QString Channels(std::uint8_t mask, int count)
{
    QStringList list;
    for (int n = 1; n <= count; ++n)
        if (mask & (1u << (n - 1)))
            list << QString::number(n);
    return list.isEmpty() ? QStringLiteral("none") : list.join(QLatin1Char(' '));
}

QString Latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString InputTypeText(DeviceKind kind, int channel, int type)
{
    const FixedPosition position = FixedLayoutPosition(kind, channel);
    const int shown = position.fixedIndex >= 0 ? position.fixedIndex : type;
    if (shown < 0 || shown >= int(position.entries.size()))
        return QStringLiteral("? (%1)").arg(type);
    const std::string_view text = position.entries[std::size_t(shown)];
    return text == InactiveEntry ? Translate(QString::fromLatin1(text.data(), qsizetype(text.size())))
                                 : QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void Line(QStringList& out, const char* label, const QString& value)
{
    out << QStringLiteral("  %1 %2").arg(QString::fromLatin1(label) + QLatin1Char(':'), -22).arg(value);
}

}  // namespace

QString KindText(DeviceKind kind)
{
    const KindRow& row = KindInfo(kind);
    QString inputs = QString::fromUtf8(row.inputsText.data(), qsizetype(row.inputsText.size()));
    inputs.remove(QLatin1String("<B>")).remove(QLatin1String("</B>"));
    return Tr(row.role == Role::Logger ? "Data Logger" : "Indicator") + QStringLiteral("  ") +
           inputs.trimmed();
}

QString ConfigurationText(const ConfigImage& image)
{
    const DeviceKind kind = image.kind();
    const int count = std::clamp(image.channelCount(), 0, MaxChannels);
    const LoggerSettings& d = image.logger();
    const bool fixedLayout = IsFixedLayoutKind(kind);
    const bool outputs = image.has(FeatOutputs) && !fixedLayout;
    QStringList out;

    out << QStringLiteral("Device kind %1: %2").arg(kind).arg(KindText(kind));
    out << QStringLiteral("Device");
    Line(out, "recorded channels", Channels(d.activeMask, count));
    if (image.has(FeatUserChannels))
        Line(out, "averaged channels", Channels(d.averagingMask, count));
    Line(out, "recording mode", Entry(RecordingModes, d.recordingMode));
    if (!fixedLayout)
        Line(out, "trigger", Entry(Triggers, d.trigger));
    Line(out, "recording period",
         d.periodCode <= MaxPeriodCode
             ? QStringLiteral("%1 %2").arg(Periods[d.periodIndex()]).arg(Tr(d.periodUnit() ? "min." : "sec."))
             : Unknown(d.periodCode));
    Line(out, "backlight", Entry(Backlights, d.backlight()));
    Line(out, "brightness",
         d.brightnessStep <= MaxDisplayStep ? QStringLiteral("%1 %").arg(d.brightnessPercent())
                                            : Unknown(d.brightnessStep));
    Line(out, "contrast",
         d.contrastStep <= MaxDisplayStep ? QStringLiteral("%1 %").arg(d.contrastPercent())
                                          : Unknown(d.contrastStep));
    if (image.has(FeatLanguageRead) || image.has(FeatLanguageSelect))
        Line(out, "device language", Entry(Languages, d.deviceLanguage()));

    if (outputs) {
        const int timeLimit = image.has(FeatFourDigitTimes) ? 9999 : 999;
        for (int o = 0; o < int(OutputBlocks.size()); ++o) {
            const auto word = [&image, o](int offset) { return int(OutputBlockWord(image, o, offset)); };
            out << QStringLiteral("Output %1").arg(o + 1);
            Line(out, "mode", Entry(OutputModes, word(OutputModeAt)));
            Line(out, "logic function", Entry(OutputFunctions, word(OutputFunctionAt)));
            for (int t = 0; t < int(OutputTimeCount); ++t)
                Line(out, OutputTimes[t], Bounded(word(OutputTimesAt + t), timeLimit, QStringLiteral(" s")));
            QStringList sources;
            for (int n = 1; n <= count; ++n)
                sources << QStringLiteral("%1=%2").arg(n).arg(
                    Entry(AlarmSources, word(OutputSourcesAt + n - 1)));
            Line(out, "alarm sources", sources.join(QLatin1Char(' ')));
        }
    }

    for (int n = 1; n <= count; ++n) {
        const ChannelSettings& c = image.slot(n - 1);
        const ChannelShape shape = ShapeOf(kind, n);
        // The short and supply shapes carry no unit and decimals: the editor
        // fixes them (degrees C with one decimal, volts with two).
        int decimals = c.decimalPoint;
        QString unit = PrintableText(Latin1(c.unitText())).trimmed();
        if (shape == ChannelShape::Short) {
            decimals = 1;
            unit = QStringLiteral("\u00B0C");
        } else if (shape == ChannelShape::Supply) {
            decimals = 2;
            unit = QStringLiteral("V");
        }
        const bool fullShape =
            shape == ChannelShape::Full14 || shape == ChannelShape::Full16 || shape == ChannelShape::Scaled13;
        out << QStringLiteral("Channel %1").arg(n);
        Line(out, "input type", InputTypeText(kind, n, c.inputType));
        Line(out, "name", QLatin1Char('"') + PrintableText(Latin1(c.nameText())) + QLatin1Char('"'));
        Line(out, "unit", QLatin1Char('"') + unit + QLatin1Char('"'));
        Line(out, "display range",
             Scaled(c.lowValue, decimals) + QStringLiteral(" .. ") + Scaled(c.highValue, decimals));
        if (fullShape)
            Line(out, "decimals", Bounded(c.decimalPoint, MaxDecimals));
        Line(out, "filter", Bounded(c.filter, MaxFilter));
        Line(out, "lower extension/bias", Scaled(c.extLowBias, decimals));
        if (fullShape)
            Line(out, "upper extension", Scaled(c.extHigh, decimals));
        if (shape == ChannelShape::Full16) {
            Line(out, "temperature unit", Entry(TemperatureUnits, c.temperatureUnit));
            Line(out, "sensor bias", QString::number(c.sensorBias));
            if (IsMillivoltRtdTcKind(kind))
                Line(out, "RTD connection", Entry(Connections, c.rtdConnection));
        }
        if (outputs) {
            Line(out, "alarm 1",
                 QStringLiteral("%1 %2, hysteresis %3")
                     .arg(Entry(AlarmModes, c.alarm1Mode), Scaled(c.threshold1, decimals),
                          Scaled(c.hysteresis1, decimals)));
            Line(out, "alarm 2",
                 QStringLiteral("%1 %2, hysteresis %3")
                     .arg(Entry(AlarmModes, c.alarm2Mode), Scaled(c.threshold2, decimals),
                          Scaled(c.hysteresis2, decimals)));
        }
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace pravik::cli
