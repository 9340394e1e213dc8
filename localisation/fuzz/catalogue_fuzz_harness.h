// What the localisation fuzz targets run for one input, shared with the
// regression test that replays their seeds and every input that once went
// wrong.
//
// RunMoCatalogue: the input is a catalogue; it is read, its header checked,
// and every identifier of the program and every key it holds looked up.
// RunCatalogueContainer: the first 8 bytes (little-endian) are the directory
// offset the marker would hold, the rest is the program file; the container
// is read from it and each language's catalogue opened and used through the
// full lookup.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pravik::fuzz {

void RunMoCatalogue(const std::uint8_t* data, std::size_t size);
void RunCatalogueContainer(const std::uint8_t* data, std::size_t size);

}  // namespace pravik::fuzz
