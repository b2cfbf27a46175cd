// The one owner of a job of one kind: it starts the job's worker with a fresh
// link to itself, receives its notices (on the GUI thread, through the event
// loop or a wait's dispatch), and either lets it end and joins it, or cancels
// and joins it. Whatever owns the JobOwner (a flow, a window) holds it as a
// member, so the job can't outlive its owner: the destructor cancels and joins.
//
// The notices are queued to the JobOwner itself, so a wait can dispatch this
// job's notices and nothing else (DispatchPending).
#pragma once

#include "common/app_error.h"
#include "common/worker/job.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <wx/app.h>
#include <wx/event.h>
#include <wx/log.h>

namespace sr {

template <class Traits> class JobOwner : public wxEvtHandler {
public:
    using State = typename Traits::State;
    using Notice = JobNotice<Traits>;
    using Make = std::function<std::unique_ptr<Worker>(std::shared_ptr<OwnerLink>)>;

    JobOwner() {
        std::set<int> ids;
        for (const auto state : Traits::kSent) {
            ids.insert(Traits::EventId(state));
        }
        for (const int id : ids) {
            Bind(wxEVT_THREAD, &JobOwner::OnEvent, this, id);
        }
    }
    // Cancels and joins a job that still runs; nothing of it is delivered any
    // more (whoever holds this is going).
    ~JobOwner() override {
        if (m_worker) {
            m_link->Cancel();
            m_worker->Wait(wxTHREAD_WAIT_BLOCK);
            DeletePendingEvents();
            Release();
        }
    }
    JobOwner(const JobOwner&) = delete;
    JobOwner& operator=(const JobOwner&) = delete;

    // Called for every notice as it is dispatched, the final one included.
    void OnNotice(std::function<void(const Notice&)> handler) { m_handler = std::move(handler); }

    // Starts the worker that `make` builds around the link it is given; a job
    // of this owner that still runs is cancelled and joined first. False when
    // the thread can't be started: code 0x55 is recorded and the error record
    // "Can't create thread!" logged (the player sees it).
    bool Start(const Make& make) {
        Stop();
        m_last = Notice();
        m_link = OwnerLink::Create(this);
        m_worker = make(m_link);
        if (m_worker && m_worker->Run() == wxTHREAD_NO_ERROR) {
            m_last.state = State::kNotStarted;
            return true;
        }
        m_worker.reset();
        m_link->Detach();
        m_link.reset();
        SetAppError(kErrThreadNotCreated, wxString());
        wxLogError("Can't create thread!");
        return false;
    }

    // Whether a worker was started and not yet joined.
    bool Running() const { return m_worker != nullptr; }
    // Whether the started worker's thread has left its work (it can be joined
    // at once; its notices may still be queued).
    bool ThreadEnded() const { return m_worker && m_worker->HasEnded(); }
    // Whether the job's final notice has been dispatched.
    bool Ended() const { return IsEndState<Traits>(m_last.state); }
    // The last notice dispatched: after the end, the job's result.
    const Notice& Last() const { return m_last; }
    // The cancel flag the job's work checks (tests; the kit's own waits).
    const CancelFlag* Cancellation() const { return m_link ? &m_link->Cancellation() : nullptr; }

    // Dispatches the notices of this job that are queued, and nothing else.
    void DispatchPending() {
        // The toolkit dispatches one event per call, and only while one is
        // pending; a bounded count can't spin should it hold one back.
        for (std::size_t pending = PendingCount(); pending > 0; --pending) {
            ProcessPendingEvents();
        }
    }

    // Waits until the thread has ended, delivers what it queued, and releases
    // it. For a job that has sent its final notice this is immediate.
    void Join() {
        if (!m_worker) {
            return;
        }
        m_worker->Wait(wxTHREAD_WAIT_BLOCK);
        DispatchPending();
        Release();
    }

    // Cancels the job and joins it. A job that had passed its commit point
    // (see CancelFlag::CommitUnlessCancelled) finished its work: its notices
    // are delivered and its result stands. Otherwise nothing more of it is
    // delivered and the result is kCancelled. Returns the result.
    const Notice& Stop() {
        if (!m_worker) {
            return m_last;
        }
        const bool committed = m_link->Cancel();
        m_worker->Wait(wxTHREAD_WAIT_BLOCK);
        if (committed) {
            DispatchPending();
        } else {
            // The toolkit keeps a handler with queued events in a list of the
            // application's and expects it to have some whenever it is there;
            // dropping them without leaving the list makes the application's
            // dispatch spin on this handler for good.
            if (wxTheApp) {
                wxTheApp->RemovePendingEventHandler(this);
            }
            DeletePendingEvents();
            if (!Ended()) {
                m_last = Notice();
                m_last.state = State::kCancelled;
            }
        }
        Release();
        return m_last;
    }

private:
    std::size_t PendingCount() {
        // Workers only add to the queue, so the count can't shrink behind us.
        wxCriticalSectionLocker guard(m_pendingEventsLock);
        return m_pendingEvents ? m_pendingEvents->GetCount() : 0;
    }

    void Release() {
        m_link->Detach();
        m_link.reset();
        m_worker.reset();
    }

    void OnEvent(wxThreadEvent& event) {
        m_last = DecodeJobNotice<Traits>(event);
        if (m_handler) {
            m_handler(m_last);
        }
    }

    std::function<void(const Notice&)> m_handler;
    std::shared_ptr<OwnerLink> m_link;
    std::unique_ptr<Worker> m_worker;
    Notice m_last;
};

} // namespace sr
