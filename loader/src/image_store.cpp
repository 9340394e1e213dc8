#include "loader/src/image_store.h"

#include "loader/src/image_store_layout.h"

// The packed store is produced at build time by the packer in tools/ and
// assembled straight into the library's read-only data; the symbols stay
// hidden so that nothing but the exported functions is visible.
__asm__(".section .rodata.fwlink_store,\"a\",@progbits\n"
        ".balign 64\n"
        ".globl FwlinkStoreBegin\n"
        ".hidden FwlinkStoreBegin\n"
        "FwlinkStoreBegin:\n"
        ".incbin \"" FWLINK_STORE_FILE "\"\n"
        ".globl FwlinkStoreEnd\n"
        ".hidden FwlinkStoreEnd\n"
        "FwlinkStoreEnd:\n"
        ".previous\n");

extern "C" const uint8_t FwlinkStoreBegin[];
extern "C" const uint8_t FwlinkStoreEnd[];

namespace fwlink {

const uint8_t* StoredImage(unsigned long identifier)
{
    int index = StoreIndex(identifier);
    if (index < 0 || static_cast<std::size_t>(FwlinkStoreEnd - FwlinkStoreBegin) != StoreSize)
        return nullptr;
    return FwlinkStoreBegin + static_cast<std::size_t>(index) * RecordSize;
}

}  // namespace fwlink
