// libFuzzer target: legacy record-file loads.
#include "files/fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pravik::fuzz::RunLegacyFile(data, size);
    return 0;
}
