/* Fwlink: the firmware loader library.
 *
 * It alone speaks the serial bootloader protocol of the devices: it opens the
 * serial port, wakes and identifies the bootloader, switches the line to a
 * faster speed and writes a firmware image into the device's flash page by
 * page. It holds one firmware image, loaded from its own image store or from
 * an Intel HEX file.
 *
 * Seven plain C functions, each returning a small result code (0 = success).
 * All state is module-level: one bootloader connection per process, called
 * from one thread. Records cross the boundary by copy into caller buffers;
 * nothing is allocated across it.
 *
 * Update sequence: Fwl_Load -> Fwl_Connect (repeat until 0) ->
 * Fwl_UpdatePage(0 .. page count - 5) -> Fwl_Close. Fwl_Close also gives up
 * at any point and releases the port.
 */
#ifndef FWLINK_H
#define FWLINK_H

#include <stdint.h>

#if defined(FWLINK_BUILDING)
#define FWL_API __attribute__((visibility("default")))
#else
#define FWL_API
#endif

/* The caller removes the arguments; on x86-64 that is the only convention. */
#if defined(__i386__)
#define FWL_CALL __attribute__((cdecl))
#else
#define FWL_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
enum {
    FWL_OK = 0,
    FWL_NO_IMAGE = 1,         /* Fwl_Load: no such image, image not valid, file cannot be opened
                                 or is no regular file */
    FWL_HEX_CHECKSUM = 2,     /* Fwl_Load: HEX record checksum wrong, or record damaged */
    FWL_HEX_TYPE = 3,         /* Fwl_Load: HEX record type not supported */
    FWL_BAD_ARGUMENT = 4,     /* unknown source, null pointer */
    FWL_PORT_OPEN_FAILED = 5, /* Fwl_Connect */
    FWL_PAGE_RANGE = 6,       /* Fwl_UpdatePage: page not below page count - 4 */
    FWL_NO_BOOTLOADER = 7,    /* Fwl_Connect: ten attempts without a usable bootloader */
    FWL_WRITE_FAILED = 9,     /* Fwl_UpdatePage: page write failed six times */
    FWL_ERASE_FAILED = 10,    /* Fwl_UpdatePage: page erase failed six times */
    FWL_NO_VALID_IMAGE = 11,  /* Fwl_GetProgInfo */
    FWL_NOT_IDENTIFIED = 12,  /* Fwl_GetDevInfo */
    FWL_HEX_NO_END = 13,      /* Fwl_Load: HEX file ended without an end-of-file record */
    FWL_HEX_REJECTED = 14     /* Fwl_Load: HEX line too long, or data outside the 256 KiB image */
};

/* Fwl_Load sources and Fwl_Connect speed choices. */
enum { FWL_SOURCE_STORE = 0, FWL_SOURCE_HEX = 1 };
enum { FWL_SPEED_115200 = 0, FWL_SPEED_57600 = 1, FWL_SPEED_38400 = 2, FWL_SPEED_19200 = 3 };

enum { FWL_PAGE_SIZE = 256, FWL_MAX_PAGES = 1024, FWL_IMAGE_SIZE = FWL_PAGE_SIZE * FWL_MAX_PAGES };

#pragma pack(push, 1)

/* Program information of a firmware image (56 bytes, little-endian fields). */
typedef struct FwlProgInfo {
    uint8_t flags; /* bit 0: an image is loaded and valid */
    uint8_t major;
    uint8_t minor;
    uint8_t zero;
    uint32_t build;       /* readers use the low 16 bits */
    uint32_t serialFrom;  /* lowest serial: second serial word low, first serial word high */
    uint32_t serialTo;    /* highest serial, same layout */
    char description[40]; /* NUL-padded */
} FwlProgInfo;

/* What the bootloader told while connecting (108 bytes). */
typedef struct FwlDevInfo {
    uint8_t flags;           /* bit 0: a bootloader answered with the expected identification */
    char identification[43]; /* NUL-terminated */
    uint32_t bootValue;      /* greeting answer bytes 0-3, byte 0 most significant */
    uint8_t memorySizeCode;  /* greeting answer byte 11 */
    uint8_t answerByte12;
    uint8_t zero[2];
    FwlProgInfo firmware; /* version of the firmware now in the device, from its information page */
} FwlDevInfo;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(FwlProgInfo) == 56, "FwlProgInfo is 56 bytes");
static_assert(sizeof(FwlDevInfo) == 108, "FwlDevInfo is 108 bytes");
#else
_Static_assert(sizeof(FwlProgInfo) == 56, "FwlProgInfo is 56 bytes");
_Static_assert(sizeof(FwlDevInfo) == 108, "FwlDevInfo is 108 bytes");
#endif

/* Opens COM<port> (first call only), finds the bootloader (ten attempts) and
 * switches the line to the chosen speed. 0, 5 (port) or 7 (no bootloader). */
FWL_API int FWL_CALL Fwl_Connect(uint8_t port, uint8_t speed);

/* Loads the image: source 0 = image store (text = image identifier in
 * hexadecimal, null = 017A), source 1 = Intel HEX file (text = path).
 * pageMap, when given, receives 1024 bytes: 1 = the image has data in that page. */
FWL_API int FWL_CALL Fwl_Load(uint8_t source, const char* text, uint8_t* pageMap);

/* Writes (or, for a page without data, erases) one page: 0, 6, 9 or 10. */
FWL_API int FWL_CALL Fwl_UpdatePage(uint16_t page);

/* Ends the bootloader session and releases the port and any HEX file. Always 0. */
FWL_API int FWL_CALL Fwl_Close(void);

/* Copies the loaded image's program information: 0, 4 (null) or 11 (none loaded). */
FWL_API int FWL_CALL Fwl_GetProgInfo(FwlProgInfo* info);

/* Copies the connected bootloader's information: 0, 4 (null) or 12 (none identified). */
FWL_API int FWL_CALL Fwl_GetDevInfo(FwlDevInfo* info);

/* Kept for callers that expect it; does nothing. Always 0. */
FWL_API int FWL_CALL Fwl_Convert(void);

#ifdef __cplusplus
}
#endif

#endif /* FWLINK_H */
