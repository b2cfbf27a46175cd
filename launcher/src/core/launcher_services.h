// What the main window and its flows use from outside the process, given to
// them at construction: the service calls of the workers, the browser, the
// timings, the results pool and the game's conversation service. The program
// passes the real ones (ProductionServices in the window layer); tests pass
// fakes and a pool of their own, so no test reaches into a process-wide
// replacement.
#pragma once

#include "common/settings.h"
#include "common/versioncheck/version_check_thread.h"
#include "launcher/src/core/account_check_thread.h"

#include <functional>
#include <wx/string.h>

class GameLinkServer;
class GameStatusPool;

struct LauncherServices {
    // Run on the workers' threads; each worker keeps the copy it was given.
    AccountCheckThread::SignInCall signIn = sr::endpoints::SignIn;
    VersionCheckThread::CheckCall checkVersion = sr::endpoints::CheckNextPatch;
    // Opens an address in the player's default browser; true when started.
    std::function<bool(const wxString& address)> openBrowser;
    // Worker minimum duration and the wait dialogs' poll interval.
    sr::Timings timings = sr::Settings::Get().timings;
    // The results pool of this run; never null.
    GameStatusPool* pool = nullptr;
    // The conversation service that the started game talks to; null means
    // one that registers nothing.
    GameLinkServer* gameLink = nullptr;
};
