// The cloud download: a worker that fetches the stored save data package and
// puts its archive in place of the save folder. The save folder is replaced
// only once the whole archive is on disk (see save_archive.h): any failure
// leaves it as it was.
#pragma once

#include "common/endpoints/service_calls.h"
#include "common/worker/event_ids.h"
#include "common/worker/typed_notice.h"
#include "common/worker/worker.h"
#include "launcher/src/core/save_archive.h"

#include <functional>
#include <memory>
#include <wx/string.h>

// The values 1-4 are the integers of the worker's notices (event
// sr::events::kSaveDownload): Started, then exactly one of the other three.
enum class SaveDownloadState : int {
    kNotStarted = 0,
    kStarted = 1,
    kRequestFailed = 2, // host not resolved, request failed, reply not a map (86, 87, 88)
    kUnpackFailed = 3,  // no usable package or archive; the save folder is untouched
    kFinished = 4,      // extra: the reply's return code; 0 means the save folder was replaced
    kCancelled = 5,     // the owner's own: the player stopped waiting
};

using SaveDownloadNotice = sr::TypedNotice<SaveDownloadState>;
SaveDownloadNotice DecodeSaveDownloadNotice(const wxThreadEvent& event);

class SaveDownloadThread : public sr::Worker {
public:
    using DownloadCall = std::function<sr::endpoints::CallResult(
        const wxString& product, const wxString& sessionKey, const wxString& userId,
        sr::endpoints::SaveDownloadReply& reply, const sr::CancelFlag& cancel)>;

    // Create with new and start with sr::Worker::Start(). `limits` bound what
    // an archive from the service may unpack to.
    SaveDownloadThread(std::shared_ptr<sr::OwnerLink> owner, const wxString& sessionKey,
                       const wxString& saveFolder, const wxString& product,
                       const wxString& userName, const SaveArchiveLimits& limits,
                       DownloadCall download = sr::endpoints::DownloadSaveData, int minimumMs = -1);

protected:
    ExitCode Entry() override;

private:
    // Unpacks a downloaded package into the save folder; false (and the save
    // folder as it was) on any failure.
    bool UnpackPackage(const wxMemoryBuffer& package) const;
    void NotifyDownload(SaveDownloadState state, long returnCode, int appError) const;

    wxString m_sessionKey;
    wxString m_saveFolder;
    wxString m_product;
    wxString m_userName;
    SaveArchiveLimits m_limits;
    DownloadCall m_download;
};
