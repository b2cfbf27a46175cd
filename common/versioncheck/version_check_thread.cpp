#include "common/versioncheck/version_check_thread.h"

#include "common/app_error.h"
#include "common/crypt/crypt.h"

#include <utility>
#include <wx/log.h>

using sr::endpoints::CallResult;

VersionCheckNotice DecodeVersionCheckNotice(const wxThreadEvent& event) {
    return sr::DecodeNotice(event,
                            {VersionCheckState::kStarted, VersionCheckState::kNoExecutable,
                             VersionCheckState::kAnswered},
                            VersionCheckState::kFailed);
}

VersionCheckThread::VersionCheckThread(std::shared_ptr<sr::OwnerLink> owner,
                                       const wxString& executablePath, CheckCall checkNextPatch,
                                       int minimumMs)
    : Worker(std::move(owner), minimumMs), m_executablePath(executablePath),
      m_checkNextPatch(std::move(checkNextPatch)) {}

wxThread::ExitCode VersionCheckThread::Entry() {
    NotifyStarted();

    // Without the executable there is nothing to ask about, and the owner
    // tells the user at once: no request and no minimum duration.
    wxString digest;
    if (!CalcFileMD5(m_executablePath, digest)) {
        NotifyNoExecutable();
        return 0;
    }

    const bool success = StartVersionCheck(digest);
    WaitOutMinimum();
    if (success) {
        NotifyAnswered(m_returnCode, m_result);
    } else {
        NotifyFailed(sr::GetAppErrorCode());
    }
    return 0;
}

bool VersionCheckThread::StartVersionCheck(const wxString& executableMd5) {
    sr::endpoints::NextPatchReply reply;
    reply.returnCode = m_returnCode;
    const CallResult result = m_checkNextPatch(executableMd5, reply, Cancellation());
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

void VersionCheckThread::NotifyStarted() const {
    Notify(sr::events::kVersionCheck, {1, 0, wxString(), 0});
}

void VersionCheckThread::NotifyNoExecutable() const {
    Notify(sr::events::kVersionCheck, {2, 0, wxString(), 0});
}

void VersionCheckThread::NotifyFailed(int appError) const {
    Notify(sr::events::kVersionCheck, {3, 0, wxString(), appError});
}

void VersionCheckThread::NotifyAnswered(long returnCode, const wxString& result) const {
    Notify(sr::events::kVersionCheck, {4, returnCode, result, 0});
}
