#include "common/versioncheck/version_check_thread.h"

#include "common/crypt/crypt.h"
#include "common/worker/worker_stopwatch.h"

#include <utility>
#include <wx/log.h>

using sr::endpoints::CallResult;

VersionCheckThread::VersionCheckThread(std::shared_ptr<sr::OwnerLink> owner,
                                       const wxString& executablePath, CheckCall checkNextPatch)
    : wxThread(wxTHREAD_DETACHED), m_owner(std::move(owner)), m_executablePath(executablePath),
      m_checkNextPatch(std::move(checkNextPatch)) {}

wxThread::ExitCode VersionCheckThread::Entry() {
    const sr::WorkerStopwatch stopwatch;
    Notify(kVersionCheckStarted);

    // Without the executable there is nothing to ask about, and the owner
    // tells the user at once: no request and no minimum duration.
    wxString digest;
    if (!CalcFileMD5(m_executablePath, digest)) {
        Notify(kVersionCheckNoExecutable);
        return 0;
    }

    const bool success = StartVersionCheck(digest);
    stopwatch.WaitOutMinimum();
    if (success) {
        Notify(kVersionCheckAnswered, m_returnCode, m_result);
    } else {
        Notify(kVersionCheckFailed);
    }
    return 0;
}

bool VersionCheckThread::StartVersionCheck(const wxString& executableMd5) {
    sr::endpoints::NextPatchReply reply;
    reply.returnCode = m_returnCode;
    const CallResult result = m_checkNextPatch(executableMd5, reply);
    switch (result) {
    case CallResult::kHostNotResolved:
    case CallResult::kRequestFailed:
        return false;
    case CallResult::kDone:
    case CallResult::kReplyUnusable:
        break;
    }
    const bool success = result == CallResult::kDone;
    m_returnCode = reply.returnCode;
    m_result = reply.ResultText();
    wxLogStatus("isSuccess: %d", success ? 1 : 0);
    return success;
}

void VersionCheckThread::Notify(VersionCheckNotice what, long extra, const wxString& text) {
    if (m_owner) {
        m_owner->Notify(kVersionCheckEventId, what, extra, text);
    }
}
