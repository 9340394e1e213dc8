#include "cli/configuration_fields.h"

#include "cli/configuration_text.h"

#include <QStringList>

#include <algorithm>

namespace pravik::cli {

namespace {

// The width of the label column of a field line (the label and its colon).
constexpr qsizetype LabelWidth = 22;
const QString KindLabel = QStringLiteral("device kind");

}  // namespace

std::vector<ConfigurationField> ConfigurationFields(const ConfigImage& image)
{
    std::vector<ConfigurationField> fields;
    QString section;
    const QStringList lines = ConfigurationText(image).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (i == 0) {
            // "Device kind 19: Data Logger ..."
            fields.push_back({QString(), KindLabel, line.mid(QStringLiteral("Device kind ").size())});
            continue;
        }
        if (!line.startsWith(QLatin1String("  "))) {
            section = line;
            continue;
        }
        // "  label:<padding> value": labels hold no colon; the value starts
        // one space after the padded label column.
        const qsizetype colon = line.indexOf(QLatin1Char(':'), 2);
        if (colon < 0)
            continue;
        const QString label = line.mid(2, colon - 2);
        const qsizetype valueAt = 2 + std::max(LabelWidth, label.size() + 1) + 1;
        QString value = line.mid(valueAt);
        if (value.isNull())
            value = QStringLiteral("");  // an empty value, told apart from a missing field
        fields.push_back({section, label, value});
    }
    return fields;
}

std::vector<FieldDifference> FieldDifferences(const std::vector<ConfigurationField>& a,
                                              const std::vector<ConfigurationField>& b)
{
    const auto find = [](const std::vector<ConfigurationField>& in, const ConfigurationField& f) {
        return std::find_if(in.begin(), in.end(), [&f](const ConfigurationField& g) {
            return g.section == f.section && g.label == f.label;
        });
    };
    std::vector<FieldDifference> differences;
    for (const ConfigurationField& f : a) {
        const auto other = find(b, f);
        if (other == b.end())
            differences.push_back({f.section, f.label, f.value, QString()});
        else if (other->value != f.value)
            differences.push_back({f.section, f.label, f.value, other->value});
    }
    for (const ConfigurationField& f : b)
        if (find(a, f) == a.end())
            differences.push_back({f.section, f.label, QString(), f.value});
    return differences;
}

QString DifferencesText(const std::vector<FieldDifference>& differences)
{
    QString text;
    QString section;
    bool first = true;
    for (const FieldDifference& d : differences) {
        if (first || d.section != section) {
            const QString header = d.section.isEmpty() ? QStringLiteral("Device kind") : d.section;
            text += header + QLatin1Char('\n');
            section = d.section;
            first = false;
        }
        const QString label = d.label + QLatin1Char(':');
        const auto value = [](const QString& v) { return v.isNull() ? QStringLiteral("(none)") : v; };
        text += QStringLiteral("  %1 - %2\n").arg(label, -LabelWidth).arg(value(d.a));
        text += QStringLiteral("  %1 + %2\n").arg(QString(), -LabelWidth).arg(value(d.b));
    }
    return text;
}

}  // namespace pravik::cli
