// The updater's run: brings the installed game up to date patch by patch.
// Version check, download, apply, and again, until the service calls the
// game current, something fails or the user stops it. Runs on a thread of its
// own and blocks it (the patch programs run as long as they like); the window
// only shows what it is told and forwards the workers' notifications.
#pragma once

#include "common/settings.h"
#include "common/versioncheck/version_check_thread.h"
#include "updater/src/core/updater_view.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <random>

enum class RunState : int {
    kStart = 0,
    kCheck = 1,
    kDownload = 2,
    kApply = 3,
    kDone = 4,
    kFailed = 5,
    kInterrupted = 6,
    kFinished = 7,
};

class UpdateRun {
public:
    // `executableName`: the game executable, looked up in "game" then "."
    // (relative to the working directory). `downloadFolder`: the run's private
    // folder. The timings give the two poll periods.
    UpdateRun(UpdaterView& view, UpdaterServices services, const wxString& executableName,
              const wxString& downloadFolder, const sr::Timings& timings);

    // Run thread: loops over the states until kFinished. After Cancel() it
    // stops at its next wait without calling the view again.
    void Run();

    // Any thread: stop at the next wait.
    void Cancel() { m_cancel.Cancel(); }
    bool Cancelled() const { return m_cancel.IsSet(); }
    RunState State() const { return m_state.load(); }

    // GUI thread: the workers' notifications.
    void OnVersionNotice(const VersionCheckNotice& notice);
    void OnDownloadProgress();
    void OnDownloadEnd(const FileDownloadNotice& notice);

    // The offer of the last answered version check (for tests and the log).
    wxString PatchUrl() const;

private:
    RunState Check();
    // Downloads the patch, following it every download poll; true when a
    // checked file was saved.
    bool StartFileDownload();
    RunState Apply();
    void ShowDownload(const wxString& speed);
    void End(RunState state);

    UpdaterView& m_view;
    UpdaterServices m_services;
    wxString m_executableName;
    wxString m_downloadFolder;
    sr::Timings m_timings;
    std::atomic<RunState> m_state{RunState::kStart};
    sr::CancelFlag m_cancel;

    // Written by the GUI thread's handlers, read by the run's polls.
    mutable std::mutex m_lock;
    std::deque<VersionCheckNotice> m_versionNotices;
    wxString m_patchDigest;
    wxString m_patchVersion;
    wxString m_patchUrl;
    std::mt19937 m_random;
    std::shared_ptr<DownloadProgress> m_progress;
    bool m_downloadDone = false;
    wxString m_savedFile;
};
