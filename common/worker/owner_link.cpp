#include "common/worker/owner_link.h"

#include <utility>

namespace sr {

void OwnerLink::Detach() {
    m_cancel.Cancel();
    std::deque<std::any> dropped;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_owner = nullptr;
        dropped.swap(m_notices);
    }
}

bool OwnerLink::Post(int id, std::any notice) {
    // Queueing under the lock is what makes Detach() final: the owner can't be
    // destroyed between the check and the queueing. wxQueueEvent takes only the
    // owner's own queue lock, never ours, so this can't deadlock.
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_owner) {
        return false;
    }
    m_notices.push_back(std::move(notice));
    wxQueueEvent(m_owner, new wxThreadEvent(wxEVT_THREAD, id));
    return true;
}

std::any OwnerLink::Take() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_notices.empty()) {
        return std::any();
    }
    std::any notice = std::move(m_notices.front());
    m_notices.pop_front();
    return notice;
}

std::size_t OwnerLink::Queued() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_notices.size();
}

} // namespace sr
