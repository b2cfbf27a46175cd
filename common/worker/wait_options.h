// What an owner shows while it waits for a worker: an application-modal
// progress dialog that it pulses between polls (see WaitBehindProgress). Plain
// data, so that logic without windows can describe the waits it needs.
#pragma once

#include <wx/string.h>

namespace sr {

// With an abort button, the wait ends as soon as the user presses it. Without
// one, a stop that the toolkit still reports (Escape) is confirmed with the
// question below first (no question: the stop is ignored), and the wait's end
// condition is tested before each pulse.
struct WaitOptions {
    wxString title;
    wxString message;
    bool canAbort = false;
    wxString confirmCaption;
    wxString confirmMessage;
};

enum class WaitEnd {
    kDone,       // the end condition became true
    kStopped,    // the user stopped waiting
    kViewGone,   // the window the wait stood in front of was destroyed meanwhile
    kNotStarted, // the job to wait for couldn't be started
};

} // namespace sr
