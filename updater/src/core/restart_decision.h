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

// `restartExists`: the restart path names an existing file.
RestartDecision DecideRestart(int appError, bool restartExists);
