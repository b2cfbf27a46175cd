// The launcher's run as its flows see it: one owner for the start-up
// sequence, the sign-in and the game start, built once the installation
// check has passed, so that the main window only shows and asks (it
// implements LauncherView and GameStartPort) and hands its events here.
//
// The controller's end is the end of the run: the game start goes first (it
// ends the game's conversation and cancels and joins a hand-shake that still
// runs), so no result arrives afterwards; then the results pool is saved, and
// the start-up sequence and the sign-in go, each cancelling and joining the
// job it still runs.
#pragma once

#include "launcher/src/core/game/game_start_flow.h"
#include "launcher/src/core/launcher_services.h"
#include "launcher/src/core/launcher_view.h"
#include "launcher/src/core/signin/sign_in_flow.h"
#include "launcher/src/core/startup/install_check.h"
#include "launcher/src/core/startup/startup_sequence.h"

#include <memory>
#include <optional>
#include <wx/string.h>

// Whose save data the data management dialog manages, and how.
struct SaveDataSession {
    wxString userName;   // "LastSignInUser"
    wxString saveFolder; // that user's save folder (may not exist yet)
    wxString sessionKey; // of this run's sign-in; empty when playing offline
};

class LauncherController {
public:
    // `baseTitle`: the window title with the installed version; `ownPath`: our
    // path as the command line gave it, for the updater.
    LauncherController(LauncherView& view, GameStartPort& port, const LauncherServices& services,
                       const InstallLayout& layout, const wxString& baseTitle,
                       const wxString& ownPath);
    // Ends the game start and saves the results pool (see
    // StartupSequence::SaveResultsPool), then lets the other flows go.
    ~LauncherController();
    LauncherController(const LauncherController&) = delete;
    LauncherController& operator=(const LauncherController&) = delete;

    StartupSequence& Startup() { return *m_startup; }
    SignInFlow& SignIn() { return *m_signIn; }
    // Null once the game start has been ended (EndGameStart).
    GameStartFlow* Game() { return m_game.get(); }

    // Ends the game's conversation and the game start for good: nothing of
    // the game reaches the launcher afterwards.
    void EndGameStart();

    // The data management dialog's session; none while nobody has signed in
    // on this machine ("LastSignInUser" missing or empty).
    std::optional<SaveDataSession> DataSession() const;

private:
    std::unique_ptr<SignInFlow> m_signIn;
    std::unique_ptr<StartupSequence> m_startup;
    std::unique_ptr<GameStartFlow> m_game;
};
