// The firmware feature sets the configuration's fields are tested with: every
// feature, outputs with three-digit times, and a logger without outputs or
// averaging whose language is only read. The field table's tests and the
// configuration text files' round trips go over the same sets.
#pragma once

#include "model/firmware_features.h"

namespace pravik::testing {

struct FeatureCase {
    const char* name;
    FirmwareFeatures features;
};

inline constexpr FeatureCase FeatureCases[] = {
    {"every feature", AllFeatures},
    {"outputs with three-digit times", FeatOutputs | FeatUserChannels},
    {"no outputs, no averaging, language readable", FeatLanguageRead},
};

}  // namespace pravik::testing
