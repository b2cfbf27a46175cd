/*
 * Maps an update run's result code to the updater's end: whether the launcher starts again, with
 * what skip value, and the exit status.
 */
#include "updater/src/core/restart_decision.h"

#include "common/app_error.h"
#include "common/skip_update_flag.h"
#include "common/updater_exit.h"

RestartDecision DecideRestart(int resultCode, bool restartExists) {
    RestartDecision decision;
    // Only success and an interruption restart, and only when the restart file exists; any other
    // code keeps start false and the value empty.
    if (!restartExists || (resultCode != sr::kErrNone && resultCode != sr::kErrUpdateInterrupted)) {
        return decision;
    }
    decision.start = true;
    decision.skipUpdateValue =
        resultCode == sr::kErrUpdateInterrupted ? wxString(kSkipUpdateFlag) : wxString();
    return decision;
}

int UpdaterExitStatus(int resultCode, bool hasRestartPath) {
    if (hasRestartPath || resultCode == sr::kErrNone) {
        return static_cast<int>(kUpdaterExitComplete);
    }
    return static_cast<int>(resultCode == sr::kErrUpdateInterrupted ? kUpdaterExitComeBackSkipping
                                                                    : kUpdaterExitFailed);
}
