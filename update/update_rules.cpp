/*
 * Turns a device kind into the loader's image identifier string.
 */
#include "update/update_rules.h"

namespace pravik {

QString ImageIdentifier(DeviceKind kind)
{
    // Zero-padded to four hex digits, then upper-cased.
    return QStringLiteral("%1").arg(unsigned{DeviceCodeOf(kind)}, 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace pravik
