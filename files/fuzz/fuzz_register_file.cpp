// libFuzzer target: register-file loads with their checks and decode.
#include "files/fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pravik::fuzz::RunRegisterFile(data, size);
    return 0;
}
