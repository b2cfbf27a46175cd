// Which X client a resource belongs to. The server gives each connection a
// base and a mask for resource ids: every window a client creates carries its
// base in the bits outside the mask, so equal bases mean the same client.
#pragma once

#include <X11/Xlib.h>

namespace sr_bench {

// The bits of a resource id that a client chooses; the rest name the client.
XID ClientIdMask(Display* display);

// This connection's own base.
XID OwnClientBase(Display* display);

} // namespace sr_bench
