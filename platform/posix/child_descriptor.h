// The process descriptor of a child: it becomes readable when the child has
// ended, so an event loop can wait for the end without polling.
#pragma once

namespace platform {

// A descriptor that becomes readable when child `pid` has ended; -1 when the
// system has none (the caller then polls ReapChild). The caller closes it.
int OpenChildWatch(long pid);

} // namespace platform
