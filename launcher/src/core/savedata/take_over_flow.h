// The take-over on the GUI thread: the question, the take-over job behind a
// wait the player can't abort, and the message of the result. The flow owns
// the job, so it can't outlive the dialog that holds the flow.
#pragma once

#include "common/worker/job_owner.h"
#include "launcher/src/core/savedata/save_data_view.h"
#include "launcher/src/core/savedata/take_over.h"
#include "launcher/src/core/savedata/take_over_job.h"

#include <wx/string.h>

class TakeOverFlow {
public:
    TakeOverFlow(SaveDataPrompts& view, const wxString& sessionKey, const wxString& userId,
                 TakeOverGet get);
    // Gives up a take-over still running and waits until it has ended.
    ~TakeOverFlow() = default;
    TakeOverFlow(const TakeOverFlow&) = delete;
    TakeOverFlow& operator=(const TakeOverFlow&) = delete;

    // Asks, runs the take-over behind the wait and shows the result. The
    // save folder is looked up when the player said yes.
    void Run(const wxString& product);
    // The result of the last take-over that ran to its end (kDone before any).
    TakeOverResult Result() const { return m_result; }

private:
    SaveDataPrompts& m_view;
    wxString m_sessionKey;
    wxString m_userId;
    TakeOverGet m_get;
    TakeOverResult m_result = TakeOverResult::kDone;
    sr::JobOwner<TakeOverJob> m_job; // last: joined before the rest goes
};
