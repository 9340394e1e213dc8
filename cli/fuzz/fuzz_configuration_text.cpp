// libFuzzer target: register-file bytes decoded into the image and rendered
// as pravikctl's configuration text.
#include "cli/fuzz/text_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pravik::fuzz::RunConfigurationText(data, size);
    return 0;
}
