// Alone in its file: Xlibint.h, the one place Xlib exposes the base and mask
// of the connection, defines min and max macros that break C++ headers.
#include "bench/x_client_ids.h"

#include <X11/Xlibint.h>

namespace sr_bench {

XID ClientIdMask(Display* display) {
    return display->resource_mask;
}

XID OwnClientBase(Display* display) {
    return display->resource_base;
}

} // namespace sr_bench
