// libFuzzer target: the MO catalogue reader and its lookups.
#include "localisation/fuzz/catalogue_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pravik::fuzz::RunMoCatalogue(data, size);
    return 0;
}
