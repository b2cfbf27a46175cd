#include "common/worker/wait_behind_progress.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

namespace sr {
namespace {

// One pause of the loop: sleeps the poll interval, then lets the toolkit
// process what is pending.
void PauseBetweenPolls(int pollMs) {
    wxMilliSleep(pollMs);
    // Redraws the wait dialog and serves its buttons. When the wait itself
    // runs inside a yield further up, this returns at once...
    wxTheApp->Yield(true);
    // ...so the pending events, which the wait is for, are dispatched here in
    // any case.
    wxTheApp->ProcessPendingEvents();
}

bool ConfirmStop(wxWindow* parent, const WaitOptions& options) {
    if (options.confirmMessage.empty()) {
        return false;
    }
    wxMessageDialog confirm(parent, options.confirmMessage, options.confirmCaption,
                            wxYES_NO | wxICON_QUESTION);
    return confirm.ShowModal() == wxID_YES;
}

} // namespace

WaitEnd WaitBehindProgress(wxWindow* parent, const WaitOptions& options,
                           const std::function<bool()>& done, int pollMs) {
    WaitEnd end = WaitEnd::kDone;
    {
        wxProgressDialog wait(options.title, options.message, 100, parent,
                              wxPD_APP_MODAL | wxPD_SMOOTH |
                                  (options.canAbort ? wxPD_CAN_ABORT : 0));
        for (;;) {
            const bool finished = done();
            if (finished && !options.canAbort) {
                break;
            }
            if (!wait.Pulse()) {
                if (options.canAbort) {
                    end = WaitEnd::kStopped;
                    break;
                }
                const bool stop = ConfirmStop(parent, options);
                wait.Resume();
                if (stop) {
                    end = WaitEnd::kStopped;
                    break;
                }
            } else if (finished) {
                break;
            }
            PauseBetweenPolls(pollMs);
        }
    }
    if (parent) {
        parent->Enable();
    }
    return end;
}

} // namespace sr
