// The launcher's start-up sequence, run once by the main window's first idle
// event: the version check behind a wait, the hand-over to the updater when
// the service knows a newer version, then the automatic sign-in or the
// offline state; and the game results pool, loaded after the automatic
// sign-in and saved when the window goes.
//
// The sequence is the one owner of its version check job (a JobOwner
// member): the check runs behind the view's wait, which dispatches only that
// job's notices, and ends with the job joined. A check whose wait the player
// stopped is cancelled and joined, so its late answer can't lead anywhere.
#pragma once

#include "common/http/failure_cause.h"
#include "common/versioncheck/version_check_thread.h"
#include "common/worker/job_owner.h"
#include "launcher/src/core/launcher_services.h"
#include "launcher/src/core/launcher_view.h"
#include "launcher/src/core/signin/sign_in_flow.h"
#include "launcher/src/core/startup/elevated_update_job.h"
#include "launcher/src/core/startup/install_check.h"
#include "launcher/src/core/startup/skip_update.h"

#include <vector>
#include <wx/string.h>

class StartupSequence {
public:
    // Where the run stands; Closing once the sequence decided that the
    // launcher must close.
    enum class Stage {
        kConstructed,
        kCheckingVersion,
        kHandingOver,
        kSigningIn,
        kReadySignedIn,
        kReadyOffline,
        kClosing,
    };

    // `ownPath`: the launcher's path as its command line gave it, for the
    // updater to start it again. `services.takeSkipUpdate` is asked once,
    // when the sequence runs: true skips the version check on this start.
    // A check still under way when the sequence goes is cancelled and joined.
    StartupSequence(LauncherView& view, const LauncherServices& services, SignInFlow& signIn,
                    const InstallLayout& layout, const wxString& ownPath);
    StartupSequence(const StartupSequence&) = delete;
    StartupSequence& operator=(const StartupSequence&) = delete;

    // Runs the sequence the first time it is called; later calls do nothing.
    // False when the launcher must close now (files missing or damaged,
    // handed over to the updater, the check could not start, or the view
    // went away during a wait).
    bool RunOnce();

    // Runs the version check behind a wait and tells the player its outcome,
    // recording the code of a failed check. True when the launcher may go on
    // (also offline), false when it must close.
    bool StartCheckVersion();
    // Goes back to the start folder and starts the updater. An updater that
    // may write the installation gets our own path as its only argument and
    // starts us again when it ends: we close at once. An elevated one
    // (pkexec) is waited for behind a wait, since it can't start us again:
    // when it could not start (the prompt dismissed, no authentication agent,
    // no pkexec) the player is told why and the sequence goes on as after a
    // cancelled update; after a complete update it checks again; after a
    // cancel or a patch that changed nothing it goes on without a check;
    // after a failure (the updater showed it) we close.
    void StartUpdater();
    // Adds the current user's saved results to the pool.
    void LoadResultsPool();
    // Writes the pool to the current user's results file. A file that this run
    // hasn't loaded is loaded first, so its results are kept, not replaced.
    void SaveResultsPool();

    Stage CurrentStage() const { return m_stage; }
    VersionCheckState CheckState() const { return m_checkState; }

private:
    // How the check's wait ended decides its state: the check's own result
    // only when it ended by itself.
    void TakeOutcome(sr::WaitEnd end);
    // Signs in automatically and loads the pool after a success.
    void SignInAutomatically();
    // How the sequence goes on after the hand-over.
    enum class AfterHandOver { kClose, kCheckAgain, kSkipCheck };
    // Runs `command` elevated and waits for it; what follows from its end.
    AfterHandOver RunElevatedUpdater(const std::vector<wxString>& command);
    // Tells the player, and the log, why the elevated updater didn't run
    // (`started` false: the launcher goes on without it), or that it ended in
    // a way it never ends by itself (a signal, an unknown status: the
    // launcher closes).
    void TellElevatedOutcome(bool started, const wxString& cause);

    LauncherView& m_view;
    const LauncherServices& m_services;
    SignInFlow& m_signIn;
    InstallLayout m_layout;
    wxString m_ownPath;

    Stage m_stage = Stage::kConstructed;
    VersionCheckState m_checkState = VersionCheckState::kNotStarted;
    long m_checkCode = 0;
    int m_appError = 0;             // of the failure that the check's final notice reported
    sr::http::NetFailure m_failure; // why its request failed, when it did
    bool m_viewGone = false;
    // The user whose results file the pool has taken in; empty before a load.
    wxString m_poolLoadedFor;
    AfterHandOver m_afterHandOver = AfterHandOver::kClose;
    // Last: joined before the rest goes. The elevated updater is waited for,
    // never stopped.
    sr::JobOwner<ElevatedUpdateJob> m_elevated;
    sr::JobOwner<VersionCheckJob> m_check;
};
