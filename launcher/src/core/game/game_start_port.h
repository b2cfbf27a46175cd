// What the game start flow asks of the main window beyond LauncherView: what
// only a window can do. It starts the watched game process (whose end the
// toolkit reports to the window), hides and closes itself, and runs the two
// timers. The hand-shake job is the flow's own. The window implements this
// with the toolkit; flow tests with a recording fake.
#pragma once

#include <wx/string.h>

class GameStartPort {
public:
    virtual ~GameStartPort() = default;

    // Starts `gamePath` with the one argument "/startgame", asynchronously, as
    // the watched game process, never through a shell. Its process id, or 0
    // when it could not be executed, with the reason in `failure` (the
    // system's text, for the log).
    virtual long LaunchGame(const wxString& gamePath, wxString& failure) = 0;

    virtual void HideWindow() = 0;
    // Closes the main window and thereby the launcher; `force`: no veto.
    virtual void CloseWindow(bool force) = 0;

    // The periodic check timer and the close timer.
    virtual void StartCheckTimer(int periodMs) = 0;
    virtual void StopCheckTimer() = 0;
    virtual void StartCloseTimer(int periodMs) = 0;
    virtual void StopCloseTimer() = 0;
};
