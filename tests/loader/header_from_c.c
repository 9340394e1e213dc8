/* The public header as a C program sees it. */
#include "loader/include/fwlink.h"
#include "loader/include/fwlink_ports.h"

#include <stddef.h>

/* Returns -1 when the structure offsets differ from those checked or when naming port 200 fails,
   otherwise whatever Fwl_Convert returns. */
int FwlinkHeaderFromC(void)
{
    FwlProgInfo prog;
    FwlDevInfo dev;
    /* A C compiler lays out these structures itself, so the check fails if C sees a different
       layout from the fixed one. */
    if (offsetof(FwlDevInfo, bootValue) != 44 || offsetof(FwlDevInfo, memorySizeCode) != 48 ||
        offsetof(FwlDevInfo, firmware) != 52 || offsetof(FwlProgInfo, description) != 16)
        return -1;
    (void)prog;
    (void)dev;
    if (Fwl_NamePort(200, NULL) != FWL_OK)
        return -1;
    return Fwl_Convert();
}
