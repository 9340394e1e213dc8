// The firmware images built into the library.
#pragma once

#include <cstdint>

namespace fwlink {

// The stored record of an image identifier (header, scrambled body, page
// map), or null when the store has no image for it.
const uint8_t* StoredImage(unsigned long identifier);

}  // namespace fwlink
