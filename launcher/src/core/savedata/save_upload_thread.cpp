/*
 * Packs the save folder and sends it on a worker thread, reporting through the job's notices.
 * Entry sends Started first, then BuildPackage runs PackSaveFolder and wraps the archive with
 * BuildSavePackage. Entry then hands the package to the injected upload call with the job's
 * cancellation, and ends with exactly one of PackFailed, Answered or RequestFailed. The strings
 * are copied at construction and only read afterwards.
 */
#include "launcher/src/core/savedata/save_upload_thread.h"

#include "common/app_error.h"
#include "common/endpoints/save_package.h"
#include "launcher/src/core/savedata/save_archive.h"

#include <string>
#include <utility>
#include <wx/filename.h>
#include <wx/log.h>

using sr::endpoints::CallResult;

// Clone gives the job deep copies of the strings, so the job's thread shares no string data with
// the caller.
SaveUploadThread::SaveUploadThread(std::shared_ptr<sr::OwnerLink> owner, const wxString& sessionKey,
                                   const wxString& saveFolder, const wxString& product,
                                   UploadCall upload, int minimumMs)
    : Job(std::move(owner), minimumMs), m_sessionKey(sessionKey.Clone()),
      m_saveFolder(saveFolder.Clone()), m_product(product.Clone()), m_upload(std::move(upload)) {}

// An empty path or a missing folder fails without a log line; only a failure of PackSaveFolder is
// logged, with its result name and reason.
bool SaveUploadThread::BuildPackage(wxMemoryBuffer& package) const {
    if (m_saveFolder.empty() || !wxFileName::DirExists(m_saveFolder)) {
        return false;
    }
    wxMemoryBuffer archive;
    std::string reason;
    const SaveArchiveResult result = PackSaveFolder(m_saveFolder, archive, reason);
    if (result != SaveArchiveResult::kOk) {
        wxLogStatus("SaveUploadThread: %s: %s", SaveArchiveResultName(result), reason);
        return false;
    }
    package = sr::endpoints::BuildSavePackage(archive);
    return true;
}

wxThread::ExitCode SaveUploadThread::Entry() {
    Send<SaveUploadState::kStarted>();
    // A save folder that can't be packed is reported at once: nothing was
    // sent, so there is nothing to wait for.
    wxMemoryBuffer package;
    if (!BuildPackage(package)) {
        SaveUploadJob::Result failed;
        failed.appError = sr::kErrSaveFolderMissing;
        Send<SaveUploadState::kPackFailed>(failed);
        return 0;
    }
    sr::endpoints::SaveUploadReply reply;
    const CallResult result = m_upload(m_product, m_sessionKey, package, reply, Cancellation());
    // This runs only after a request, so a quick answer or failure is held back until the minimum
    // time has passed; a pack failure returns before it.
    WaitOutMinimum();
    // Only kDone becomes Answered; the other three outcomes leave the switch and become
    // RequestFailed, carrying the result's application error and transport failure.
    switch (result) {
    case CallResult::kDone: {
        SaveUploadJob::Result answered;
        answered.returnCode = reply.returnCode;
        Send<SaveUploadState::kAnswered>(answered);
        return 0;
    }
    case CallResult::kHostNotResolved:
    case CallResult::kRequestFailed:
    case CallResult::kReplyUnusable:
        break;
    }
    SaveUploadJob::Result failed;
    failed.appError = result.appError;
    failed.networkCause = result.failure;
    Send<SaveUploadState::kRequestFailed>(failed);
    return 0;
}
