/*
 * Runs one version check on a worker thread: Entry digests the executable, hands the digest to the
 * injected call through StartVersionCheck, and posts kStarted followed by exactly one of
 * kNoExecutable, kFailed or kAnswered. StartVersionCheck leaves the return code and result text in
 * members that Entry copies into the final notice after WaitOutMinimum.
 */
#include "common/versioncheck/version_check_thread.h"

#include "common/crypt/crypt.h"

#include <utility>
#include <wx/log.h>

using sr::endpoints::CallResult;

VersionCheckThread::VersionCheckThread(std::shared_ptr<sr::OwnerLink> owner,
                                       const wxString& executablePath, CheckCall checkNextPatch,
                                       int minimumMs)
    : Job(std::move(owner), minimumMs), m_executablePath(executablePath.Clone()),
      m_checkNextPatch(std::move(checkNextPatch)) {}

wxThread::ExitCode VersionCheckThread::Entry() {
    Send<VersionCheckState::kStarted>();

    // Without the executable there is nothing to ask about, and the owner
    // tells the user at once: no request and no minimum duration.
    wxString digest;
    if (!CalcFileMD5(m_executablePath, digest)) {
        Send<VersionCheckState::kNoExecutable>();
        return 0;
    }

    int appError = 0;
    sr::http::NetFailure failure;
    const bool success = StartVersionCheck(digest, appError, failure);
    WaitOutMinimum();
    if (success) {
        VersionCheckJob::Result answered;
        answered.returnCode = m_returnCode;
        answered.answer = m_result;
        Send<VersionCheckState::kAnswered>(answered);
    } else {
        VersionCheckJob::Result failed;
        failed.appError = appError;
        failed.networkCause = failure;
        Send<VersionCheckState::kFailed>(failed);
    }
    return 0;
}

bool VersionCheckThread::StartVersionCheck(const wxString& executableMd5, int& appError,
                                           sr::http::NetFailure& failure) {
    sr::endpoints::NextPatchReply reply;
    // Seeded with the stored code (-1 before any reply), so a call that never sets it leaves -1.
    reply.returnCode = m_returnCode;
    const CallResult result = m_checkNextPatch(executableMd5, reply, Cancellation());
    appError = result.appError;
    failure = result.failure;
    switch (result) {
    case CallResult::kHostNotResolved:
    case CallResult::kRequestFailed:
        // Transport failures return here and leave m_returnCode and m_result as they were.
        return false;
    case CallResult::kDone:
    case CallResult::kReplyUnusable:
        break;
    }
    // An unusable reply still stores whatever code and text it carried, but counts as a failure
    // with its appError.
    const bool success = result == CallResult::kDone;
    m_returnCode = reply.returnCode;
    m_result = reply.ResultText();
    wxLogStatus("isSuccess: %d", success ? 1 : 0);
    return success;
}
