// The configuration as pravikctl read prints it, taken apart into fields
// (section, label, value), and the fields in which two configurations differ.
#pragma once

#include "model/config_image.h"

#include <QString>

#include <vector>

namespace pravik::cli {

struct ConfigurationField {
    QString section;  // "Device", "Output 1", "Channel 3"; empty for the device kind
    QString label;    // "display range"
    QString value;    // "0.0 .. 100.0", as read prints it
};

// Every line of ConfigurationText(image) as a field, in its order.
std::vector<ConfigurationField> ConfigurationFields(const ConfigImage& image);

struct FieldDifference {
    QString section;
    QString label;
    // The value on each side; null when that side has no such field (another
    // kind, channel count or firmware).
    QString a;
    QString b;
};

// The fields whose values differ, in the order of a's fields followed by the
// fields only b has.
std::vector<FieldDifference> FieldDifferences(const std::vector<ConfigurationField>& a,
                                              const std::vector<ConfigurationField>& b);

// The differences as text: each section once, then per field its label and
// both values, "-" for a and "+" for b; "(none)" for a missing field.
QString DifferencesText(const std::vector<FieldDifference>& differences);

}  // namespace pravik::cli
