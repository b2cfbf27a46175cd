// What the updater does for the launcher when it ends: start it again after a
// complete update (code 0) and after an interruption or a patch that changed
// nothing (code 97, with the one-shot "SkipUpdate" flag so that the launcher
// doesn't hand straight back); after any failure, nothing.
#pragma once

#include <wx/string.h>

struct RestartDecision {
    bool start = false;
    wxString skipUpdateValue; // stored as "SkipUpdate" before the start
};

// `resultCode`: the update run's result (UpdateRun::ResultCode);
// `restartExists`: the restart path names an existing file.
RestartDecision DecideRestart(int resultCode, bool restartExists);

// The updater's exit status. Started with a restart path, the updater tells
// the launcher everything by starting it again (or not), and exits 0.
// Started without one (the launcher runs it elevated through pkexec and
// waits for it), the status tells the launcher what to do
// (common/updater_exit.h):
//   0  the update is complete (code 0): start the game's launcher again;
//   1  interrupted or nothing changed (code 0x61): come back with the
//      one-shot "SkipUpdate";
//   2  any failure.
// Never 126 or 127, which pkexec gives for its own failures.
int UpdaterExitStatus(int resultCode, bool hasRestartPath);
