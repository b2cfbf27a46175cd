// The cloud save data list: a job that asks the web service when the signed-in
// user's save data was last uploaded.
#pragma once

#include "common/endpoints/service_calls.h"
#include "common/worker/event_ids.h"
#include "common/worker/job.h"

#include <functional>
#include <memory>
#include <wx/string.h>

// The values 1-3 are the integers of the job's notices: Started, then exactly
// one of the other two.
enum class SaveListState : int {
    kNotStarted = 0,
    kStarted = 1,
    kFailed = 2,    // host not resolved or request failed; the notice carries 86 or 87
                    // and the transport's failure (value NetFailure::Code(), text Where())
    kAnswered = 3,  // the reply was read: extra is its return code, value the upload time
    kCancelled = 4, // the owner's own: the list was given up
};

struct SaveListJob {
    using State = SaveListState;
    static constexpr State kSent[] = {State::kStarted, State::kFailed, State::kAnswered};
    static constexpr State kEnds[] = {State::kFailed, State::kAnswered};
    static constexpr int EventId(State) { return sr::events::kSaveList; }
};

// One notice of the list; on kAnswered, `value` is the updated_at of the first
// stored save data, 0 when there is none.
using SaveListNotice = sr::JobNotice<SaveListJob>;

class GetSaveDataListThread : public sr::Job<SaveListJob> {
public:
    using ListCall = std::function<sr::endpoints::CallResult(
        const wxString& product, const wxString& sessionKey, const wxString& userId,
        sr::endpoints::SaveDataListReply& reply, const sr::CancelFlag& cancel)>;

    // Started by a JobOwner<SaveListJob>. The list is asked for at once; this
    // job has no minimum duration (nobody waits behind a dialog for it).
    GetSaveDataListThread(std::shared_ptr<sr::OwnerLink> owner, const wxString& sessionKey,
                          const wxString& product, const wxString& userName,
                          ListCall list = sr::endpoints::ListSaveData);

protected:
    ExitCode Entry() override;

private:
    wxString m_sessionKey;
    wxString m_product;
    wxString m_userName;
    ListCall m_list;
};
