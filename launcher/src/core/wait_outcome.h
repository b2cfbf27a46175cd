// What a flow makes of a job that it ran behind its view's wait
// (sr::RunBehindWait): the job's own result only when the wait ended by
// itself. A stop that the player confirmed wins over whatever the job
// reported meanwhile or would report later (the job has been cancelled and
// joined), and so does a view that went away; without a thread there is no
// result at all. For jobs without a commit point, whose cancel undoes
// nothing the player could rely on.
#pragma once

#include "common/worker/job_owner.h"
#include "common/worker/wait_options.h"

template <class Traits>
sr::JobNotice<Traits> WaitOutcome(sr::WaitEnd end, const sr::JobOwner<Traits>& job) {
    sr::JobNotice<Traits> outcome; // kNotStarted
    switch (end) {
    case sr::WaitEnd::kDone:
        return job.Last();
    case sr::WaitEnd::kStopped:
    case sr::WaitEnd::kViewGone:
        outcome.state = Traits::State::kCancelled;
        break;
    case sr::WaitEnd::kNotStarted:
        break;
    }
    return outcome;
}
