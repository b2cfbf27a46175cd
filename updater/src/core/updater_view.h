// What the update run asks of the updater window, and what it uses from
// outside. The run calls the view from its own thread; the window hands each
// call to the GUI thread, in the order of the calls, and drops them once it
// is gone. Tests implement both with recordings and fakes.
#pragma once

#include "updater/src/core/file_download_thread.h"

#include <functional>
#include <memory>
#include <wx/string.h>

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
    // The button, while a download may be cancelled.
    virtual void EnableButton() = 0;
    // The run has ended: focus, the button reads "閉じる" and is enabled.
    virtual void ShowEnded() = 0;
};

struct UpdaterServices {
    // Starts the version check of the executable; its notices go to
    // UpdateRun::OnVersionNotice. False when it could not be started (the
    // failure is recorded).
    std::function<bool(const wxString& executable)> startVersionCheck;
    // Starts the download of `url` into `folder`, publishing into `progress`;
    // its end goes to UpdateRun::OnDownloadEnd. False as above.
    std::function<bool(const wxString& url, const wxString& folder, const wxString& digest,
                       std::shared_ptr<DownloadProgress> progress)>
        startDownload;
    // Runs the patch program and waits until it ends.
    std::function<void(const wxString& program)> runPatch;
};
