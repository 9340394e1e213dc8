// libFuzzer target: TOML configurations read, written back and opened.
#include "files/fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pravik::fuzz::RunConfigurationToml(data, size);
    return 0;
}
