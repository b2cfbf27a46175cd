// The cloud download: a job that fetches the stored save data package and
// puts its archive in place of the save folder. The save folder is replaced
// only once the whole archive is on disk (see save_archive.h): any failure
// leaves it as it was. Replacing it is the job's commit point: an owner that
// gives the job up before it gets nothing replaced, one that gives it up
// while it runs waits for it and gets the job's own result.
#pragma once

#include "common/endpoints/service_calls.h"
#include "common/http/failure_cause.h"
#include "common/worker/event_ids.h"
#include "common/worker/job.h"
#include "launcher/src/core/savedata/save_archive.h"

#include <functional>
#include <memory>
#include <string>
#include <wx/string.h>

// The values 1-4 and 6 are the integers of the job's notices (event
// sr::events::kSaveDownload): Started, then exactly one of the other four.
enum class SaveDownloadState : int {
    kNotStarted = 0,
    kStarted = 1,
    kRequestFailed = 2, // host not resolved, request failed, reply not a map (86, 87, 88);
                        // for 86 and 87 the transport's failure
    kUnpackFailed = 3,  // no usable package or archive (88, 89, 96 or none); the save
                        // folder is untouched
    kFinished = 4,      // the reply's return code; 0 means the save folder was replaced
    kCancelled = 5,     // the owner's own: the player stopped waiting before the swap
    kDiskFull = 6,      // the archive couldn't be written for lack of space; the save
                        // folder is untouched
};

struct SaveDownloadJob {
    using State = SaveDownloadState;
    static constexpr State kSent[] = {State::kStarted, State::kRequestFailed, State::kUnpackFailed,
                                      State::kFinished, State::kDiskFull};
    static constexpr State kEnds[] = {State::kRequestFailed, State::kUnpackFailed, State::kFinished,
                                      State::kDiskFull};
    static constexpr int EventId(State) { return sr::events::kSaveDownload; }

    struct Result {
        long returnCode = 0;               // kFinished: the reply's return code
        int appError = 0;                  // the failure's code (0 for none)
        sr::http::NetFailure networkCause; // kRequestFailed: the transport's failure
        wxString fullFolder;               // kDiskFull: the save folder that had no room
    };
};

using SaveDownloadNotice = sr::JobNotice<SaveDownloadJob>;

class SaveDownloadThread : public sr::Job<SaveDownloadJob> {
public:
    using DownloadCall = std::function<sr::endpoints::CallResult(
        const wxString& product, const wxString& sessionKey, const wxString& userId,
        sr::endpoints::SaveDownloadReply& reply, const sr::CancelFlag& cancel)>;
    // Replaces the save folder with an archive's contents, the swap through
    // `cancel` (UnpackSaveArchive; tests wrap it).
    using UnpackCall = std::function<SaveArchiveResult(
        const void* data, std::size_t size, const wxString& saveFolder,
        const SaveArchiveLimits& limits, std::string& reason, const sr::CancelFlag& cancel)>;

    // Started by a JobOwner<SaveDownloadJob>. `limits` bound what an archive
    // from the service may unpack to; `minimumMs` defaults to the settings'
    // workerMinimumMs as it is now.
    SaveDownloadThread(std::shared_ptr<sr::OwnerLink> owner, const wxString& sessionKey,
                       const wxString& saveFolder, const wxString& product,
                       const wxString& userName, const SaveArchiveLimits& limits,
                       DownloadCall download = sr::endpoints::DownloadSaveData,
                       UnpackCall unpack = UnpackSaveArchive, int minimumMs = -1);

protected:
    ExitCode Entry() override;

private:
    // Unpacks a downloaded package into the save folder: kOk, or the failure
    // (kDamaged for a package without a readable archive, with its code in
    // `appError`) and the save folder as it was.
    SaveArchiveResult UnpackPackage(const wxMemoryBuffer& package, int& appError) const;

    wxString m_sessionKey;
    wxString m_saveFolder;
    wxString m_product;
    wxString m_userName;
    SaveArchiveLimits m_limits;
    DownloadCall m_download;
    UnpackCall m_unpack;
};
