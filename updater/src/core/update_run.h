// The updater's run: brings the installed game up to date patch by patch.
// Version check, download, apply, and again, until the service calls the
// game current, something fails or the player gives it up. A state machine
// on the GUI thread: each step starts a job (or the patch process) and
// returns; the job's final notice (or the process's end) takes the next
// step. Nothing of it blocks the GUI thread, and the jobs it owns can't
// outlive it.
//
// Error codes are recorded here, on the GUI thread, from the jobs' results.
// A cancel that the player confirmed records 0x61 and ends every job before
// anything they report afterwards is looked at, so nothing overwrites it. A
// patch that runs is never stopped: the cancel takes effect once it has
// ended and its outcome is recorded.
// While the cancel question is open the run holds: a job that ends
// meanwhile has its next step wait for the answer, and a patch that ends
// meanwhile has its outcome (the installed version) recorded at once,
// since it has changed the game whatever the answer.
#pragma once

#include "common/http/failure_cause.h"
#include "common/settings.h"
#include "common/versioncheck/version_check_thread.h"
#include "common/worker/job_owner.h"
#include "updater/src/core/download_display.h"
#include "updater/src/core/release_key.h"
#include "updater/src/core/updater_view.h"

#include <functional>
#include <memory>
#include <random>
#include <set>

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
    // folder. The timings give the download display's period.
    UpdateRun(UpdaterView& view, UpdaterServices services, const wxString& executableName,
              const wxString& downloadFolder, const sr::Timings& timings);
    // Cancels and joins the jobs; a patch that still runs is left to finish
    // (its end is no longer judged). The view is not called any more.
    ~UpdateRun();
    UpdateRun(const UpdateRun&) = delete;
    UpdateRun& operator=(const UpdateRun&) = delete;

    // The first step (held while the cancel question is open); later calls
    // do nothing.
    void Start();

    // The player pressed "キャンセル" or closed the window before the run
    // ended: asks, and on Yes gives the update up. Once nothing of the run is
    // left running (a running patch is waited for, with the button disabled,
    // and its outcome recorded), the view's CloseWindow follows. Ignored
    // while the question is open or a cancel is under way.
    void RequestCancel();

    // Whether the run has ended (after "閉じる" shows, or after a cancel has
    // let go of everything): the window may close at once.
    bool Ended() const { return m_state == RunState::kFinished; }
    RunState State() const { return m_state; }
    // The cancel question is open and the run holds before its next step.
    bool Holding() const { return m_questionOpen; }
    // The player confirmed a cancel.
    bool Cancelled() const { return m_cancelled; }
    // The code this run recorded last: 0 while none (a complete update),
    // 0x61 for an interruption, a cancel or a patch that changed nothing, a
    // failure's code otherwise. What the updater's end decides by
    // (restart_decision.h).
    int ResultCode() const { return m_resultCode; }
    // The URL chosen from the last answered version check.
    const wxString& PatchUrl() const { return m_patchUrl; }

private:
    void Enter(RunState state);
    // Takes `step` now, or after the cancel question when it is open.
    void Proceed(std::function<void()> step);

    void BeginCheck();
    void OnCheckNotice(const VersionCheckNotice& notice);
    void FinishCheck(const VersionCheckNotice& notice);

    // Whether the offer leads back to a game or a version this run has seen:
    // a chain of patches that loops would otherwise run for ever. Notes the
    // game's digest and the offered version as seen.
    bool OfferLoops(const wxString& gameDigest);

    void BeginDownload();
    void OnDownloadNotice(const FileDownloadNotice& notice);
    void FinishDownload(const FileDownloadNotice& notice);

    void BeginApply();
    // With a release key installed: whether the saved patch's statement is
    // signed by it and names this game, this file and this version. When it
    // isn't, the patch and its statement go and the run fails as after a
    // digest mismatch.
    bool StatementHolds();
    // Removes the saved patch and its statement.
    void RemoveSavedPatch();
    void OnPatchEnded(int status);
    // Compares the game with its digest before the patch; records the
    // installed version when it changed, 0x61 when it didn't (and, when the
    // patch failed with the game's folder (nearly) full, says so and ends
    // failed with that code). The next state.
    RunState JudgePatch(int status);

    // Shows the cause line of a network failure; nothing for none or a cancel.
    void LogCause(const sr::http::NetFailure& failure);
    // Records `code` with `text`: as the run's result and as the program's
    // error state.
    void Record(int code, const wxString& text);
    // Ends the run failed with `code`, recorded with `text`.
    void Fail(int code, const wxString& text = wxString());
    // The end of a patch that must not run (0x66): `shown`, the player's
    // line, says why, `recorded` is recorded with the code.
    void FailDigest(const wxString& shown, const wxString& recorded);
    // Ends the run failed with no code of its own (the service's answer
    // named none): the code recorded last shows, 0 when there was none.
    void FailUnrecorded();
    void End(RunState state);
    void Interrupt();
    void FinishCancel();

    UpdaterView& m_view;
    UpdaterServices m_services;
    wxString m_executableName;
    wxString m_downloadFolder;
    RunState m_state = RunState::kStart;
    bool m_started = false;
    int m_failureCode = 0; // shown by "更新に失敗しました。"
    int m_resultCode = 0;  // see ResultCode

    bool m_questionOpen = false;
    bool m_cancelled = false;
    std::function<void()> m_deferred; // the step held while the question is open

    // The offer of the last answered version check.
    wxString m_patchDigest;
    wxString m_patchVersion;
    wxString m_patchUrl;
    std::mt19937 m_random;
    // What this run has met: the game's digest at each answered check, the
    // version installed at the start and every version offered.
    std::set<wxString> m_seenGames;
    std::set<wxString> m_seenVersions;

    // The running download's figures and display.
    std::shared_ptr<DownloadProgress> m_progress;
    DownloadDisplay m_display;
    wxString m_savedFile;

    // The installation's release key, read as each download begins.
    KeyLoad m_keyLoad = KeyLoad::kAbsent;
    ReleaseKey m_releaseKey;

    wxString m_gameBefore; // the game executable's digest before the patch
    bool m_patchRunning = false;

    // Last: they go first, cancelled and joined, while the rest still
    // stands.
    sr::JobOwner<VersionCheckJob> m_check;
    sr::JobOwner<FileDownloadJob> m_download;
};
