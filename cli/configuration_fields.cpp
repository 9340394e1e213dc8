/*
 * Turns a ConfigImage into the lines that pravikctl read prints, and compares two such renderings.
 * FieldText reads one table field and formats it by its type: channel sets as lists of channel
 * numbers, choices through translation, numbers scaled or checked against a bound per field, and
 * texts quoted and escaped. A value outside its field's range is shown as "? (n)".
 * ConfigurationFields walks the image's fields in order and merges neighbours that SameLine joins
 * into one line through LineValue. FieldDifferences matches the lines of two renderings by section
 * and label only.
 */
#include "cli/configuration_fields.h"

#include "cli/configuration_text.h"
#include "cli/printable_text.h"

#include "localisation/translate.h"

#include "model/register_map.h"

#include <algorithm>
#include <cstdlib>

namespace pravik::cli {

namespace {

// The width of the label column of a field line (the label and its colon).
constexpr qsizetype LabelWidth = 22;
const QString KindLabel = QStringLiteral("device kind");

constexpr int MaxDecimals = 3;
constexpr int MaxDisplayStep = 20;  // brightness and contrast, 5 % each
// These are the recording periods, picked by the logger's period index and shown in ChoiceText
// with the logger's unit.
constexpr int Periods[] = {1, 2, 5, 10, 15, 20, 30, 60};
constexpr int MaxPeriodCode = 14;

// A value outside its field's range: shown as the number it is, marked, so
// that nothing a device or file holds is taken for a setting.
QString Unknown(int value)
{
    return QStringLiteral("? (%1)").arg(value);
}

// A number that has a range of its own.
QString Bounded(int value, int high, const QString& suffix = QString())
{
    // Negative values and values above high are both marked: Bounded(1000, 999, " s") gives "?
    // (1000)".
    return value >= 0 && value <= high ? QString::number(value) + suffix : Unknown(value);
}

// A scaled integer shown with its decimals: -1234 with 2 decimals is -12.34.
// With decimals the channel cannot have, the stored integer is shown marked.
QString Scaled(int value, int decimals)
{
    if (decimals < 0 || decimals > MaxDecimals)
        return Unknown(value);
    if (decimals == 0)
        return QString::number(value);
    // The sign is written apart from the digits because the integer part alone would lose it when
    // it is zero: -5 with 2 decimals gives 5 % 100 = 5, padded to "05", and 5 / 100 = 0, so the
    // result is "-0.05".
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

QString Channels(int mask, int count)
{
    QStringList list;
    // Bit n - 1 stands for channel n, and bits above count are ignored: mask 0b101 with count 4
    // gives "1 3", and mask 0 gives "none".
    for (int n = 1; n <= count; ++n)
        if (mask & (1 << (n - 1)))
            list << QString::number(n);
    return list.isEmpty() ? QStringLiteral("none") : list.join(QLatin1Char(' '));
}

QString Latin1(const std::string& text)
{
    // Each byte of the device's text becomes one character.
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString InputTypeText(DeviceKind kind, int channel, int type)
{
    const FixedPosition position = FixedLayoutPosition(kind, channel);
    // A channel whose position has a fixed entry shows that entry whatever type is stored. The "?
    // (n)" fallback still shows the stored type.
    const int shown = position.fixedIndex >= 0 ? position.fixedIndex : type;
    if (shown < 0 || shown >= int(position.entries.size()))
        return QStringLiteral("? (%1)").arg(type);
    const std::string_view text = position.entries[std::size_t(shown)];
    // Only the inactive entry goes through translation; every other entry is taken as UTF-8 as
    // written.
    return text == InactiveEntry ? Translate(QString::fromLatin1(text.data(), qsizetype(text.size())))
                                 : QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString ChoiceText(const Field& field, const ConfigImage& image, int value)
{
    if (field.id == FieldId::InputType)
        return InputTypeText(image.kind(), field.channel, value);
    if (field.id == FieldId::RecordingPeriod) {
        const LoggerSettings& d = image.logger();
        return value <= MaxPeriodCode ? QStringLiteral("%1 %2")
                                            .arg(Periods[d.periodIndex()])
                                            .arg(Tr(d.periodUnit() ? "min." : "sec."))
                                      : Unknown(value);
    }
    // This covers every other choice field; a value with no name comes out marked.
    const std::optional<std::string_view> name = ChoiceName(field, image, value);
    return name ? Tr(*name) : Unknown(value);
}

QString NumberText(const Field& field, const ConfigImage& image, int value)
{
    switch (field.id) {
    case FieldId::Brightness:
    case FieldId::Contrast:
        // Up to 20 steps of 5 are shown as the percentage itself, so 75 gives "75 %". 110 gives
        // 110 / 5 = 22, which is above 20, so it shows as "? (22)".
        return value / 5 <= MaxDisplayStep ? QStringLiteral("%1 %").arg(value) : Unknown(value / 5);
    case FieldId::CloseDelay:
    case FieldId::OpenDelay:
    case FieldId::ClosedHoldTime:
    case FieldId::OpenHoldTime:
        // What the device's digits show, whether the file check takes it or not.
        return Bounded(value, image.has(FeatFourDigitTimes) ? 9999 : 999, QStringLiteral(" s"));
    case FieldId::Decimals:
        return Bounded(value, MaxDecimals);
    case FieldId::Filter:
        return Bounded(value, 5);
    case FieldId::SensorBias:
        return QString::number(value);
    default:
        return Scaled(value, FieldDecimals(field, image));
    }
}

// The table's lines: a line shows one field, or several that read as one
// (a display range, an alarm, the alarm sources of an output).
bool SameLine(const Field& a, const Field& b)
{
    // Fields with the same label and output share a line when they also share a channel. Alarm
    // sources are the exception: they join across channels, so all of an output's sources land on
    // one line.
    return RowOf(a.id).label == RowOf(b.id).label && a.output == b.output &&
           (a.channel == b.channel || a.id == FieldId::AlarmSource);
}

QString LineValue(const std::vector<Field>& fields, const ConfigImage& image)
{
    QStringList values;
    for (const Field& f : fields)
        values << (f.id == FieldId::AlarmSource
                       ? QStringLiteral("%1=%2").arg(f.channel).arg(FieldText(f, image))
                       : FieldText(f, image));
    switch (fields.front().id) {
    case FieldId::DisplayLow:
        return values.join(QStringLiteral(" .. "));
    case FieldId::Alarm1Mode:
    case FieldId::Alarm2Mode:
        // QList::value gives an empty string for a missing index, so an alarm with fewer than
        // three fields still yields a line.
        return values.value(0) + QLatin1Char(' ') + values.value(1) + QStringLiteral(", hysteresis ") +
               values.value(2);
    default:
        return values.join(QLatin1Char(' '));
    }
}

QString SectionOf(const Field& field)
{
    switch (RowOf(field.id).scope) {
    case FieldScope::Device:
        return QStringLiteral("Device");
    case FieldScope::Output:
        return QStringLiteral("Output %1").arg(field.output);
    case FieldScope::Channel:
        break;
    }
    return QStringLiteral("Channel %1").arg(field.channel);
}

QString Label(const Field& field)
{
    const std::string_view label = RowOf(field.id).label;
    return QString::fromLatin1(label.data(), qsizetype(label.size()));
}

}  // namespace

QString FieldText(const Field& field, const ConfigImage& image)
{
    const FieldValue value = ReadField(field, image);
    switch (RowOf(field.id).type) {
    case FieldType::ChannelSet:
        // The clamp keeps the shifts in Channels within the channels the table knows; a negative
        // count yields "none".
        return Channels(value.number, std::clamp(image.channelCount(), 0, MaxChannels));
    case FieldType::Choice:
        return ChoiceText(field, image, value.number);
    case FieldType::Number:
        return NumberText(field, image, value.number);
    case FieldType::Text:
        break;
    }
    // The name keeps its spaces as stored, while every other text is trimmed inside its quotes.
    if (field.id == FieldId::Name)
        return QLatin1Char('"') + PrintableText(Latin1(value.text)) + QLatin1Char('"');
    return QLatin1Char('"') + PrintableText(Latin1(value.text)).trimmed() + QLatin1Char('"');
}

std::vector<ConfigurationField> ConfigurationFields(const ConfigImage& image)
{
    std::vector<ConfigurationField> lines;
    // The device kind always comes first, with an empty section, and its value reads as "number:
    // text".
    lines.push_back(
        {QString(), KindLabel, QStringLiteral("%1: %2").arg(image.kind()).arg(KindText(image.kind())), {}});
    const std::vector<Field> fields = FieldsOf(image);
    // i is advanced only by the inner loop. Each group starts at fields[i] and takes the fields
    // after it while SameLine matches them against the group's first field.
    for (std::size_t i = 0; i < fields.size();) {
        std::vector<Field> line{fields[i]};
        while (++i < fields.size() && SameLine(line.front(), fields[i]))
            line.push_back(fields[i]);
        ConfigurationField out{SectionOf(line.front()), Label(line.front()), LineValue(line, image), {}};
        for (const Field& f : line)
            out.keys << QString::fromStdString(FieldKey(f));
        lines.push_back(out);
        // An output shows its alarm sources line even without channels.
        const Field& last = line.back();
        // The empty alarm-sources line is added after an output's open hold time when the fields
        // run out, the next field is not an alarm source, or the next field belongs to another
        // output.
        if (last.id == FieldId::OpenHoldTime &&
            (i == fields.size() || fields[i].id != FieldId::AlarmSource || fields[i].output != last.output))
            lines.push_back({out.section, Label({FieldId::AlarmSource}), QString(), {}});
    }
    // FieldDifference uses a null value to mean "this side has no such line", so every present
    // value must be non-null, even when it is empty.
    for (ConfigurationField& line : lines)
        if (line.value.isNull())
            line.value = QStringLiteral("");  // an empty value, told apart from a missing field
    return lines;
}

std::vector<FieldDifference> FieldDifferences(const std::vector<ConfigurationField>& a,
                                              const std::vector<ConfigurationField>& b)
{
    // Only section and label are compared; values and keys play no part in finding the
    // counterpart.
    const auto find = [](const std::vector<ConfigurationField>& in, const ConfigurationField& f) {
        return std::find_if(in.begin(), in.end(), [&f](const ConfigurationField& g) {
            return g.section == f.section && g.label == f.label;
        });
    };
    std::vector<FieldDifference> differences;
    // Lines with equal values on both sides are left out. A line found only in a gets a null b.
    for (const ConfigurationField& f : a) {
        const auto other = find(b, f);
        if (other == b.end())
            differences.push_back({f.section, f.label, f.value, QString(), f.keys});
        else if (other->value != f.value)
            differences.push_back({f.section, f.label, f.value, other->value, f.keys});
    }
    for (const ConfigurationField& f : b)
        if (find(a, f) == a.end())
            differences.push_back({f.section, f.label, QString(), f.value, f.keys});
    return differences;
}

QString DifferencesText(const std::vector<FieldDifference>& differences)
{
    QString text;
    QString section;
    bool first = true;
    for (const FieldDifference& d : differences) {
        // A header is written whenever the section changes. The device kind's empty section is
        // headed "Device kind".
        if (first || d.section != section) {
            const QString header = d.section.isEmpty() ? QStringLiteral("Device kind") : d.section;
            text += header + QLatin1Char('\n');
            section = d.section;
            first = false;
        }
        const QString label = d.label + QLatin1Char(':');
        const auto value = [](const QString& v) { return v.isNull() ? QStringLiteral("(none)") : v; };
        text += QStringLiteral("  %1 - %2\n").arg(label, -LabelWidth).arg(value(d.a));
        // A blank label padded to the same width puts the "+" value under the "-" value.
        text += QStringLiteral("  %1 + %2\n").arg(QString(), -LabelWidth).arg(value(d.b));
    }
    return text;
}

}  // namespace pravik::cli
