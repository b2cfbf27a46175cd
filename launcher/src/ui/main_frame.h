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

#include <wx/string.h>

class MainFrame : public frameLauncherH {
public:
    // Checks the installation while it is built; when something is missing it
    // shows the reinstall message and closes itself (forced), so the caller
    // finds it scheduled for destruction.
    MainFrame(wxWindow* parent, const wxString& ownPath, bool skipUpdate);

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

private:
    // Runs the installation check and fills the members above; 0 or the
    // application error code of the first missing piece.
    int CheckInstallationAndTitle();
    // The address under which the web view reports the local notice page.
    wxString LocalNoticeAddress() const;
};
