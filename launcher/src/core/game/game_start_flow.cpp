/*
 * Drives one game start, from the button to the launcher's close. The button launches the game and
 * starts the hand-shake job. The job's notice registers the conversation service and starts the
 * check timer, and the window then forwards its timer and process events here. m_state gates the
 * button, the notice and the check, so late or queued events do nothing there, and CloseLauncher
 * leaves the flow in kClosing, after which it does nothing. m_control carries the game's pid and
 * the go-ahead flag to the worker thread.
 */
#include "launcher/src/core/game/game_start_flow.h"

#include "common/app_error.h"
#include "common/status_log.h"
#include "launcher/src/core/game/placeholder_game_link_server.h"
#include "launcher/src/core/game/service_name.h"
#include "launcher/src/core/startup/install_check.h"

#include <ctime>
#include <utility>
#include <wx/log.h>

namespace {

const char kTopic[] = "IPC_CONNECTION";

// A services struct without a conversation service (tests of other flows)
// gets the one that registers nothing.
GameLinkServer& LinkOf(const LauncherServices& services) {
    // One placeholder for the whole process, shared by every flow whose services carry no
    // gameLink.
    static PlaceholderGameLinkServer none;
    return services.gameLink ? *services.gameLink : none;
}

} // namespace

// Whole seconds since 1970, from std::time.
std::int64_t GameStartFlow::SystemClock() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// services.pool is dereferenced for the base sink, so it must be set; services is kept by
// reference and must outlive the flow.
GameStartFlow::GameStartFlow(LauncherView& view, GameStartPort& port,
                             const LauncherServices& services, Clock clock)
    : PoolResultSink(*services.pool), m_view(view), m_port(port), m_services(services),
      m_clock(std::move(clock)) {
    m_handshake.OnNotice([this](const HandshakeNotice& notice) { OnServiceNameEvent(notice); });
    LinkOf(m_services).SetResultSink(this);
}

GameStartFlow::~GameStartFlow() {
    // The service is ended while every member is still alive, since its final disconnect handler
    // calls into this flow.
    EndService();
    m_handshake.Stop();
}

void GameStartFlow::EndService() {
    GameLinkServer& link = LinkOf(m_services);
    link.SetResultSink(nullptr);
    link.Destroy();
}

void GameStartFlow::OnGameStartButton() {
    // The window is hidden while a game runs, so a second press can only come
    // from a queued event; one launcher run serves one game.
    if (m_state != State::kReady) {
        return;
    }
    wxString gamePath;
    if (!FindGameExecutable(gamePath)) {
        // The window's construction found it; it has vanished since. The
        // player can reinstall and try again without restarting.
        sr::SetAppError(sr::kErrInstallFileMissing, wxString());
        m_view.ShowMessage(
            wxString::FromUTF8("正常にゲームがインストールされていません"),
            wxString::Format(wxString::FromUTF8("申し訳ありませんが再インストールしてください。\n"
                                                "ERROR : 0x%x"),
                             sr::kErrInstallFileMissing),
            LauncherView::Icon::kError);
        return;
    }
    // Set before the hand-shake starts so that its notice finds kStarting. If the start fails, the
    // flow moves to kClosing, yet the game is still launched below.
    m_state = State::kStarting;
    if (!StartNoticeServiceName()) {
        // The game is started all the same and runs without the launcher.
        CloseLauncher(true);
    }

    const wxString commandLine = gamePath + " /startgame";
    wxString failure;
    const long pid = m_port.LaunchGame(gamePath, failure);
    if (pid > 0) {
        wxLogStatus("Process %ld (%s) launched.", pid, commandLine);
    } else {
        wxLogStatus("The game could not be executed: %s", failure);
        wxLogError("Execution of '%s' failed.", commandLine);
    }
    // Lets the worker accept the game's connection, or refuse any after a
    // failed start (it then reports its time-out and the launcher closes).
    m_control->gamePid.store(pid > 0 ? pid : HandshakeControl::kNoGame, std::memory_order_release);
    m_port.HideWindow();
}

bool GameStartFlow::StartNoticeServiceName() {
    // A new control for each start, made before the name check, so a failed start still leaves one
    // for OnGameStartButton to store the pid in.
    m_control = std::make_shared<HandshakeControl>();
    const wxString name = MakeServiceName();
    if (name.empty()) {
        sr::SetAppError(sr::kErrThreadNotCreated, wxString());
        wxLogError("Can't create thread!");
        return false;
    }
    const int pipeWaitMs = m_services.timings.pipeWaitMs;
    return m_handshake.Start([&](std::shared_ptr<sr::OwnerLink> link) {
        return m_services.handshake(std::move(link), name, m_control, pipeWaitMs);
    });
}

void GameStartFlow::OnServiceNameEvent(const HandshakeNotice& notice) {
    // Once the flow is closing, or already serving, a notice changes nothing.
    if (m_state != State::kStarting) {
        return;
    }
    switch (notice.state) {
    case HandshakeStatus::kPipeNotCreated:
    case HandshakeStatus::kNoClient:
    case HandshakeStatus::kBadReply:
        CloseLauncher(false);
        return;
    case HandshakeStatus::kDone:
        break;
    case HandshakeStatus::kNotStarted:
    case HandshakeStatus::kCancelled:
        return; // the owner's own states: never a notice
    }
    GameLinkServer& link = LinkOf(m_services);
    // Nothing stops on a failed Create. With no connection, the first check subtracts
    // m_lastContact, still 0, from the clock's seconds since 1970, which exceeds the silence, so
    // it closes at once.
    link.Create(notice.result.serviceName, kTopic); // a failure shows at the first check
    link.AddConnectHandler([this] { OnIPCConnection(); });
    link.AddDisconnectHandler([this] { OnIPCDisconnection(); });
    m_port.StartCheckTimer(m_services.timings.checkPeriodMs);
    m_state = State::kServing;
    // Set last, after the service and its handlers exist, because the worker sends "StartService"
    // as soon as it sees the flag.
    m_control->startFlag.store(true, std::memory_order_release);
}

void GameStartFlow::OnIPCConnection() {
    wxLogStatus("MainFrame::OnIPCConnection()");
    m_lastContact = m_clock();
    ReleaseEndedHandshake();
}

void GameStartFlow::OnIPCDisconnection() {
    wxLogStatus("MainFrame::OnIPCDisonnection()");
    m_port.StopCheckTimer();
    // Checks stop, and OnCloseTimer then forces the close after closeDelayMs.
    m_port.StartCloseTimer(m_services.timings.closeDelayMs);
}

void GameStartFlow::OnCloseTimer() {
    m_port.StopCloseTimer();
    CloseLauncher(true);
}

void GameStartFlow::OnCheckIPCConnection() {
    if (m_state != State::kServing) {
        return;
    }
    ReleaseEndedHandshake();
    GameLinkServer& link = LinkOf(m_services);
    if (link.HasConnection()) {
        wxLogStatus("%s", wxString::FromUTF8("■ランチャー側からのレスポンスチェック処理"));
        if (!link.SendRandomTestWord()) {
            // The word sent at the previous check is still unanswered.
            CloseLauncher(true);
        }
        m_lastContact = m_clock();
        return;
    }
    // With silenceSeconds 30 and the last contact at 1000, a check at 1030 keeps waiting and one
    // at 1031 closes, because the test is strictly greater.
    if (m_clock() - m_lastContact > m_services.timings.silenceSeconds) {
        wxLogStatus("%s", wxString::FromUTF8(" レスポンスタイムアウト"));
        CloseLauncher(true);
    }
}

void GameStartFlow::OnProcessTerminated(const platform::ChildExit& exit) {
    const wxString how = wxString::FromUTF8(platform::DescribeChildExit(exit));
    wxLogStatus("The game ended (%s).", how);
    // Only a failure before the service was registered gets a message; in kServing or kClosing the
    // close is silent.
    if (m_state == State::kStarting && exit.Failed()) {
        const wxString log = sr::StatusLogPath();
        m_view.ShowMessage(
            wxString::FromUTF8("ゲームが終了しました"),
            wxString::Format(wxString::FromUTF8("ゲームが起動の途中で終了しました。(%s)\n"
                                                "ログファイル: %s"),
                             exit.signalled
                                 ? wxString::Format(wxString::FromUTF8("シグナル %d"), exit.code)
                                 : wxString::Format(wxString::FromUTF8("終了コード %d"), exit.code),
                             log.empty() ? wxString::FromUTF8("なし") : log),
            LauncherView::Icon::kError);
    }
    // Every ending closes, forced; CloseLauncher drops a second close request.
    CloseLauncher(true);
}

void GameStartFlow::ReleaseEndedHandshake() {
    if (m_handshake.ThreadEnded()) {
        m_handshake.Join();
    }
}

void GameStartFlow::CloseLauncher(bool force) {
    // The window is asked to close at most once per flow, whatever mix of timers, notices and
    // process end leads here.
    if (m_state == State::kClosing) {
        return;
    }
    m_state = State::kClosing;
    // Only the check timer is stopped here; OnCloseTimer stops its own timer.
    m_port.StopCheckTimer();
    m_port.CloseWindow(force);
}
