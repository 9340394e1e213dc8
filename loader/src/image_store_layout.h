// The layout of the image store built into the library, shared by the
// library and the packer that produces it at build time.
//
// The store is 20 records in the order of StoreIdentifiers. Each record is a
// 64-byte header (the image's FwlProgInfo, then 8 zero bytes), the scrambled
// 256 KiB image body and the plain 1024-byte page map.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace fwlink {

inline constexpr std::array<uint16_t, 20> StoreIdentifiers = {
    0x162, 0x16B, 0x17A, 0x19C,                                                          //
    0x250, 0x251, 0x252, 0x253, 0x255, 0x256, 0x257, 0x258, 0x259, 0x25A, 0x25B, 0x25C,  //
    0x262, 0x26B, 0x27A, 0x29C,
};
inline constexpr uint16_t DefaultIdentifier = 0x17A;

inline constexpr std::size_t PageSize = 256;
inline constexpr std::size_t MaxPages = 1024;
inline constexpr std::size_t ImageSize = PageSize * MaxPages;
inline constexpr std::size_t HeaderSize = 64;
inline constexpr std::size_t ProgInfoSize = 56;
inline constexpr std::size_t RecordSize = HeaderSize + ImageSize + MaxPages;
inline constexpr std::size_t StoreSize = RecordSize * StoreIdentifiers.size();

// Index of an identifier in the store, or -1.
constexpr int StoreIndex(unsigned long identifier)
{
    for (std::size_t i = 0; i < StoreIdentifiers.size(); ++i)
        if (StoreIdentifiers[i] == identifier)
            return static_cast<int>(i);
    return -1;
}

// The body is kept scrambled; the same rule turns a plain image into the
// stored form and back.
constexpr uint8_t ScrambleByte(uint8_t value, std::size_t offset)
{
    return static_cast<uint8_t>(value ^ (offset & 0xFF) ^ ((offset >> 8) & 0xFF) ^ 0x74);
}

}  // namespace fwlink
