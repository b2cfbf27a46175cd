// The one owner of a job of one kind: it starts the job's worker with a fresh
// link to itself, receives its notices (on the GUI thread, through the event
// loop or a wait's dispatch), and either lets it end and joins it, or cancels
// and joins it. Whatever owns the JobOwner (a flow, a window) holds it as a
// member, so the job can't outlive its owner: the destructor cancels and joins.
//
// The notices wait in the queue of the job's link (see OwnerLink), which
// belongs to this owner alone: each one comes with a wake-up event through
// which the event loop delivers it, and a wait can dispatch this job's
// notices and nothing else (DispatchPending) straight from the queue. A
// wake-up whose notice a wait has delivered, or a stop has dropped, finds the
// queue empty, or the next notice in turn, and delivers that.
#pragma once

#include "common/app_error.h"
#include "common/worker/job.h"

#include <any>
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
            Bind(wxEVT_THREAD, &JobOwner::OnWakeUp, this, id);
        }
    }
    // Cancels and joins a job that still runs; nothing of it is delivered any
    // more (whoever holds this is going).
    ~JobOwner() override {
        if (m_worker) {
            m_link->Cancel();
            m_worker->Wait(wxTHREAD_WAIT_BLOCK);
            Release();
        }
        // The wake-ups still queued to this handler go with it; it leaves the
        // application's list of handlers with queued events first, as the
        // toolkit expects of a handler whose events are dropped.
        if (wxTheApp) {
            wxTheApp->RemovePendingEventHandler(this);
        }
        DeletePendingEvents();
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
        // Those queued now: a worker that keeps sending can't hold the wait
        // here, and a handler that starts another job ends the round.
        const std::shared_ptr<OwnerLink> link = m_link;
        for (std::size_t queued = link ? link->Queued() : 0; queued > 0 && m_link == link;
             --queued) {
            DeliverOne(*link);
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
            // Release() drops the notices still queued.
            if (!Ended()) {
                m_last = Notice();
                m_last.state = State::kCancelled;
            }
        }
        Release();
        return m_last;
    }

private:
    void Release() {
        m_link->Detach();
        m_link.reset();
        m_worker.reset();
    }

    // A wake-up: delivers the oldest notice still queued, if any.
    void OnWakeUp(wxThreadEvent&) {
        if (m_link) {
            DeliverOne(*m_link);
        }
    }

    void DeliverOne(OwnerLink& link) {
        std::any taken = link.Take();
        if (!taken.has_value()) {
            return;
        }
        // Only the worker of this owner's job posts to its link.
        m_last = std::any_cast<Notice>(std::move(taken));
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
