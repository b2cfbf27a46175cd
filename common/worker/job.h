// One kind of background job, as its sender and its receiver both see it.
//
// A job's traits are the one definition that both sides share:
//
//   struct VersionCheckJob {
//       enum class State : int { kNotStarted, kStarted, ..., kCancelled };
//       static constexpr State kSent[] = {State::kStarted, ...}; // what the worker sends
//       static constexpr State kEnds[] = {...};  // its final states, a subset of kSent
//       static constexpr int EventId(State) { return sr::events::kVersionCheck; }
//   };
//
// kNotStarted and kCancelled are the owner's own (before the start, and after
// the owner gave the job up); the worker never sends them. A worker sends with
// Send<State::kX>(...), which doesn't compile for a state outside kSent, and
// its owner's switch over the enum (under -Werror=switch) names every state it
// forgets: a new state can't slip past either side.
#pragma once

#include "common/worker/worker.h"

#include <cstdint>
#include <wx/string.h>

namespace sr {

// One notice of a job: the state it reports and the values that go with it.
// The final notice is the job's result: its state says how the job ended,
// `extra` carries the service's return code (or a count), `appError` the
// application error code of a failure (0 for none).
template <class Traits> struct JobNotice {
    using State = typename Traits::State;
    State state = State::kNotStarted;
    long extra = 0;
    wxString text;
    int appError = 0;
    std::int64_t value = 0; // a second number where a job has one
};

template <class Traits> constexpr bool IsSentState(typename Traits::State state) {
    for (const auto sent : Traits::kSent) {
        if (sent == state) {
            return true;
        }
    }
    return false;
}

template <class Traits> constexpr bool IsEndState(typename Traits::State state) {
    for (const auto end : Traits::kEnds) {
        if (end == state) {
            return true;
        }
    }
    return false;
}

// The receiver's side of one event; an integer that no state of kSent names
// (only a forged event can carry one) decodes as kCancelled, which ends an
// owner's wait without a message.
template <class Traits> JobNotice<Traits> DecodeJobNotice(const wxThreadEvent& event) {
    const WorkerNotice raw = ReadWorkerNotice(event);
    JobNotice<Traits> notice;
    notice.state = Traits::State::kCancelled;
    for (const auto sent : Traits::kSent) {
        if (static_cast<int>(sent) == raw.what) {
            notice.state = sent;
        }
    }
    notice.extra = raw.extra;
    notice.text = raw.text;
    notice.appError = raw.appError;
    notice.value = raw.value;
    return notice;
}

// The sender's side: a worker of one kind of job.
template <class Traits> class Job : public Worker {
public:
    using State = typename Traits::State;

protected:
    using Worker::Worker;

    template <State kState>
    void Send(long extra = 0, const wxString& text = wxString(), int appError = 0,
              std::int64_t value = 0) const {
        static_assert(IsSentState<Traits>(kState), "the job's traits don't list this state");
        static_assert(kState != State::kNotStarted && kState != State::kCancelled,
                      "the owner's own states are never sent");
        Notify(Traits::EventId(kState),
               WorkerNotice{static_cast<int>(kState), extra, text, appError, value});
    }
};

} // namespace sr
