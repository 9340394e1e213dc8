#include "loader/src/image_store.h"

#include "loader/src/image_store_layout.h"

// The packed store is produced at build time by the packer in tools/ and
// assembled straight into the library's read-only data; the symbols stay
// hidden so that nothing but the exported functions is visible.
__asm__(".section .rodata.fwlink_store,\"a\",@progbits\n"
        ".balign 64\n"
        ".globl fwlinkStoreBegin\n"
        ".hidden fwlinkStoreBegin\n"
        "fwlinkStoreBegin:\n"
        ".incbin \"" FWLINK_STORE_FILE "\"\n"
        ".globl fwlinkStoreEnd\n"
        ".hidden fwlinkStoreEnd\n"
        "fwlinkStoreEnd:\n"
        ".previous\n");

extern "C" const uint8_t fwlinkStoreBegin[];
extern "C" const uint8_t fwlinkStoreEnd[];

namespace fwlink {

const uint8_t* StoredImage(unsigned long identifier)
{
    int index = StoreIndex(identifier);
    if (index < 0 || static_cast<std::size_t>(fwlinkStoreEnd - fwlinkStoreBegin) != StoreSize)
        return nullptr;
    return fwlinkStoreBegin + static_cast<std::size_t>(index) * RecordSize;
}

}  // namespace fwlink
