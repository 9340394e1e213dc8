// libFuzzer target: the catalogue container of a program file and the
// catalogues it carries, through the full lookup.
#include "localisation/fuzz/catalogue_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pravik::fuzz::RunCatalogueContainer(data, size);
    return 0;
}
