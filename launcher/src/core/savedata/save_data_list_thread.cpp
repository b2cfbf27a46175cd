/*
 * Runs the save data list request on the job's thread and turns its outcome into notices: Started
 * first, then either Answered, with the reply's return code and upload time, or Failed, with the
 * call's code and the transport's failure.
 */
#include "launcher/src/core/savedata/save_data_list_thread.h"

#include <utility>

using sr::endpoints::CallResult;

// Each string is Cloned, so the thread keeps its own copy apart from the caller's.
GetSaveDataListThread::GetSaveDataListThread(std::shared_ptr<sr::OwnerLink> owner,
                                             const wxString& sessionKey, const wxString& product,
                                             const wxString& userName, ListCall list)
    : Job(std::move(owner), 0), m_sessionKey(sessionKey.Clone()), m_product(product.Clone()),
      m_userName(userName.Clone()), m_list(std::move(list)) {}

wxThread::ExitCode GetSaveDataListThread::Entry() {
    Send<SaveListState::kStarted>();
    sr::endpoints::SaveDataListReply reply;
    // The job's cancel flag goes into the call, so giving the job up can stop the request.
    const CallResult result = m_list(m_product, m_sessionKey, m_userName, reply, Cancellation());
    switch (result) {
    case CallResult::kDone: {
        SaveListJob::Result answered;
        answered.returnCode = reply.returnCode;
        answered.updatedAt = reply.HasSaveData() ? reply.updatedAt : 0;
        Send<SaveListState::kAnswered>(answered);
        return 0;
    }
    // These three results have no case of their own; they leave the switch and all end in the one
    // Failed notice below.
    case CallResult::kHostNotResolved:
    case CallResult::kRequestFailed:
    case CallResult::kReplyUnusable:
        break;
    }
    SaveListJob::Result failed;
    failed.appError = result.appError;
    failed.networkCause = result.failure;
    Send<SaveListState::kFailed>(failed);
    return 0;
}
