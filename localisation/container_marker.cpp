#include "localisation/container_marker.h"

// The marker in the program's read-only data, written in assembler so that
// its characters occur in the program file exactly once (the packaging step
// refuses a file that holds them twice): as a C++ constant, the compiler
// would also copy its value into the debugging information, and could fold
// the zero offset into the code that reads it instead of reading the bytes
// the packaging step wrote.
asm(R"(
    .pushsection .rodata.pravik_container_marker, "a"
    .globl PravikContainerMarker
    .hidden PravikContainerMarker
    .type PravikContainerMarker, @object
    .size PravikContainerMarker, 44
PravikContainerMarker:
    .ascii "6637DB2E-62E1-4A60-AC19-C23867046A89"
    .zero 8
    .popsection
)");

extern "C" const unsigned char PravikContainerMarker[44];

namespace pravik {

namespace {

constexpr int TagLength = 36;
constexpr int OffsetLength = 8;

}  // namespace

std::uint64_t EmbeddedDirectoryOffset()
{
    std::uint64_t offset = 0;
    for (int i = OffsetLength - 1; i >= 0; --i)
        offset = offset << 8 | PravikContainerMarker[TagLength + i];
    return offset;
}

QByteArray ContainerMarkerTag()
{
    return QByteArray(reinterpret_cast<const char*>(PravikContainerMarker), TagLength);
}

}  // namespace pravik
