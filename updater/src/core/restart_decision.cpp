#include "updater/src/core/restart_decision.h"

#include "common/app_error.h"

RestartDecision DecideRestart(int appError, bool restartExists) {
    RestartDecision decision;
    if (!restartExists || (appError != sr::kErrNone && appError != sr::kErrUpdateInterrupted)) {
        return decision;
    }
    decision.start = true;
    decision.skipUpdateValue =
        appError == sr::kErrUpdateInterrupted ? wxString("SkipUpdate") : wxString();
    return decision;
}
