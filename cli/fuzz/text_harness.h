// What the configuration-text fuzz target runs for one input, shared with the
// test that replays its seeds and the inputs that once went wrong.
//
// The first three bytes set the scene: byte 0 picks the kind (modulo 22),
// byte 1 the firmware features (bits 0-5), byte 2 the channel count as the
// image holds it. The rest is register-file bytes. Their records are decoded
// into the image by the register map's decode, without the range checks of a
// file load, as a device read would store them; the whole configuration is
// then rendered as pravikctl prints it. Any crash, or a control character
// other than a line break in the text, is a failure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pravik::fuzz {

void RunConfigurationText(const std::uint8_t* data, std::size_t size);

}  // namespace pravik::fuzz
