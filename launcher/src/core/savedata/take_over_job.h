// The take-over as a job: TakeOverSaveData on a worker thread of its own,
// whose owner learns the result code from the final notice.
#pragma once

#include "common/http/failure_cause.h"
#include "common/worker/event_ids.h"
#include "common/worker/job.h"
#include "launcher/src/core/savedata/take_over.h"

#include <memory>

enum class TakeOverJobState : int {
    kNotStarted = 0,
    kStarted = 1,
    kListReceived = 2,
    kFinished = 3,  // the take-over's result
    kCancelled = 4, // the owner's own: the take-over was given up
};

struct TakeOverJob {
    using State = TakeOverJobState;
    static constexpr State kSent[] = {State::kStarted, State::kListReceived, State::kFinished};
    static constexpr State kEnds[] = {State::kFinished};
    static constexpr int EventId(State) { return sr::events::kTakeOver; }

    struct Result {
        TakeOverResult outcome = TakeOverResult::kDone;
        int appError = 0;                  // the code the failure leaves
        sr::http::NetFailure networkCause; // a failed request's
    };
};

using TakeOverNotice = sr::JobNotice<TakeOverJob>;

class TakeOverThread : public sr::Job<TakeOverJob> {
public:
    // Started by a JobOwner<TakeOverJob>; `get` makes both requests. The
    // take-over has no minimum duration.
    TakeOverThread(std::shared_ptr<sr::OwnerLink> owner, const TakeOverRequest& request,
                   TakeOverGet get);

protected:
    ExitCode Entry() override;

private:
    TakeOverRequest m_request;
    TakeOverGet m_get;
};
