// One kind of background job, as its sender and its receiver both see it.
//
// A job's traits are the one definition that both sides share:
//
//   struct VersionCheckJob {
//       enum class State : int { kNotStarted, kStarted, ..., kCancelled };
//       static constexpr State kSent[] = {State::kStarted, ...}; // what the worker sends
//       static constexpr State kEnds[] = {...};  // its final states, a subset of kSent
//       static constexpr int EventId(State) { return sr::events::kVersionCheck; }
//       struct Result { long returnCode = 0; ... };  // what the final notice carries
//       // Only a job that reports progress: the state of its progress notices.
//       static constexpr State kProgress = State::kReceiving;
//   };
//
// kNotStarted and kCancelled are the owner's own (before the start, and after
// the owner gave the job up); the worker never sends them. A worker sends with
// Send<State::kX>(result), which doesn't compile for a state outside kSent, and
// its owner's switch over the enum (under -Werror=switch) names every state it
// forgets: a new state can't slip past either side. Each job's Result names
// its own fields, so an owner can't read a field that its job doesn't fill.
#pragma once

#include "common/worker/worker.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace sr {

// The one progress channel of the kit: how far a job has got, in its own
// units (bytes for a transfer), and the whole when it is known (0 until then).
struct JobProgress {
    std::int64_t done = 0;
    std::int64_t total = 0;
};

// Whether a job's traits name a progress state (Traits::kProgress).
template <class Traits, class = void> struct HasProgress : std::false_type {};
template <class Traits>
struct HasProgress<Traits, std::void_t<decltype(Traits::kProgress)>> : std::true_type {};

// The progress part of a notice: only jobs that report progress have one.
template <class Traits, bool = HasProgress<Traits>::value> struct NoticeProgress {};
template <class Traits> struct NoticeProgress<Traits, true> {
    JobProgress progress; // the figures of a Traits::kProgress notice
};

// One notice of a job: the state it reports and the job's result as it stands
// then. The final notice is the job's result: its state says how the job
// ended, `result` what came of it. Before that, `result` holds what a state
// reports on the way (most report nothing), and a progress notice its figures.
template <class Traits> struct JobNotice : NoticeProgress<Traits> {
    using State = typename Traits::State;
    using Result = typename Traits::Result;
    State state = State::kNotStarted;
    Result result;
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

template <class Traits> constexpr bool IsProgressState(typename Traits::State state) {
    if constexpr (HasProgress<Traits>::value) {
        return state == Traits::kProgress;
    } else {
        return false;
    }
}

// The sender's side: a worker of one kind of job.
template <class Traits> class Job : public Worker {
public:
    using State = typename Traits::State;
    using Result = typename Traits::Result;
    using Notice = JobNotice<Traits>;

protected:
    using Worker::Worker;

    // Sends `kState` with the result as it stands (complete for a final state).
    template <State kState> void Send(Result result = Result()) const {
        static_assert(IsSentState<Traits>(kState), "the job's traits don't list this state");
        static_assert(kState != State::kNotStarted && kState != State::kCancelled,
                      "the owner's own states are never sent");
        static_assert(!IsProgressState<Traits>(kState), "progress goes through Report");
        Notice notice;
        notice.state = kState;
        notice.result = std::move(result);
        Post(Traits::EventId(kState), std::move(notice));
    }

    // Sends a progress notice (Traits::kProgress) with `progress`.
    void Report(const JobProgress& progress) const {
        static_assert(HasProgress<Traits>::value, "the job's traits name no progress state");
        static_assert(IsSentState<Traits>(Traits::kProgress),
                      "the job's traits don't list the progress state");
        Notice notice;
        notice.state = Traits::kProgress;
        notice.progress = progress;
        Post(Traits::EventId(Traits::kProgress), std::move(notice));
    }
};

} // namespace sr
