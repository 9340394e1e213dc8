// The marker through which the program finds the catalogues appended to its
// own file: 36 fixed ASCII characters in the program's constant data,
// followed directly by the 8-byte little-endian offset of the first
// directory entry. The linker writes 0 there; the packaging step
// (tools/pack_catalogues.cpp) patches the offset in the program file after
// appending the catalogues.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace pravik {

// The offset the running program carries; 0 when nothing was embedded.
std::uint64_t EmbeddedDirectoryOffset();

// The marker's 36 characters, copied out of the marker itself, so that no
// second copy of them has to appear anywhere in the program file.
QByteArray ContainerMarkerTag();

}  // namespace pravik
