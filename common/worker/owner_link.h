// The only way a worker thread reaches the owner that started it, and the way
// the owner stops it.
//
// The JobOwner makes a link to itself for each job it starts and hands it to
// the worker, which holds the link, never the owner, and posts its notices
// only through it. The notices wait in the link's own queue, and each one
// queues a wake-up event (wxEVT_THREAD) to the owner, through which the event
// loop gets the owner to take it; a wait takes them from the queue directly,
// so it dispatches this job's notices and nothing else. The link's cancel
// flag tells the worker (and the request it is making) to give up at the next
// chunk; Detach() cuts the link and drops what is still queued, so that
// nothing the worker sent or still sends reaches the owner. The JobOwner
// detaches after it has joined the worker, at the latest in its destructor,
// on the GUI thread.
#pragma once

#include "common/worker/cancel_flag.h"

#include <any>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <wx/event.h>

namespace sr {

class OwnerLink {
public:
    static std::shared_ptr<OwnerLink> Create(wxEvtHandler* owner) {
        return std::make_shared<OwnerLink>(owner);
    }

    explicit OwnerLink(wxEvtHandler* owner) : m_owner(owner) {}
    OwnerLink(const OwnerLink&) = delete;
    OwnerLink& operator=(const OwnerLink&) = delete;

    // No notice reaches the owner after this returns: the queued ones are
    // dropped, later ones refused, and the worker is asked to stop. Waits only
    // while a worker is in the middle of posting one notice.
    void Detach();

    // Asks the worker to stop without cutting the link: what it sent stays
    // deliverable. True when the worker had already passed its commit point
    // (see CancelFlag::CommitUnlessCancelled).
    bool Cancel() { return m_cancel.Cancel(); }
    const CancelFlag& Cancellation() const { return m_cancel; }

    // Worker side: queues `notice` (a JobNotice of the owner's job) and a
    // wxEVT_THREAD event with the identifier `id` that wakes the owner up.
    // False (and nothing queued) once the owner has detached.
    bool Post(int id, std::any notice);

    // Owner side: the oldest notice still queued, taken out of the queue; an
    // empty value when there is none.
    std::any Take();
    // How many notices are queued.
    std::size_t Queued();

private:
    std::mutex m_lock;
    wxEvtHandler* m_owner; // null once detached
    std::deque<std::any> m_notices;
    CancelFlag m_cancel;
};

} // namespace sr
