/*
 * Runs the save download on a worker thread: it reports Started, calls the download service, waits
 * out the minimum duration, then reports one end state. A request failure gives kRequestFailed; a
 * nonzero service return code is reported as kFinished with that code; otherwise the package body
 * is read into an archive and unpacked into the save folder within the archive caps, giving
 * kFinished with code 0 or kUnpackFailed.
 */
#include "launcher/src/core/save_download_thread.h"

#include "common/app_error.h"
#include "common/endpoints/save_package.h"

#include <string>
#include <utility>
#include <wx/log.h>

using sr::endpoints::CallResult;

SaveDownloadNotice DecodeSaveDownloadNotice(const wxThreadEvent& event) {
    // kStarted, kUnpackFailed and kFinished are the listed states; kRequestFailed is passed as the
    // fallback.
    return sr::DecodeNotice(event,
                            {SaveDownloadState::kStarted, SaveDownloadState::kUnpackFailed,
                             SaveDownloadState::kFinished},
                            SaveDownloadState::kRequestFailed);
}

SaveDownloadThread::SaveDownloadThread(std::shared_ptr<sr::OwnerLink> owner,
                                       const wxString& sessionKey, const wxString& saveFolder,
                                       const wxString& product, const wxString& userName,
                                       const SaveArchiveLimits& limits, DownloadCall download,
                                       int minimumMs)
    : Worker(std::move(owner), minimumMs), m_sessionKey(sessionKey.Clone()),
      m_saveFolder(saveFolder.Clone()), m_product(product.Clone()), m_userName(userName.Clone()),
      m_limits(limits), m_download(std::move(download)) {}

// Two stages: ReadSavePackage extracts the archive from the package and records its read status on
// failure; UnpackSaveArchive then writes it into the save folder within m_limits, and its result
// and reason go to the status log on failure.
bool SaveDownloadThread::UnpackPackage(const wxMemoryBuffer& package) const {
    wxMemoryBuffer archive;
    sr::endpoints::ReadStatus status;
    if (!sr::endpoints::ReadSavePackage(package.GetData(), package.GetDataLen(), archive, status)) {
        sr::endpoints::RecordReadStatus(status);
        return false;
    }
    std::string reason;
    const SaveArchiveResult result =
        UnpackSaveArchive(archive.GetData(), archive.GetDataLen(), m_saveFolder, m_limits, reason);
    if (result != SaveArchiveResult::kOk) {
        wxLogStatus("SaveDownloadThread: %s: %s", SaveArchiveResultName(result), reason);
        return false;
    }
    return true;
}

wxThread::ExitCode SaveDownloadThread::Entry() {
    NotifyDownload(SaveDownloadState::kStarted, 0, 0);
    sr::endpoints::SaveDownloadReply reply;
    const CallResult result =
        m_download(m_product, m_sessionKey, m_userName, reply, Cancellation());
    // Waiting out the minimum before any end notice keeps the wait dialog up at least that long,
    // on failure as well.
    WaitOutMinimum();
    switch (result) {
    case CallResult::kDone:
        break;
    case CallResult::kHostNotResolved:
    case CallResult::kRequestFailed:
    case CallResult::kReplyUnusable:
        NotifyDownload(SaveDownloadState::kRequestFailed, 0, sr::GetAppErrorCode());
        return 0;
    }
    // Codes other than 0 and -1 are the service's own answers, e.g. 3 gives kFinished with code 3,
    // shown as a message by the flow; -1 falls through to kUnpackFailed below.
    if (reply.returnCode != 0 && reply.returnCode != -1) {
        NotifyDownload(SaveDownloadState::kFinished, reply.returnCode, 0);
        return 0;
    }
    // A missing return code, a body that failed its digest (none handed on)
    // or one without a readable archive: the save folder stays as it was.
    if (reply.returnCode != 0 || reply.body.GetDataLen() == 0 || !UnpackPackage(reply.body)) {
        NotifyDownload(SaveDownloadState::kUnpackFailed, 0, sr::GetAppErrorCode());
        return 0;
    }
    // Reached only when the archive was unpacked into the save folder.
    NotifyDownload(SaveDownloadState::kFinished, 0, 0);
    return 0;
}

void SaveDownloadThread::NotifyDownload(SaveDownloadState state, long returnCode,
                                        int appError) const {
    Notify(sr::events::kSaveDownload, {static_cast<int>(state), returnCode, {}, appError});
}
