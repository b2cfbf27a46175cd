// The cloud upload: a worker that packs the save folder into the save data
// package and sends it to the web service.
#pragma once

#include "common/endpoints/service_calls.h"
#include "common/worker/event_ids.h"
#include "common/worker/typed_notice.h"
#include "common/worker/worker.h"

#include <functional>
#include <memory>
#include <wx/string.h>

// The values 1-4 are the integers of the worker's notices (event
// sr::events::kSaveUpload): Started, then exactly one of the other three.
enum class SaveUploadState : int {
    kNotStarted = 0,
    kStarted = 1,
    kPackFailed = 2,    // no save folder (90) or a file that can't be read; nothing was sent
    kRequestFailed = 3, // host not resolved, request failed, reply not a map (86, 87, 88)
    kAnswered = 4,      // extra: the reply's return code (-1 when it had none)
    kCancelled = 5,     // the owner's own: the player stopped waiting
};

using SaveUploadNotice = sr::TypedNotice<SaveUploadState>;
SaveUploadNotice DecodeSaveUploadNotice(const wxThreadEvent& event);

class SaveUploadThread : public sr::Worker {
public:
    using UploadCall = std::function<sr::endpoints::CallResult(
        const wxString& product, const wxString& sessionKey, const wxMemoryBuffer& package,
        sr::endpoints::SaveUploadReply& reply, const sr::CancelFlag& cancel)>;

    // Create with new and start with sr::Worker::Start(). `saveFolder` is read
    // on the worker's thread; symbolic links in it are never followed.
    SaveUploadThread(std::shared_ptr<sr::OwnerLink> owner, const wxString& sessionKey,
                     const wxString& saveFolder, const wxString& product,
                     UploadCall upload = sr::endpoints::UploadSaveData, int minimumMs = -1);

protected:
    ExitCode Entry() override;

private:
    // The package of the save folder; false (with 90 recorded) when it can't be built.
    bool BuildPackage(wxMemoryBuffer& package) const;

    wxString m_sessionKey;
    wxString m_saveFolder;
    wxString m_product;
    UploadCall m_upload;
};
