// Intel HEX reader for firmware images: data (00), end-of-file (01) and
// extended segment address (02) records into a 256 KiB image with a page map.
// Used by the library and by the image-store packer, so both accept exactly
// the same files.
#pragma once

#include <cstdint>
#include <cstdio>

namespace fwlink {

// Reads records until the end-of-file record. The image and page map must be
// prepared by the caller (0xFF and 0); they are written as records are read,
// so a failed read leaves them partly filled. Returns FWL_OK or one of
// FWL_HEX_CHECKSUM, FWL_HEX_TYPE, FWL_HEX_NO_END, FWL_HEX_REJECTED.
int ReadIntelHex(std::FILE* file, uint8_t* image, uint8_t* pageMap);

}  // namespace fwlink
