// The launcher's only top-level window and the owner of its whole run. It
// derives from the layout frameLauncherH and overrides the handlers it needs.
//
// The window shows and asks; the rules of its flows (start-up sequence and
// hand-over, sign-in, the game start) live in the flow classes of
// launcher/src/core, owned by one LauncherController, and talk to the window
// through LauncherView and GameStartPort. The window hands its own events
// (idle, buttons, timers, the game process's end) to the flows; the game's
// conversation and its results go to the game start flow without it.
//
// main_frame.cpp holds the construction with the installation check, the
// notice page, the logo, the exit button, the close and the view; the idle
// handler and the sign-in button are in main_frame_flows.cpp, the game start
// and watch in main_frame_game.cpp.
//
// The window owns no worker: each job belongs to the flow that runs it, and
// the controller is a member, so the window's destruction cancels and joins
// every job that still runs and saves the results pool.
#pragma once

#include "common/worker/event_ids.h"
#include "launcher/src/core/game/game_start_port.h"
#include "launcher/src/core/launcher_controller.h"
#include "launcher/src/core/launcher_services.h"
#include "launcher/src/core/launcher_view.h"
#include "launcher/src/core/notice_link_policy.h"
#include "launcher/src/core/startup/install_check.h"
#include "launcher/src/ui/frame_launcher_h.h"
#include "launcher/src/ui/web_view_clicks.h"

#include <memory>
#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

class MyProcess;

class MainFrame : public frameLauncherH, public LauncherView, public GameStartPort {
public:
    // Checks the installation while it is built; when something is missing it
    // shows the reinstall message and closes itself (forced), so the caller
    // finds it scheduled for destruction.
    MainFrame(wxWindow* parent, const wxString& ownPath, const LauncherServices& services);
    // Ends the game start (see TearDownGameStart); the controller's end then
    // saves the results pool.
    ~MainFrame() override;

    // False when the installation check failed and the window is closing.
    bool InstallationOk() const { return m_installationOk; }

    // --- LauncherView ---
    void ShowMessage(const wxString& caption, const wxString& message, Icon icon) override;
    void ShowMessageWithCause(const wxString& caption, const wxString& message, Icon icon,
                              const wxString& cause) override;
    bool AskYesNo(const wxString& caption, const wxString& message, Icon icon,
                  bool parented) override;
    SignInAnswer RunSignInDialog(const wxString& email, const wxString& password) override;
    sr::WaitEnd RunWait(const sr::WaitOptions& wait, const std::function<bool()>& done) override;
    void SetTitle(const wxString& title) override;
    void SetSignInCaption(const wxString& caption) override;
    void ShowOnlineNotice() override;
    void ShowLocalNotice() override;
    void EnableUserButtons(bool enable) override;

    // --- The game (main_frame_game.cpp) ---
    // The game watcher's call when the game process has ended: deletes the
    // watcher and closes the window.
    void OnProcessTerminated(const platform::ChildExit& exit);

    // --- GameStartPort ---
    long LaunchGame(const wxString& gamePath, wxString& failure) override;
    void HideWindow() override;
    void CloseWindow(bool force) override;
    void StartCheckTimer(int periodMs) override;
    void StopCheckTimer() override;
    void StartCloseTimer(int periodMs) override;
    void StopCloseTimer() override;

protected:
    // --- Window, notice page, logo, exit (main_frame.cpp) ---
    void OnClose(wxCloseEvent& event) override;
    void OnExitButton(wxCommandEvent& event) override;
    void OnLogoClick(wxMouseEvent& event) override;
    void OnWebViewNavigating(wxWebViewEvent& event);
    void OnWebViewError(wxWebViewEvent& event);

    // Makes the notice URL the notice address and loads it.
    void ShowNoticeUrl();
    // Makes the local notice page the notice address and loads it; false (and
    // nothing changes) when the page doesn't exist.
    bool ShowLocalNoticePage();
    // Shows the built-in offline page; the notice address stays as it is.
    void ShowOfflinePage();
    // Puts the fall-back page up for the notice page that failed to load (see
    // OnWebViewError); called from the idle handler.
    void ShowNoticeFallback();

    // --- Handed to the flows (main_frame_flows.cpp) ---
    // The first idle event runs the start-up sequence; every idle event puts
    // up a pending fall-back page and keeps the busy cursor in step with the
    // web view.
    void OnIdle(wxIdleEvent& event) override;
    void OnSignInButton(wxCommandEvent& event) override;
    // The data management dialog for the current user (main_frame_save_data.cpp).
    void OnDataButton(wxCommandEvent& event) override;

    // --- The game (main_frame_game.cpp) ---
    void OnGameStartButton(wxCommandEvent& event) override;
    void OnCheckIPCConnection(wxTimerEvent& event);
    void OnCloseTimer(wxTimerEvent& event);
    void SetUpGameStart();
    // Ends the service (its disconnect handler may still run, while the
    // timers and the flow exist), then stops the timers and the watch, and
    // lets the flow go (which cancels and joins its hand-shake).
    void TearDownGameStart();
    // Leaves the game running with nobody watching it.
    void DetachGameWatcher();

    // Accessible names of the controls without a text of their own, and the
    // keyboard's start on the default button.
    void SetUpKeyboardAndNames();
    // Gives the focus to "ゲーム開始" (to "サインイン" while that is
    // disabled); unless `always`, only when no enabled control of the window
    // has it.
    void FocusStartControl(bool always);

    // --- Game settings (main_frame_config.cpp) ---
    // Shows the settings dialog modally.
    void OnConfigButton(wxCommandEvent& event) override;

    LauncherServices m_services;
    InstallLayout m_layout;
    wxString m_ownPath;       // our path as the command line gave it, for the updater
    wxString m_noticeAddress; // what the web view is meant to show
    wxString m_baseTitle;     // title with the installed version
    // The window closes itself when false; idle work must not start then (the
    // reinstall message runs a modal loop that still sends idle events).
    bool m_installationOk = false;
    bool m_busyCursorShown = false;
    // The start-up sequence runs on the first idle event.
    bool m_startupPending = true;
    // The address whose load failed, until the idle handler has put the
    // fall-back page up; empty when none is pending.
    wxString m_failedNoticeAddress;
    // Which navigations of the notice page may reach the browser.
    NoticeLinkPolicy m_linkPolicy;
    std::unique_ptr<WebViewClickWatch> m_clicks; // null without a web view

    // The flows; made once the installation check has passed.
    std::unique_ptr<LauncherController> m_controller;

    // The game start: the watched game (owned; null when none) and the two
    // timers.
    MyProcess* m_process = nullptr;
    wxTimer m_checkTimer{this, sr::events::kIpcCheckTimer};
    wxTimer m_closeTimer{this, sr::events::kCloseTimer};

private:
    // The address under which the web view reports the local notice page.
    wxString LocalNoticeAddress() const;
};
