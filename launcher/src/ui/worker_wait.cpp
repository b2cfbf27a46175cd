#include "launcher/src/ui/worker_wait.h"

#include "common/app_error.h"
#include "common/settings.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/utils.h>

bool StartWorker(wxThread* worker) {
    if (worker->Run() == wxTHREAD_NO_ERROR) {
        return true;
    }
    // Run() failed, so the thread never started and won't delete itself.
    delete worker;
    sr::SetAppError(sr::kErrThreadNotCreated, wxString());
    wxLogError("Can't create thread!");
    return false;
}

void PauseBetweenPolls() {
    wxMilliSleep(sr::Settings::Get().timings.pollWaitMs);
    // Redraws the wait dialog and serves its buttons. When the wait itself
    // runs inside a yield further up, this returns at once...
    wxTheApp->Yield(true);
    // ...so the pending events, which the wait is for, are dispatched here in
    // any case.
    wxTheApp->ProcessPendingEvents();
}
