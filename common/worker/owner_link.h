// The only way a worker thread reaches the owner that started it, and the way
// the owner stops it.
//
// The JobOwner makes a link to itself for each job it starts and hands it to
// the worker, which holds the link, never the owner, and queues only through
// it. The link's cancel flag tells the worker (and the request it is making)
// to give up at the next chunk; Detach() cuts the link, so that nothing the
// worker still sends reaches the owner. The JobOwner detaches after it has
// joined the worker, at the latest in its destructor, on the GUI thread.
#pragma once

#include "common/worker/cancel_flag.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <wx/event.h>
#include <wx/string.h>

namespace sr {

// One notification as it travels in a wxEVT_THREAD event: the integer, the
// extra long and the string of the event, plus the application error code of
// this worker's failure (0 for none) and a second number where a job has one.
// The code travels with the notice because no worker writes the process-wide
// error state: the owner records it where the player is told.
struct WorkerNotice {
    int what = 0;
    long extra = 0;
    wxString text;
    int appError = 0;
    std::int64_t value = 0;
};

// The owner's side: the notice that an event carries.
WorkerNotice ReadWorkerNotice(const wxThreadEvent& event);

class OwnerLink {
public:
    static std::shared_ptr<OwnerLink> Create(wxEvtHandler* owner) {
        return std::make_shared<OwnerLink>(owner);
    }

    explicit OwnerLink(wxEvtHandler* owner) : m_owner(owner) {}
    OwnerLink(const OwnerLink&) = delete;
    OwnerLink& operator=(const OwnerLink&) = delete;

    // No notification reaches the owner after this returns, and the worker is
    // asked to stop. Waits only while a worker is in the middle of queueing
    // one event.
    void Detach();

    // Asks the worker to stop without cutting the link: what it sent stays
    // deliverable. True when the worker had already passed its commit point
    // (see CancelFlag::CommitUnlessCancelled).
    bool Cancel() { return m_cancel.Cancel(); }
    const CancelFlag& Cancellation() const { return m_cancel; }

    // Worker side: queues a wxEVT_THREAD event with the identifier `id` that
    // carries `notice` to the owner. False (and nothing queued) once the owner
    // has detached.
    bool Notify(int id, const WorkerNotice& notice);

private:
    std::mutex m_lock;
    wxEvtHandler* m_owner; // null once detached
    CancelFlag m_cancel;
};

} // namespace sr
