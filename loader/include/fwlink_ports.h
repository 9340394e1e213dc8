/* Fwlink: a port named by its device or its URL.
 *
 * Fwl_Connect takes a port number n, which stands for COMn: the entry COMn
 * of the ports folder, or the fixed rule. A port the caller knows by another
 * name (a device path such as /dev/ttyUSB0, or an rfc2217://HOST:PORT URL)
 * is given a number here first; the serial port of the library then opens
 * that name for the number, before it looks in the ports folder. The naming
 * holds for this process only and until it is changed.
 */
#ifndef FWLINK_PORTS_H
#define FWLINK_PORTS_H

#include "fwlink.h"

#ifdef __cplusplus
extern "C" {
#endif

/* From now on, port number `port` stands for `name` in this process: a
 * device path (from "/"), or a port URL. Only an rfc2217:// port can carry an
 * update; a port named by any other URL makes Fwl_Connect return 5. A null or
 * empty name makes the number COM<port> again. 0, or 4 for a name longer than
 * FWL_PORT_NAME_MAX bytes (the naming is left as it was). */
enum { FWL_PORT_NAME_MAX = 1024 };
FWL_API int FWL_CALL Fwl_NamePort(uint8_t port, const char* name);

#ifdef __cplusplus
}
#endif

#endif /* FWLINK_PORTS_H */
