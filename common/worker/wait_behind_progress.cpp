/*
 * Polls `done` inside an application-modal progress dialog: each turn tests the condition, pulses
 * the dialog, sleeps, and then yields only UI and input events. A weak reference to the parent
 * notices when a yield destroys it, and that end overrides any other.
 */
#include "common/worker/wait_behind_progress.h"

#include "common/app_start.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/utils.h>
#include <wx/weakref.h>

namespace sr {
namespace {

// One pause of the loop: sleeps the poll interval, then lets the toolkit
// redraw the wait dialog and serve its buttons. A yield limited to these
// categories leaves the application's pending events alone.
void PauseBetweenPolls(int pollMs) {
    wxMilliSleep(pollMs);
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
    }
}

bool ConfirmStop(wxWindow* parent, const WaitOptions& options) {
    if (options.confirmMessage.empty()) {
        return false;
    }
    wxMessageDialog confirm(parent, options.confirmMessage, options.confirmCaption,
                            wxYES_NO | wxICON_QUESTION);
    sr::LabelButtonsInJapanese(confirm);
    return confirm.ShowModal() == wxID_YES;
}

} // namespace

WaitEnd WaitBehindProgress(wxWindow* parent, const WaitOptions& options,
                           const std::function<bool()>& done, int pollMs) {
    const wxWeakRef<wxWindow> view(parent);
    WaitEnd end = WaitEnd::kDone;
    {
        wxProgressDialog wait(options.title, options.message, 100, parent,
                              wxPD_APP_MODAL | wxPD_SMOOTH |
                                  (options.canAbort ? wxPD_CAN_ABORT : 0));
        for (;;) {
            const bool finished = done();
            // Without an abort button, a finished job ends the wait before the pulse; with one,
            // the pulse comes first, so an abort pressed meanwhile ends the wait as kStopped.
            if (finished && !options.canAbort) {
                break;
            }
            if (!wait.Pulse()) {
                if (options.canAbort) {
                    end = WaitEnd::kStopped;
                    break;
                }
                const bool stop = ConfirmStop(parent, options);
                // Clears the dialog's stop state so that the next pulse doesn't report it again; a
                // declined question keeps the wait going.
                wait.Resume();
                if (stop) {
                    end = WaitEnd::kStopped;
                    break;
                }
            } else if (finished) {
                break;
            }
            PauseBetweenPolls(pollMs);
            // The weak reference becomes null once the yield has destroyed the parent; a parent
            // that was null from the start never counts as gone.
            if (parent && !view) {
                end = WaitEnd::kViewGone;
                break;
            }
        }
    }
    if (parent && !view) {
        return WaitEnd::kViewGone;
    }
    if (parent) {
        parent->Enable();
    }
    return end;
}

} // namespace sr
