// The one way a flow runs a job while the player waits: start it, wait behind
// the view's progress dialog while only this job's notices are dispatched,
// and end with the job joined, whatever ended the wait.
#pragma once

#include "common/worker/job_owner.h"
#include "common/worker/wait_view.h"

namespace sr {

// Starts the job that `make` builds and waits until its final notice (kDone),
// the player stops the wait (kStopped) or the view went away (kViewGone). A
// stopped job is cancelled and joined: its result is then kCancelled, unless
// it had passed its commit point, in which case its own result stands
// (job.Last()). kNotStarted when the thread couldn't be started (0x55 and its
// error record, see JobOwner::Start). After kViewGone the caller must not
// touch the view.
template <class Traits>
WaitEnd RunBehindWait(JobOwner<Traits>& job, WaitView& view, const WaitOptions& options,
                      const typename JobOwner<Traits>::Make& make) {
    if (!job.Start(make)) {
        return WaitEnd::kNotStarted;
    }
    const WaitEnd end = view.RunWait(options, [&job] {
        job.DispatchPending();
        return job.Ended();
    });
    if (end == WaitEnd::kDone) {
        job.Join();
    } else {
        job.Stop();
    }
    return end;
}

} // namespace sr
