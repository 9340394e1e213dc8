// The configuration as lines of fields (section, label, value), rendered from
// the field table (model/field_table.h) the way pravikctl read prints them,
// and the lines in which two configurations differ.
#pragma once

#include "model/config_image.h"
#include "model/field_table.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace pravik::cli {

struct ConfigurationField {
    QString section;  // "Device", "Output 1", "Channel 3"; empty for the device kind
    QString label;    // "display range"
    QString value;    // "0.0 .. 100.0", as read prints it
    // The stable keys of the table fields the line shows ("channel.3.display_low",
    // "channel.3.display_high"); none for the device kind.
    QStringList keys;
};

// One field's value as read prints it: translated choices, escaped texts,
// a value outside its field's range as "? (n)".
QString FieldText(const Field& field, const ConfigImage& image);

// Every line of the printed configuration as a field, in its order: the
// device kind, then the table's fields of the image, a display range and an
// alarm on one line each, the alarm sources of an output on one line.
std::vector<ConfigurationField> ConfigurationFields(const ConfigImage& image);

struct FieldDifference {
    QString section;
    QString label;
    // The value on each side; null when that side has no such field (another
    // kind, channel count or firmware).
    QString a;
    QString b;
    QStringList keys;  // of whichever side has the line, a's first
};

// The fields whose values differ, in the order of a's fields followed by the
// fields only b has.
std::vector<FieldDifference> FieldDifferences(const std::vector<ConfigurationField>& a,
                                              const std::vector<ConfigurationField>& b);

// The differences as text: each section once, then per field its label and
// both values, "-" for a and "+" for b; "(none)" for a missing field.
QString DifferencesText(const std::vector<FieldDifference>& differences);

}  // namespace pravik::cli
