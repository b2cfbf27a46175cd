// The game start and watch: the "ゲーム開始" button starts the pipe hand-shake
// worker and the game, hides the window, registers the conversation service
// once the hand-shake succeeded, checks the conversation periodically and
// decides when the launcher closes. One run of the launcher serves one game:
// there is no way back to Ready. The launcher never stops the game; it only
// closes itself.
//
// Close rules: forced when the game process ends, one close delay after the
// conversation ended, when a check word stayed unanswered, when a check finds
// no conversation after more than the silence (a game that never connected
// counts as silent since 1970), and when the worker can't be made; not forced
// when the hand-shake reports a failure.
//
// The flow is the one owner of the pipe hand-shake (a JobOwner member): it
// starts the job, receives its notice from the event loop, gives it the
// go-ahead and joins it; its destruction cancels and joins a hand-shake that
// still waits (for the game, or for the go-ahead), and nothing of it arrives
// afterwards. What only a window can do (the game process, hiding, the
// timers, closing) it asks of GameStartPort.
//
// The flow is also where the conversation service delivers: it registers its
// own connect and disconnect handlers with the service and is the service's
// result sink from its construction until EndService, adding the game's
// results to the pool itself.
//
// Runs on the GUI thread; the window forwards its timer and process events
// here.
#pragma once

#include "common/worker/job_owner.h"
#include "launcher/src/core/game/game_link_server.h"
#include "launcher/src/core/game/game_result_sink.h"
#include "launcher/src/core/game/game_start_port.h"
#include "launcher/src/core/game/notice_service_name_thread.h"
#include "launcher/src/core/launcher_services.h"
#include "launcher/src/core/launcher_view.h"
#include "platform/program_spawn.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <wx/string.h>

class GameStartFlow : public PoolResultSink {
public:
    enum class State {
        kReady,    // waiting for the button
        kStarting, // hand-shake running, game started, window hidden
        kServing,  // service registered, check timer running
        kClosing,  // the window has been asked to close
    };

    // Seconds since 1970, for the silence rule.
    using Clock = std::function<std::int64_t()>;

    // `services.gameLink` is the service, whose results go into
    // `services.pool`; `services.handshake` makes the hand-shake job;
    // `services.timings` the pipe wait, check period, close delay and silence.
    GameStartFlow(LauncherView& view, GameStartPort& port, const LauncherServices& services,
                  Clock clock = SystemClock);
    // Ends an open conversation and unregisters the service, then cancels and
    // joins a hand-shake that still runs.
    ~GameStartFlow() override;
    GameStartFlow(const GameStartFlow&) = delete;
    GameStartFlow& operator=(const GameStartFlow&) = delete;

    // Takes the flow off the service as its result sink, ends an open
    // conversation (the disconnect handler runs once more) and unregisters
    // the service; the destructor does the same. Safe to repeat.
    void EndService();

    void OnGameStartButton();
    // Makes the service name and starts the hand-shake job; false when it
    // could not be started (0x55 recorded, "Can't create thread!" logged).
    bool StartNoticeServiceName();
    // The hand-shake's notice, as the flow's job owner receives it: a failure
    // closes the launcher (not forced); success registers the service, starts
    // the check timer and gives the job the go-ahead.
    void OnServiceNameEvent(const HandshakeNotice& notice);
    void OnIPCConnection();
    void OnIPCDisconnection();
    void OnCheckIPCConnection();
    void OnCloseTimer();
    // The game process ended. A game that fails (an exit status other than 0,
    // or a signal) before its hand-shake completed gets a message naming how
    // it ended and where the log is, so the player doesn't see the launcher
    // just vanish; otherwise how it ended doesn't matter.
    void OnProcessTerminated(const platform::ChildExit& exit = {});

    State CurrentState() const { return m_state; }
    // What the flow shares with the hand-shake job of this start (null before
    // the button).
    const std::shared_ptr<HandshakeControl>& Control() const { return m_control; }
    // Whether a hand-shake job was started and not yet joined.
    bool HandshakeRunning() const { return m_handshake.Running(); }

    static std::int64_t SystemClock();

private:
    void CloseLauncher(bool force);
    // Joins a hand-shake whose thread has ended (after "StartService", or a
    // failure), without waiting for one that hasn't.
    void ReleaseEndedHandshake();

    LauncherView& m_view;
    GameStartPort& m_port;
    const LauncherServices& m_services;
    Clock m_clock;

    State m_state = State::kReady;
    std::shared_ptr<HandshakeControl> m_control;
    std::int64_t m_lastContact = 0;         // seconds since 1970 of the game's last sign
    sr::JobOwner<HandshakeJob> m_handshake; // last: cancelled and joined before the rest goes
};
