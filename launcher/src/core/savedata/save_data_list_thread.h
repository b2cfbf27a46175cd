// The cloud save data list: a job that asks the web service when the signed-in
// user's save data was last uploaded.
#pragma once

#include "common/endpoints/service_calls.h"
#include "common/http/failure_cause.h"
#include "common/worker/event_ids.h"
#include "common/worker/job.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <wx/string.h>

// The values 1-3 are the integers of the job's notices: Started, then exactly
// one of the other two.
enum class SaveListState : int {
    kNotStarted = 0,
    kStarted = 1,
    kFailed = 2,    // host not resolved or request failed; the result carries 86 or 87
                    // and the transport's failure
    kAnswered = 3,  // the reply was read: its return code and the upload time
    kCancelled = 4, // the owner's own: the list was given up
};

struct SaveListJob {
    using State = SaveListState;
    static constexpr State kSent[] = {State::kStarted, State::kFailed, State::kAnswered};
    static constexpr State kEnds[] = {State::kFailed, State::kAnswered};
    static constexpr int EventId(State) { return sr::events::kSaveList; }

    struct Result {
        long returnCode = 0;               // kAnswered: the reply's return code
        std::int64_t updatedAt = 0;        // kAnswered: the updated_at of the first stored save
                                           // data, 0 when there is none
        int appError = 0;                  // kFailed: the failure's code
        sr::http::NetFailure networkCause; // kFailed: the transport's failure
    };
};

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
