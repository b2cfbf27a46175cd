// What the main window and its flows use from outside the process, given to
// them at construction and in no other way: the service calls of the
// workers, the pipe hand-shake with the game, the registry store and its
// one-shot "SkipUpdate" flag, the browser, the timings, the results pool and
// the game's conversation service. The program passes the real ones (ProductionServices
// in the window layer); tests pass fakes and a pool of their own, so no test
// reaches into a process-wide replacement.
#pragma once

#include "common/registry_store.h"
#include "common/settings.h"
#include "common/versioncheck/version_check_thread.h"
#include "launcher/src/core/game/notice_service_name_thread.h"
#include "launcher/src/core/signin/account_check_thread.h"
#include "launcher/src/core/startup/skip_update.h"
#include "launcher/src/core/startup/updater_hand_over.h"

#include <functional>
#include <memory>
#include <utility>
#include <wx/string.h>

class GameLinkServer;
class GameStatusPool;

// How the flows write the player's registry store, the enciphered values of
// this user; tests that watch the writes give other functions. Every reader
// calls ReadRegValue (common/registry_store.h) itself.
struct RegistryValues {
    std::function<bool(const char* name, const wxString& value)> write = WriteRegValue;
    // Several values in one rewrite of the store (WriteRegValues).
    std::function<bool(const RegValueList& values)> writeAll = WriteRegValues;
};

struct LauncherServices {
    // Builds the hand-shake job of one game start around the link that the
    // game start flow's job owner gives it; each wait on the pipe lasts at
    // most `pipeWaitMs`.
    using HandshakeMake = std::function<std::unique_ptr<sr::Worker>(
        std::shared_ptr<sr::OwnerLink> link, const wxString& serviceName,
        std::shared_ptr<HandshakeControl> control, int pipeWaitMs)>;

    // Run on the workers' threads; each worker keeps the copy it was given.
    AccountCheckThread::SignInCall signIn = sr::endpoints::SignIn;
    VersionCheckThread::CheckCall checkVersion = sr::endpoints::CheckNextPatch;
    // The real hand-shake over the pipe; tests may script the game's side.
    HandshakeMake handshake = [](std::shared_ptr<sr::OwnerLink> link, const wxString& serviceName,
                                 std::shared_ptr<HandshakeControl> control, int pipeWaitMs) {
        return std::make_unique<NoticeServiceNameThread>(std::move(link), serviceName,
                                                         std::move(control), pipeWaitMs);
    };
    // The registry store (GUI thread only).
    RegistryValues registry;
    // Takes the one-shot "SkipUpdate" flag; the start-up sequence asks it
    // once, when it runs.
    SkipUpdateTaker takeSkipUpdate = TakeSkipUpdateFlag;
    // Whether this user may write what an update writes, asked at the
    // hand-over: the updater then runs as the player, else elevated.
    std::function<bool(const wxString& installFolder)> installationWritable = InstallationWritable;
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
