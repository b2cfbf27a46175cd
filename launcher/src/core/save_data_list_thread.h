// The cloud save data list: a worker that asks the web service when the
// signed-in user's save data was last uploaded. Its notices travel as
// GetSaveDataListThread::MyEvent, which adds the 64-bit upload time to what a
// notice carries.
#pragma once

#include "common/endpoints/service_calls.h"
#include "common/worker/event_ids.h"
#include "common/worker/typed_notice.h"
#include "common/worker/worker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <wx/string.h>

// The values 1-3 are the integers of the worker's notices: Started, then
// exactly one of the other two.
enum class SaveListState : int {
    kNotStarted = 0,
    kStarted = 1,
    kFailed = 2,   // host not resolved or request failed; the notice carries 86 or 87
    kAnswered = 3, // the reply was read: extra is its return code, the event's time the upload time
};

using SaveListNotice = sr::TypedNotice<SaveListState>;

class GetSaveDataListThread : public sr::Worker {
public:
    using ListCall = std::function<sr::endpoints::CallResult(
        const wxString& product, const wxString& sessionKey, const wxString& userId,
        sr::endpoints::SaveDataListReply& reply, const sr::CancelFlag& cancel)>;

    // A thread event of its own type (identifier sr::events::kSaveList) that
    // carries the updated_at of the first stored save data, 0 for none.
    class MyEvent : public wxThreadEvent {
    public:
        MyEvent(wxEventType type, int id) : wxThreadEvent(type, id) {}
        wxEvent* Clone() const override { return new MyEvent(*this); }
        std::int64_t GetTime() const { return m_time; }
        void SetTime(std::int64_t time) { m_time = time; }

    private:
        std::int64_t m_time = 0;
    };

    // Create with new and start with sr::Worker::Start(). The list is asked
    // for at once; this worker has no minimum duration (nobody waits behind a
    // dialog for it).
    GetSaveDataListThread(std::shared_ptr<sr::OwnerLink> owner, const wxString& sessionKey,
                          const wxString& product, const wxString& userName,
                          ListCall list = sr::endpoints::ListSaveData);

protected:
    ExitCode Entry() override;

private:
    void NotifyList(SaveListState state, long returnCode, std::int64_t time, int appError) const;

    wxString m_sessionKey;
    wxString m_product;
    wxString m_userName;
    ListCall m_list;
};

wxDECLARE_EVENT(EVT_SAVE_DATA_LIST, GetSaveDataListThread::MyEvent);

SaveListNotice DecodeSaveListNotice(const GetSaveDataListThread::MyEvent& event);
