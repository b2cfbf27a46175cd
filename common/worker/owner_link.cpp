#include "common/worker/owner_link.h"

namespace sr {

void OwnerLink::Detach() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_owner = nullptr;
}

bool OwnerLink::Notify(int id, int what, long extra, const wxString& text) {
    // Queueing under the lock is what makes Detach() final: the owner can't be
    // destroyed between the check and the queueing. wxQueueEvent takes only the
    // owner's own queue lock, never ours, so this can't deadlock.
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_owner) {
        return false;
    }
    auto* event = new wxThreadEvent(wxEVT_THREAD, id);
    event->SetInt(what);
    event->SetExtraLong(extra);
    event->SetString(text);
    wxQueueEvent(m_owner, event);
    return true;
}

} // namespace sr
