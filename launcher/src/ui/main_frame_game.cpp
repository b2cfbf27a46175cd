// The main window's side of the game start and watch: the button, the timers'
// and the game process's events, each handed to GameStartFlow, and the
// window's part of GameStartPort (the game process, hiding, closing, the two
// timers). The hand-shake job, the game's conversation and its results are
// the flow's.
#include "launcher/src/ui/main_frame.h"

#include "common/worker/event_ids.h"
#include "launcher/src/ui/my_process.h"

#include <cstring>
#include <wx/app.h>
#include <wx/utils.h>

void MainFrame::SetUpGameStart() {
    Bind(wxEVT_TIMER, &MainFrame::OnCheckIPCConnection, this, sr::events::kIpcCheckTimer);
    Bind(wxEVT_TIMER, &MainFrame::OnCloseTimer, this, sr::events::kCloseTimer);
}

void MainFrame::TearDownGameStart() {
    m_checkTimer.Stop();
    m_closeTimer.Stop();
    DetachGameWatcher();
    // Ends the conversation; a hand-shake still waiting (for the game, or for
    // the go-ahead) is cancelled and joined here; nothing of it arrives
    // afterwards.
    m_controller->EndGameStart();
}

void MainFrame::DetachGameWatcher() {
    // The game runs on; nobody watches it any more.
    delete m_process;
    m_process = nullptr;
}

void MainFrame::OnGameStartButton(wxCommandEvent& event) {
    if (!m_process) {
        if (GameStartFlow* game = m_controller->Game()) {
            game->OnGameStartButton();
        }
    }
    event.Skip();
}

void MainFrame::OnCheckIPCConnection(wxTimerEvent&) {
    if (GameStartFlow* game = m_controller->Game()) {
        game->OnCheckIPCConnection();
    }
}

void MainFrame::OnCloseTimer(wxTimerEvent&) {
    if (GameStartFlow* game = m_controller->Game()) {
        game->OnCloseTimer();
    }
}

void MainFrame::OnProcessTerminated(const platform::ChildExit& exit) {
    delete m_process;
    m_process = nullptr;
    if (GameStartFlow* game = m_controller->Game()) {
        game->OnProcessTerminated(exit);
    }
}

// --- GameStartPort ---

long MainFrame::LaunchGame(const wxString& gamePath, wxString& failure) {
    // An argument vector, never a shell line: the path may hold anything. The
    // exec's own failure comes back here, not only to a forked child.
    int error = 0;
    const long pid = platform::SpawnProgram(platform::PathFromWx(gamePath), {"/startgame"}, error);
    if (pid <= 0) {
        failure = wxString::FromUTF8(std::strerror(error));
        return 0;
    }
    m_process = new MyProcess(this, pid, gamePath + " /startgame");
    return pid;
}

void MainFrame::HideWindow() {
    Hide();
}

void MainFrame::CloseWindow(bool force) {
    Close(force);
    // The window is destroyed in idle time. A close that comes from the
    // game's end (a signal the toolkit handles outside its event dispatch)
    // is followed by no event at all while the window is hidden, so idle
    // time would never come: ask for it.
    wxWakeUpIdle();
}

void MainFrame::StartCheckTimer(int periodMs) {
    m_checkTimer.Start(periodMs, wxTIMER_CONTINUOUS);
}

void MainFrame::StopCheckTimer() {
    m_checkTimer.Stop();
}

void MainFrame::StartCloseTimer(int periodMs) {
    m_closeTimer.Start(periodMs, wxTIMER_CONTINUOUS);
}

void MainFrame::StopCloseTimer() {
    m_closeTimer.Stop();
}
