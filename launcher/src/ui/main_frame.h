// The launcher's only top-level window and the owner of its whole run. It
// derives from the layout frameLauncherH and overrides the handlers it needs.
//
// One file per concern: main_frame.cpp holds the construction with the
// installation check, the notice page, the logo, the exit button and the
// close. Other concerns of the same window (start-up sequence, sign-in, game
// start and watch, ...) go into main_frame_<concern>.cpp files, each adding
// its own section of handlers and members below.
#pragma once

#include "launcher/src/ui/frame_launcher_h.h"

#include <wx/event.h>
#include <wx/string.h>

class MainFrame : public frameLauncherH {
public:
    // Checks the installation while it is built; when something is missing it
    // shows the reinstall message and closes itself (forced), so the caller
    // finds it scheduled for destruction.
    MainFrame(wxWindow* parent, const wxString& ownPath, bool skipUpdate);
    // Saves the game results pool (see SaveResultsPool).
    ~MainFrame() override;

    // False when the installation check failed and the window is closing.
    bool InstallationOk() const { return m_installationOk; }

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

    wxString m_docFolder;      // start folder + "/doc"
    wxString m_caBundlePath;   // full path of the CA bundle, for the sign-in worker
    wxString m_ownPath;        // our path as the command line gave it, for the updater
    wxString m_gamePath;       // where "game.exe" was found
    wxString m_updaterPath;    // start folder + "/updater.exe"
    wxString m_noticeAddress;  // what the web view is meant to show
    wxString m_startFolder;    // working directory when the window was built
    wxString m_baseTitle;      // title with the installed version
    bool m_skipUpdate = false; // skip the version check on this start
    // The window closes itself when false; idle work must not start then (the
    // reinstall message runs a modal loop that still sends idle events).
    bool m_installationOk = false;

    // --- Start-up sequence and update hand-over (main_frame_startup.cpp) ---
    // The first idle event runs the start-up sequence: version check, then the
    // automatic sign-in or the offline state. Every idle event keeps the busy
    // cursor in step with the web view.
    void OnIdle(wxIdleEvent& event) override;
    // Thread event 6000 of the version check worker.
    void OnVersionCheckEvent(wxThreadEvent& event);
    // Runs the version check behind a wait dialog and tells the user its
    // outcome. True when the launcher may go on (also offline), false when it
    // must close: files missing or damaged, or handed over to the updater.
    bool StartCheckVersion();
    // Goes back to the start folder and starts the updater with our own path
    // as its only argument. The result isn't checked: we close either way.
    void StartUpdater();
    // Adds the current user's saved results to the pool.
    void LoadResultsPool();
    // Writes the pool to the current user's results file. A file that this run
    // hasn't loaded is loaded first, so its results are kept, not replaced.
    void SaveResultsPool();

    bool m_started = false;      // set by the first idle event, never cleared
    int m_versionCheckState = 0; // integer of the last notification 6000
    long m_versionCheckCode = 0; // extra long of the last notification 6000
    bool m_busyCursorShown = false;
    // The user whose results file the pool has taken in; empty before a load.
    wxString m_poolLoadedFor;

    // --- Sign-in (main_frame_signin.cpp) ---
    // The sign-in loop: automatically with the remembered credentials
    // (automatic and both remembered), otherwise through the sign-in dialog
    // until a sign-in succeeds or the user goes offline. Ends in the signed-in
    // or the offline state; true when signed in.
    bool SignIn(bool automatic);
    // Runs one sign-in attempt behind a wait dialog; true when signed in. Tells
    // the user about a connection failure or a refused password.
    bool StartAccountCheck(const wxString& email, const wxString& password);
    // Thread event 6001 of the sign-in worker.
    void OnAccountCheckEvent(wxThreadEvent& event);
    // Remembers the credentials (password encrypted) or forgets all three.
    void StoreSignInInfo(bool remember, const wxString& email, const wxString& password,
                         const wxString& userName);
    // Title, sign-in button, notice page and the buttons that need a user.
    void UpdateSignInState(bool signedIn, const wxString& userName);
    // Offers to attach the save data of no user ("Anonymous") to the signed-in
    // user when that user has no data folder yet.
    void CheckAnonymousSaveData();
    void OnSignInButton(wxCommandEvent& event) override;

    int m_signInState = 0;       // 1 started, 2 failed, 3 reply read, 4 result, 5 cancelled
    long m_signInResultCode = 0; // the service's return code, from notification 4
    wxString m_sessionKey;       // empty before a successful sign-in of this run
    wxString m_userName;         // the user name of the last reply of this run

private:
    // Runs the installation check and fills the members above; 0 or the
    // application error code of the first missing piece.
    int CheckInstallationAndTitle();
    // The address under which the web view reports the local notice page.
    wxString LocalNoticeAddress() const;
};
