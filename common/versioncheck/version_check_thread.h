// The version check: a detached worker that digests the installed game
// executable, asks the web service for the next patch and hands the answer to
// its owner. Both programs use it: the launcher before the sign-in, the
// updater before it downloads anything. The service alone decides whether a
// newer version exists; the worker compares nothing.
#pragma once

#include "common/endpoints/service_calls.h"
#include "common/worker/event_ids.h"
#include "common/worker/typed_notice.h"
#include "common/worker/worker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <wx/string.h>

// Where a version check stands, as its owner sees it. The values 1-4 are the
// integers of the worker's notifications (event sr::events::kVersionCheck):
// Started, then exactly one of the other three.
enum class VersionCheckState : int {
    kNotStarted = 0,
    kStarted = 1,
    // No file at the executable path: nothing was sent and no error recorded.
    kNoExecutable = 2,
    // Host not resolved, request failed, reply unusable or a key missing: the
    // notice carries 86, 87, 88 or 89.
    kFailed = 3,
    // The service answered: the return code (0 current, 1 a newer version, 3
    // an executable that the service doesn't know) and md5 "," version ","
    // url of the reply.
    kAnswered = 4,
    // The owner's own: the user stopped waiting. No notification says this.
    kCancelled = 5,
};

// One notification of the version check, decoded on the owner's side: extra
// is the return code and text the result of kAnswered.
using VersionCheckNotice = sr::TypedNotice<VersionCheckState>;
VersionCheckNotice DecodeVersionCheckNotice(const wxThreadEvent& event);

class VersionCheckThread : public sr::Worker {
public:
    // Performs the exchange for the executable's digest and fills the reply;
    // records a failure in the application error state; gives up when
    // `cancel` is set. The default is the service call; tests put a fake in
    // its place.
    using CheckCall = std::function<sr::endpoints::CallResult(const wxString& executableMd5,
                                                              sr::endpoints::NextPatchReply& reply,
                                                              const sr::CancelFlag& cancel)>;

    // Create with new and start with sr::Worker::Start(). The owner gets every
    // notification through `owner`; `minimumMs` defaults to the settings'
    // workerMinimumMs as it is now.
    VersionCheckThread(std::shared_ptr<sr::OwnerLink> owner, const wxString& executablePath,
                       CheckCall checkNextPatch = sr::endpoints::CheckNextPatch,
                       int minimumMs = -1);

protected:
    ExitCode Entry() override;

private:
    // The request for the 32-digit digest; fills the return code and the
    // result text. True only when the reply held all four keys.
    bool StartVersionCheck(const wxString& executableMd5);

    void NotifyStarted() const;
    void NotifyNoExecutable() const;
    void NotifyFailed(int appError) const;
    void NotifyAnswered(long returnCode, const wxString& result) const;

    std::int32_t m_returnCode = -1;
    wxString m_result;
    wxString m_executablePath;
    CheckCall m_checkNextPatch;
};
