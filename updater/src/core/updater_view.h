// What the update run asks of the updater window, and what it uses from
// outside. The run and the window live on the GUI thread: the run calls the
// view directly. Tests implement both with recordings and fakes.
#pragma once

#include "updater/src/core/file_download_thread.h"
#include "updater/src/core/patch_process.h"

#include <functional>
#include <memory>
#include <string>
#include <wx/string.h>

namespace sr {
class OwnerLink;
class Worker;
} // namespace sr

class UpdaterView {
public:
    virtual ~UpdaterView() = default;

    // The text becomes the status line and a new line of the log box.
    virtual void Log(const wxString& text) = 0;
    // The status line alone (the download's figures).
    virtual void SetStatus(const wxString& text) = 0;
    // The gauge: indeterminate (pulsing), or a range and a value.
    virtual void PulseGauge() = 0;
    virtual void SetGauge(int range, int value) = 0;
    // The button, while the update may be cancelled.
    virtual void EnableButton() = 0;
    // The button while a confirmed cancel waits for the running patch.
    virtual void DisableButton() = 0;
    // The run has ended: focus, the button reads "閉じる" and is enabled.
    virtual void ShowEnded() = 0;
    // Asks whether to give the update up ("更新のキャンセル"); true on Yes.
    // `patchRunning`: a patch runs, and a cancel would wait for its end.
    // Modal: events (the jobs' notices, the patch's end) go on meanwhile.
    virtual bool AskCancel(bool patchRunning) = 0;
    // The run has been given up and has let go of everything: the window
    // goes.
    virtual void CloseWindow() = 0;
};

// What a patch download is asked for.
struct DownloadRequest {
    wxString url;
    wxString folder;
    wxString expectedDigest;
    std::shared_ptr<DownloadProgress> progress;
    // The patch's signed statement is fetched too (FileDownLoadThread::
    // AlsoFetchStatement): the installation holds a release key.
    bool withStatement = false;
};

struct UpdaterServices {
    // The version check's worker for the executable, built around the link
    // it is given (a JobOwner<VersionCheckJob> starts it).
    std::function<std::unique_ptr<sr::Worker>(std::shared_ptr<sr::OwnerLink>,
                                              const wxString& executable)>
        makeVersionCheck;
    // The patch download's worker (a JobOwner<FileDownloadJob> starts it).
    std::function<std::unique_ptr<sr::Worker>(std::shared_ptr<sr::OwnerLink>,
                                              const DownloadRequest& request)>
        makeDownload;
    // Runs the patch programs.
    std::unique_ptr<PatchProcess> patch;
    // Whether the file system of `folder` has less room than `need` bytes
    // (or a little, whichever is more) for us: a patch that failed is then
    // told as one that met a full disk. Empty: never.
    std::function<bool(const std::string& folder, unsigned long long need)> lacksRoom;
    // The installation's release key (release_key.h): when a file is there,
    // every patch must come with a statement signed by it. Empty: none.
    std::string releaseKeyPath;
};

// The real ones: VersionCheckThread, FileDownLoadThread and the toolkit's
// process.
UpdaterServices RealUpdaterServices();
