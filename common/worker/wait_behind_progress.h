// The window side of a wait (WaitView::RunWait): an application-modal progress
// dialog, pulsed every poll interval. Between pulses the toolkit gets to
// redraw and to serve the dialog's buttons, and nothing else: the events
// pending elsewhere (other jobs' notices, queued calls, timers) wait for the
// event loop, so nothing runs behind the wait's back. The `done` callback
// dispatches what the wait is for (see RunBehindWait).
#pragma once

#include "common/worker/wait_options.h"

#include <functional>
#include <wx/window.h>

namespace sr {

// Waits until `done` returns true or the user stops the wait (see WaitOptions).
// `parent` is disabled meanwhile and enabled again before this returns; when
// it was destroyed meanwhile, the wait ends as kViewGone.
WaitEnd WaitBehindProgress(wxWindow* parent, const WaitOptions& options,
                           const std::function<bool()>& done, int pollMs);

} // namespace sr
