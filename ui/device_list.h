// The 22 entries of the device list `cbTypUrzadzenia`, in its markup: the
// role word ("Data Logger" or "Indicator", translated) in a fixed-width
// font, red for loggers and black for indicators, padded to one width so
// the input sets line up, then the kind's input set with its bold parts.
#pragma once

#include <QStringList>

namespace pravik {

QStringList DeviceListEntries();

}  // namespace pravik
