/*
 * Builds the readable configuration from ConfigurationFields. The device kind line comes first.
 * Then each section's name is written when the section changes, followed by that section's fields,
 * indented, with their labels padded to 22 characters. KindText takes a kind's description from
 * the kind table.
 */
#include "cli/configuration_text.h"
#include "cli/configuration_fields.h"

#include "localisation/translate.h"

#include <QStringList>

namespace pravik::cli {

QString KindText(DeviceKind kind)
{
    const KindRow& row = KindInfo(kind);
    QString inputs = QString::fromUtf8(row.inputsText.data(), qsizetype(row.inputsText.size()));
    // The inputs text of the kind table carries bold tags, which plain text drops.
    inputs.remove(QLatin1String("<B>")).remove(QLatin1String("</B>"));
    return Tr(row.role == Role::Logger ? "Data Logger" : "Indicator") + QStringLiteral("  ") +
           inputs.trimmed();
}

QString ConfigurationText(const ConfigImage& image)
{
    QStringList out;
    QString section;
    for (const ConfigurationField& f : ConfigurationFields(image)) {
        if (f.section.isEmpty()) {
            out << QStringLiteral("Device kind ") + f.value;
            continue;
        }
        if (f.section != section)
            out << f.section;
        section = f.section;
        out << QStringLiteral("  %1 %2").arg(f.label + QLatin1Char(':'), -22).arg(f.value);
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace pravik::cli
