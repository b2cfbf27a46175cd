/*
 * Runs one cloud upload on the worker thread. It posts Started, then packs the save folder with
 * PackSaveFolder and wraps the archive with BuildSavePackage. It passes the package to the upload
 * call together with the worker's cancellation flag, and then posts exactly one closing notice.
 * Each notice carries the state as an int, the reply's return code as its extra value, and the app
 * error code as its last field; DecodeSaveUploadNotice turns those integers back into states.
 */
#include "launcher/src/core/save_upload_thread.h"

#include "common/app_error.h"
#include "common/endpoints/save_package.h"
#include "launcher/src/core/save_archive.h"

#include <string>
#include <utility>
#include <wx/filename.h>
#include <wx/log.h>

using sr::endpoints::CallResult;

SaveUploadNotice DecodeSaveUploadNotice(const wxThreadEvent& event) {
    return sr::DecodeNotice(
        event,
        {SaveUploadState::kStarted, SaveUploadState::kPackFailed, SaveUploadState::kAnswered},
        SaveUploadState::kRequestFailed);
}

SaveUploadThread::SaveUploadThread(std::shared_ptr<sr::OwnerLink> owner, const wxString& sessionKey,
                                   const wxString& saveFolder, const wxString& product,
                                   UploadCall upload, int minimumMs)
    : Worker(std::move(owner), minimumMs), m_sessionKey(sessionKey.Clone()),
      m_saveFolder(saveFolder.Clone()), m_product(product.Clone()), m_upload(std::move(upload)) {}

// Both failure paths record kErrSaveFolderMissing, so a missing folder and a folder holding an
// unreadable file reach the owner with the same app error code. The reason from PackSaveFolder
// goes only to the status log.
bool SaveUploadThread::BuildPackage(wxMemoryBuffer& package) const {
    if (m_saveFolder.empty() || !wxFileName::DirExists(m_saveFolder)) {
        sr::SetAppError(sr::kErrSaveFolderMissing, wxString());
        return false;
    }
    wxMemoryBuffer archive;
    std::string reason;
    const SaveArchiveResult result = PackSaveFolder(m_saveFolder, archive, reason);
    if (result != SaveArchiveResult::kOk) {
        wxLogStatus("SaveUploadThread: %s: %s", SaveArchiveResultName(result), reason);
        sr::SetAppError(sr::kErrSaveFolderMissing, wxString());
        return false;
    }
    package = sr::endpoints::BuildSavePackage(archive);
    return true;
}

wxThread::ExitCode SaveUploadThread::Entry() {
    Notify(sr::events::kSaveUpload, {static_cast<int>(SaveUploadState::kStarted), 0, {}, 0});
    // A save folder that can't be packed is reported at once: nothing was
    // sent, so there is nothing to wait for.
    wxMemoryBuffer package;
    if (!BuildPackage(package)) {
        Notify(sr::events::kSaveUpload,
               {static_cast<int>(SaveUploadState::kPackFailed), 0, {}, sr::GetAppErrorCode()});
        return 0;
    }
    sr::endpoints::SaveUploadReply reply;
    const CallResult result = m_upload(m_product, m_sessionKey, package, reply, Cancellation());
    // The minimum wait comes after the call and before any closing notice, so every request
    // result, success or failure, is held back alike. A pack failure returns earlier and never
    // waits.
    WaitOutMinimum();
    switch (result) {
    case CallResult::kDone:
        Notify(sr::events::kSaveUpload,
               {static_cast<int>(SaveUploadState::kAnswered), reply.returnCode, {}, 0});
        return 0;
    case CallResult::kHostNotResolved:
    case CallResult::kRequestFailed:
    case CallResult::kReplyUnusable:
        break;
    }
    // Reached by every CallResult except kDone, including any value the switch does not list. The
    // notice carries whatever app error code is currently recorded.
    Notify(sr::events::kSaveUpload,
           {static_cast<int>(SaveUploadState::kRequestFailed), 0, {}, sr::GetAppErrorCode()});
    return 0;
}
