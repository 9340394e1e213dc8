/* The public header as a C program sees it. */
#include "loader/include/fwlink.h"

#include <stddef.h>

int FwlinkHeaderFromC(void)
{
    FwlProgInfo prog;
    FwlDevInfo dev;
    if (offsetof(FwlDevInfo, bootValue) != 44 || offsetof(FwlDevInfo, memorySizeCode) != 48 ||
        offsetof(FwlDevInfo, firmware) != 52 || offsetof(FwlProgInfo, description) != 16)
        return -1;
    (void)prog;
    (void)dev;
    return Fwl_Convert();
}
