/*
 * Maps each outcome result to a lower-case word for display. A value outside the five enumerators
 * falls through the switch and gives an empty string.
 */
#include "bench/device_outcome.h"

namespace pravik {

const char* ResultName(DeviceOutcome::Result result)
{
    switch (result) {
    case DeviceOutcome::Result::Done:
        return "done";
    case DeviceOutcome::Result::Failed:
        return "failed";
    case DeviceOutcome::Result::Refused:
        return "refused";
    case DeviceOutcome::Result::Different:
        return "different";
    case DeviceOutcome::Result::Skipped:
        return "skipped";
    }
    return "";
}

}  // namespace pravik
