// The version check: a job that digests the installed game executable, asks
// the web service for the next patch and hands the answer to its owner. Both
// programs use it: the launcher before the sign-in, the updater before it
// downloads anything. The service alone decides whether a newer version
// exists; the worker compares nothing.
#pragma once

#include "common/endpoints/service_calls.h"
#include "common/http/failure_cause.h"
#include "common/worker/event_ids.h"
#include "common/worker/job.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <wx/string.h>

// Where a version check stands, as its owner sees it: Started, then exactly
// one of the three final states.
enum class VersionCheckState : int {
    kNotStarted = 0,
    kStarted = 1,
    // No file at the executable path: nothing was sent and no error recorded.
    kNoExecutable = 2,
    // Host not resolved, request failed, reply unusable or a key missing: the
    // result carries 86, 87, 88 or 89; for 86 and 87 also the transport's
    // failure.
    kFailed = 3,
    // The service answered: the return code (0 current, 1 a newer version, 3
    // an executable that the service doesn't know) and md5 "," version ","
    // url of the reply.
    kAnswered = 4,
    // The owner's own: the owner gave the check up.
    kCancelled = 5,
};

struct VersionCheckJob {
    using State = VersionCheckState;
    static constexpr State kSent[] = {State::kStarted, State::kNoExecutable, State::kFailed,
                                      State::kAnswered};
    static constexpr State kEnds[] = {State::kNoExecutable, State::kFailed, State::kAnswered};
    static constexpr int EventId(State) { return sr::events::kVersionCheck; }

    struct Result {
        long returnCode = 0;               // kAnswered: the service's return code
        wxString answer;                   // kAnswered: md5 "," version "," url
        int appError = 0;                  // kFailed: the failure's code
        sr::http::NetFailure networkCause; // kFailed: the transport's failure, if any
    };
};

using VersionCheckNotice = sr::JobNotice<VersionCheckJob>;

class VersionCheckThread : public sr::Job<VersionCheckJob> {
public:
    // Performs the exchange for the executable's digest and fills the reply;
    // gives up when `cancel` is set. The default is the service call; tests
    // put a fake in its place.
    using CheckCall = std::function<sr::endpoints::CallResult(const wxString& executableMd5,
                                                              sr::endpoints::NextPatchReply& reply,
                                                              const sr::CancelFlag& cancel)>;

    // Started by a JobOwner<VersionCheckJob>, which gets every notice through
    // `owner`; `minimumMs` defaults to the settings' workerMinimumMs as it is
    // now.
    VersionCheckThread(std::shared_ptr<sr::OwnerLink> owner, const wxString& executablePath,
                       CheckCall checkNextPatch = sr::endpoints::CheckNextPatch,
                       int minimumMs = -1);

protected:
    ExitCode Entry() override;

private:
    // The request for the 32-digit digest; fills the return code and the
    // result text. True only when the reply held all four keys; otherwise
    // `appError` is the failure's code.
    bool StartVersionCheck(const wxString& executableMd5, int& appError,
                           sr::http::NetFailure& failure);

    std::int32_t m_returnCode = -1;
    wxString m_result;
    wxString m_executablePath;
    CheckCall m_checkNextPatch;
};
