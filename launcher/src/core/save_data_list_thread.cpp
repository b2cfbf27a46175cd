/*
 * Runs the list request on a worker thread: it reports Started, calls the list service with the
 * session key, product and user name, then reports either the answer, carrying the return code and
 * the upload time in the event, or a failure carrying the recorded application error code.
 */
#include "launcher/src/core/save_data_list_thread.h"

#include "common/app_error.h"

#include <utility>

wxDEFINE_EVENT(EVT_SAVE_DATA_LIST, GetSaveDataListThread::MyEvent);

using sr::endpoints::CallResult;

SaveListNotice DecodeSaveListNotice(const GetSaveDataListThread::MyEvent& event) {
    // kStarted and kAnswered are the listed states; kFailed is passed as the fallback.
    return sr::DecodeNotice(event, {SaveListState::kStarted, SaveListState::kAnswered},
                            SaveListState::kFailed);
}

GetSaveDataListThread::GetSaveDataListThread(std::shared_ptr<sr::OwnerLink> owner,
                                             const wxString& sessionKey, const wxString& product,
                                             const wxString& userName, ListCall list)
    : Worker(std::move(owner), 0), m_sessionKey(sessionKey.Clone()), m_product(product.Clone()),
      m_userName(userName.Clone()), m_list(std::move(list)) {}

wxThread::ExitCode GetSaveDataListThread::Entry() {
    NotifyList(SaveListState::kStarted, 0, 0, 0);
    sr::endpoints::SaveDataListReply reply;
    switch (m_list(m_product, m_sessionKey, m_userName, reply, Cancellation())) {
    case CallResult::kDone:
        // The time is 0 when the reply holds no save data.
        NotifyList(SaveListState::kAnswered, reply.returnCode,
                   reply.HasSaveData() ? reply.updatedAt : 0, 0);
        return 0;
    case CallResult::kHostNotResolved:
    case CallResult::kRequestFailed:
    case CallResult::kReplyUnusable:
        break;
    }
    NotifyList(SaveListState::kFailed, 0, 0, sr::GetAppErrorCode());
    return 0;
}

void GetSaveDataListThread::NotifyList(SaveListState state, long returnCode, std::int64_t time,
                                       int appError) const {
    auto* event = new MyEvent(EVT_SAVE_DATA_LIST, sr::events::kSaveList);
    event->SetTime(time);
    Notify(event, {static_cast<int>(state), returnCode, wxString(), appError});
}
