// The cloud upload: a job that packs the save folder into the save data
// package and sends it to the web service.
#pragma once

#include "common/endpoints/service_calls.h"
#include "common/http/failure_cause.h"
#include "common/worker/event_ids.h"
#include "common/worker/job.h"

#include <functional>
#include <memory>
#include <wx/string.h>

// The values 1-4 are the integers of the job's notices (event
// sr::events::kSaveUpload): Started, then exactly one of the other three.
enum class SaveUploadState : int {
    kNotStarted = 0,
    kStarted = 1,
    kPackFailed = 2,    // no save folder or a file that can't be read (90); nothing was sent
    kRequestFailed = 3, // host not resolved, request failed, reply not a map (86, 87, 88);
                        // for 86 and 87 the transport's failure
    kAnswered = 4,      // the reply's return code (-1 when it had none)
    kCancelled = 5,     // the owner's own: the player stopped waiting
};

struct SaveUploadJob {
    using State = SaveUploadState;
    static constexpr State kSent[] = {State::kStarted, State::kPackFailed, State::kRequestFailed,
                                      State::kAnswered};
    static constexpr State kEnds[] = {State::kPackFailed, State::kRequestFailed, State::kAnswered};
    static constexpr int EventId(State) { return sr::events::kSaveUpload; }

    struct Result {
        long returnCode = 0;               // kAnswered: the reply's return code
        int appError = 0;                  // kPackFailed, kRequestFailed: the failure's code
        sr::http::NetFailure networkCause; // kRequestFailed: the transport's failure
    };
};

using SaveUploadNotice = sr::JobNotice<SaveUploadJob>;

class SaveUploadThread : public sr::Job<SaveUploadJob> {
public:
    using UploadCall = std::function<sr::endpoints::CallResult(
        const wxString& product, const wxString& sessionKey, const wxMemoryBuffer& package,
        sr::endpoints::SaveUploadReply& reply, const sr::CancelFlag& cancel)>;

    // Started by a JobOwner<SaveUploadJob>. `saveFolder` is read on the job's
    // thread; symbolic links in it are never followed. `minimumMs` defaults
    // to the settings' workerMinimumMs as it is now.
    SaveUploadThread(std::shared_ptr<sr::OwnerLink> owner, const wxString& sessionKey,
                     const wxString& saveFolder, const wxString& product,
                     UploadCall upload = sr::endpoints::UploadSaveData, int minimumMs = -1);

protected:
    ExitCode Entry() override;

private:
    // The package of the save folder; false when it can't be built.
    bool BuildPackage(wxMemoryBuffer& package) const;

    wxString m_sessionKey;
    wxString m_saveFolder;
    wxString m_product;
    UploadCall m_upload;
};
