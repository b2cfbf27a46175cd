/*
 * Fetches the stored save package on the job's thread, then unpacks its archive into the save
 * folder through the unpack call. After Started it sends exactly one end notice. A failed request
 * ends at once. A nonzero return code ends as Finished with that code. Otherwise the package is
 * read and its archive unpacked, and the unpack result picks DiskFull, UnpackFailed or a bare
 * Finished.
 */
#include "launcher/src/core/savedata/save_download_thread.h"

#include "common/endpoints/save_package.h"

#include <string>
#include <utility>
#include <wx/log.h>

using sr::endpoints::CallResult;

namespace {

// The result of a failure: its code and, for a failed request, the transport's.
SaveDownloadJob::Result Failed(int appError, const sr::http::NetFailure& cause = {}) {
    SaveDownloadJob::Result failed;
    failed.appError = appError;
    failed.networkCause = cause;
    return failed;
}

} // namespace

SaveDownloadThread::SaveDownloadThread(std::shared_ptr<sr::OwnerLink> owner,
                                       const wxString& sessionKey, const wxString& saveFolder,
                                       const wxString& product, const wxString& userName,
                                       const SaveArchiveLimits& limits, DownloadCall download,
                                       UnpackCall unpack, int minimumMs)
    : Job(std::move(owner), minimumMs), m_sessionKey(sessionKey.Clone()),
      m_saveFolder(saveFolder.Clone()), m_product(product.Clone()), m_userName(userName.Clone()),
      m_limits(limits), m_download(std::move(download)), m_unpack(std::move(unpack)) {}

SaveArchiveResult SaveDownloadThread::UnpackPackage(const wxMemoryBuffer& package,
                                                    int& appError) const {
    wxMemoryBuffer archive;
    sr::endpoints::ReadStatus status;
    // ReadSavePackage pulls the archive out of the package. When it can't, its status code becomes
    // the failure's code and the result counts as damaged, so m_unpack is never called.
    if (!sr::endpoints::ReadSavePackage(package.GetData(), package.GetDataLen(), archive, status)) {
        appError = status.code;
        return SaveArchiveResult::kDamaged;
    }
    std::string reason;
    const SaveArchiveResult result = m_unpack(archive.GetData(), archive.GetDataLen(), m_saveFolder,
                                              m_limits, reason, Cancellation());
    if (result != SaveArchiveResult::kOk) {
        // The reason goes only to the log; the notice carries just the code.
        wxLogStatus("SaveDownloadThread: %s: %s", SaveArchiveResultName(result), reason);
    }
    return result;
}

wxThread::ExitCode SaveDownloadThread::Entry() {
    Send<SaveDownloadState::kStarted>();
    sr::endpoints::SaveDownloadReply reply;
    const CallResult result =
        m_download(m_product, m_sessionKey, m_userName, reply, Cancellation());
    // The wait comes after the request and before every end notice, so even a quick failure keeps
    // the wait up for the minimum time.
    WaitOutMinimum();
    switch (result) {
    case CallResult::kDone:
        break;
    case CallResult::kHostNotResolved:
    case CallResult::kRequestFailed:
    case CallResult::kReplyUnusable:
        Send<SaveDownloadState::kRequestFailed>(Failed(result.appError, result.failure));
        return 0;
    }
    // The service's own nonzero code ends the job before any unpack, and the folder is not
    // touched.
    if (reply.hasReturnCode && reply.returnCode != 0) {
        SaveDownloadJob::Result finished;
        finished.returnCode = reply.returnCode;
        Send<SaveDownloadState::kFinished>(finished);
        return 0;
    }
    // A missing return code (89), a body that failed its digest (96, none
    // handed on) or one without a readable archive: the save folder stays as
    // it was.
    int appError = result.appError;
    // appError starts as the call's own code, and UnpackPackage overwrites it only when the
    // package can't be read. A reply with no return code, or with code 0 and an empty body, counts
    // as damaged without unpacking.
    const SaveArchiveResult unpacked = !reply.hasReturnCode || reply.body.GetDataLen() == 0
                                           ? SaveArchiveResult::kDamaged
                                           : UnpackPackage(reply.body, appError);
    if (unpacked == SaveArchiveResult::kDiskFull) {
        // Nothing wrong with the cloud data: the player has to make room.
        SaveDownloadJob::Result full = Failed(appError);
        // The notice's receiver gets the folder that had no room along with the code.
        full.fullFolder = m_saveFolder;
        Send<SaveDownloadState::kDiskFull>(full);
    } else if (unpacked != SaveArchiveResult::kOk) {
        Send<SaveDownloadState::kUnpackFailed>(Failed(appError));
    } else {
        // A bare Finished has returnCode 0, the value that means the folder was replaced.
        Send<SaveDownloadState::kFinished>();
    }
    return 0;
}
