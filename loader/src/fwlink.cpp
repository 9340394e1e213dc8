// The exported functions and the library's module-level state: one
// bootloader connection, one image buffer with its page map, and the program
// information of the loaded image.
#include "loader/include/fwlink.h"
#include "loader/include/fwlink_ports.h"

#include "loader/src/bootloader.h"
#include "loader/src/image_store.h"
#include "loader/src/image_store_layout.h"
#include "loader/src/intel_hex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static_assert(std::endian::native == std::endian::little, "the interface records are little-endian");
static_assert(sizeof(FwlProgInfo) == fwlink::ProgInfoSize);

namespace {

using namespace fwlink;

constexpr int WriteTries = 6;

struct LoaderState {
    Bootloader bootloader;
    std::FILE* hexFile = nullptr;
    FwlProgInfo progInfo{};
    uint8_t image[ImageSize]{};
    uint8_t pageMap[MaxPages]{};
    // What each port number stands for when the caller named it; empty:
    // COMn.
    std::string portNames[256];

    void closeHexFile()
    {
        if (hexFile)
            std::fclose(hexFile);
        hexFile = nullptr;
    }

    // At library unload: release the port and the file, without a quit sequence.
    ~LoaderState()
    {
        bootloader.closePort();
        closeHexFile();
    }
};

LoaderState state;

void CopyPageMap(uint8_t* out)
{
    if (out)
        std::memcpy(out, state.pageMap, MaxPages);
}

int LoadFromStore(const char* text, uint8_t* pageMapOut)
{
    unsigned long identifier = text ? std::strtoul(text, nullptr, 16) : DefaultIdentifier;
    const uint8_t* record = StoredImage(identifier);
    if (!record || !(record[0] & 1)) {
        state.progInfo.flags &= ~1u;
        return FWL_NO_IMAGE;
    }
    const uint8_t* body = record + HeaderSize;
    for (std::size_t i = 0; i < ImageSize; ++i)
        state.image[i] = ScrambleByte(body[i], i);
    std::memcpy(state.pageMap, body + ImageSize, MaxPages);
    std::memcpy(&state.progInfo, record, ProgInfoSize);
    CopyPageMap(pageMapOut);
    return FWL_OK;
}

// Opens a HEX file for binary reading. Only a regular file will do: a device
// such as /dev/zero delivers bytes without end and a pipe may never deliver
// any. Other kinds are refused before they are opened, and the opened
// descriptor is checked again in case the name was swapped in between; the
// open itself never waits (a pipe without a writer).
std::FILE* OpenHexFile(const char* path)
{
    struct stat st {};
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE* file = nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(file = ::fdopen(fd, "rb")))
        ::close(fd);
    return file;
}

int LoadFromHex(const char* path, uint8_t* pageMapOut)
{
    state.closeHexFile();
    if (!(state.hexFile = OpenHexFile(path)))
        return FWL_NO_IMAGE;
    state.progInfo.flags = 0;
    std::memset(state.image, 0xFF, ImageSize);
    std::memset(state.pageMap, 0, MaxPages);
    int result = ReadIntelHex(state.hexFile, state.image, state.pageMap);
    if (result != FWL_OK)
        return result;
    CopyPageMap(pageMapOut);
    state.progInfo.flags |= 1;
    return FWL_OK;
}

}  // namespace

extern "C" {

FWL_API int FWL_CALL Fwl_Connect(uint8_t port, uint8_t speed)
{
    if (!state.bootloader.openPort(port, state.portNames[port])) {
        state.closeHexFile();
        return FWL_PORT_OPEN_FAILED;
    }
    return state.bootloader.connect(speed) ? FWL_OK : FWL_NO_BOOTLOADER;
}

FWL_API int FWL_CALL Fwl_NamePort(uint8_t port, const char* name)
{
    if (!name) {
        state.portNames[port].clear();
        return FWL_OK;
    }
    const std::size_t length = ::strnlen(name, FWL_PORT_NAME_MAX + 1);
    if (length > FWL_PORT_NAME_MAX)
        return FWL_BAD_ARGUMENT;
    state.portNames[port].assign(name, length);
    return FWL_OK;
}

FWL_API int FWL_CALL Fwl_Load(uint8_t source, const char* text, uint8_t* pageMap)
{
    switch (source) {
    case FWL_SOURCE_STORE:
        return LoadFromStore(text, pageMap);
    case FWL_SOURCE_HEX:
        return LoadFromHex(text, pageMap);
    default:
        return FWL_BAD_ARGUMENT;
    }
}

FWL_API int FWL_CALL Fwl_UpdatePage(uint16_t page)
{
    Bootloader& boot = state.bootloader;
    if (page >= boot.pageCount() - 4)
        return FWL_PAGE_RANGE;
    const bool used = state.pageMap[page] != 0;
    for (int i = 0; i < WriteTries; ++i) {
        bool ok =
            used ? boot.writePage(page, state.image + std::size_t(page) * PageSize) : boot.erasePage(page);
        if (ok)
            return FWL_OK;
        boot.echoProbe();
    }
    return used ? FWL_WRITE_FAILED : FWL_ERASE_FAILED;
}

FWL_API int FWL_CALL Fwl_Close(void)
{
    state.progInfo.flags &= ~1u;
    state.bootloader.quit();
    state.bootloader.closePort();
    state.closeHexFile();
    return FWL_OK;
}

FWL_API int FWL_CALL Fwl_GetProgInfo(FwlProgInfo* info)
{
    if (!info)
        return FWL_BAD_ARGUMENT;
    if (!(state.progInfo.flags & 1))
        return FWL_NO_VALID_IMAGE;
    std::memcpy(info, &state.progInfo, sizeof *info);
    return FWL_OK;
}

FWL_API int FWL_CALL Fwl_GetDevInfo(FwlDevInfo* info)
{
    if (!info)
        return FWL_BAD_ARGUMENT;
    if (!state.bootloader.identified())
        return FWL_NOT_IDENTIFIED;
    std::memcpy(info, &state.bootloader.devInfo(), sizeof *info);
    return FWL_OK;
}

FWL_API int FWL_CALL Fwl_Convert(void)
{
    return FWL_OK;
}

}  // extern "C"
