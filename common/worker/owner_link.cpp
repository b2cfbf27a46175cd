#include "common/worker/owner_link.h"

namespace sr {
namespace {

// What a notice carries beyond the event's own integer, long and string.
struct NoticeNumbers {
    int appError = 0;
    std::int64_t value = 0;
};

} // namespace

WorkerNotice ReadWorkerNotice(const wxThreadEvent& event) {
    WorkerNotice notice;
    notice.what = event.GetInt();
    notice.extra = event.GetExtraLong();
    notice.text = event.GetString();
    // Every notification that OwnerLink queues carries these.
    const NoticeNumbers numbers = event.GetPayload<NoticeNumbers>();
    notice.appError = numbers.appError;
    notice.value = numbers.value;
    return notice;
}

void OwnerLink::Detach() {
    m_cancel.Cancel();
    std::lock_guard<std::mutex> guard(m_lock);
    m_owner = nullptr;
}

bool OwnerLink::Notify(int id, const WorkerNotice& notice) {
    // Queueing under the lock is what makes Detach() final: the owner can't be
    // destroyed between the check and the queueing. wxQueueEvent takes only the
    // owner's own queue lock, never ours, so this can't deadlock.
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_owner) {
        return false;
    }
    auto* event = new wxThreadEvent(wxEVT_THREAD, id);
    event->SetInt(notice.what);
    event->SetExtraLong(notice.extra);
    // Deep copies: the event crosses to the GUI thread.
    event->SetString(notice.text.Clone());
    event->SetPayload(NoticeNumbers{notice.appError, notice.value});
    wxQueueEvent(m_owner, event);
    return true;
}

} // namespace sr
