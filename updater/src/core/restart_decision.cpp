#include "updater/src/core/restart_decision.h"

#include "common/app_error.h"
#include "common/skip_update_flag.h"
#include "common/updater_exit.h"

RestartDecision DecideRestart(int appError, bool restartExists) {
    RestartDecision decision;
    if (!restartExists || (appError != sr::kErrNone && appError != sr::kErrUpdateInterrupted)) {
        return decision;
    }
    decision.start = true;
    decision.skipUpdateValue =
        appError == sr::kErrUpdateInterrupted ? wxString(kSkipUpdateFlag) : wxString();
    return decision;
}

int UpdaterExitStatus(int appError, bool hasRestartPath) {
    if (hasRestartPath || appError == sr::kErrNone) {
        return static_cast<int>(kUpdaterExitComplete);
    }
    return static_cast<int>(appError == sr::kErrUpdateInterrupted ? kUpdaterExitComeBackSkipping
                                                                  : kUpdaterExitFailed);
}
