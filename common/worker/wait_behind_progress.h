// The owners' side of a worker: wait behind an application-modal progress
// dialog, pulsing it every poll interval and letting the toolkit dispatch what
// is pending in between, which is how the worker's queued notifications reach
// their handlers while the wait runs. The GUI thread never blocks on the
// worker: it only polls state that those handlers set.
#pragma once

#include "common/worker/wait_options.h"

#include <functional>
#include <wx/window.h>

namespace sr {

// Waits until `done` returns true or the user stops the wait (see WaitOptions).
// `parent` is disabled meanwhile and enabled again before this returns.
WaitEnd WaitBehindProgress(wxWindow* parent, const WaitOptions& options,
                           const std::function<bool()>& done, int pollMs);

} // namespace sr
