// What the fuzz targets run for one input, shared with the regression test
// that replays inputs which once went wrong.
//
// The first two bytes of an input set the scene: byte 0 picks the selected
// kind, byte 1 the firmware features (bits 0-5), the offered firmware (bit 6:
// none or a recent one) and the answer to the kind question (bit 7: Yes).
// The rest is the file. After the load, whatever the image then holds is
// saved as a register file and loaded back, so the encode and the decode also
// meet the values a bad file brought in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pravik::fuzz {

void RunRegisterFile(const std::uint8_t* data, std::size_t size);
void RunLegacyFile(const std::uint8_t* data, std::size_t size);
// The rest is a TOML configuration: applied over the image (a text that is
// refused must leave it as it was), written back as TOML and applied again
// (which must succeed and give the same register writes), then opened as a
// .toml file and as register file bytes.
void RunConfigurationToml(const std::uint8_t* data, std::size_t size);

}  // namespace pravik::fuzz
