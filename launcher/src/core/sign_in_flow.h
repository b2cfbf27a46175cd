// The sign-in flow of the launcher: the sign-in loop with its dialog, the wait
// for the sign-in worker, what is stored afterwards, the signed-in or offline
// presentation and the two checks that follow a sign-in (letter case of the
// user name, save data of no user). It runs on the GUI thread; the window
// shows what it asks through LauncherView.
//
// The flow is the owner of its sign-in workers: their notifications are
// queued to it and dispatched while the wait runs. Each attempt has a link of
// its own, cut (and its request cancelled) as soon as the wait ends, so a
// worker whose wait the player aborted can't answer into a later attempt.
#pragma once

#include "launcher/src/core/account_check_thread.h"
#include "launcher/src/core/launcher_services.h"
#include "launcher/src/core/launcher_view.h"

#include <memory>
#include <wx/event.h>
#include <wx/string.h>

class SignInFlow : public wxEvtHandler {
public:
    // `caBundlePath`: the CA bundle the service's certificate must chain to;
    // `baseTitle`: the window title with the installed version.
    SignInFlow(LauncherView& view, const LauncherServices& services, const wxString& caBundlePath,
               const wxString& baseTitle);
    // Cuts the link of an attempt still under way.
    ~SignInFlow() override;
    SignInFlow(const SignInFlow&) = delete;
    SignInFlow& operator=(const SignInFlow&) = delete;

    // The sign-in loop: automatically with the remembered credentials
    // (automatic and both remembered), otherwise through the sign-in dialog
    // until a sign-in succeeds or the player goes offline. Ends in the
    // signed-in or the offline state; true when signed in.
    bool SignIn(bool automatic);
    // One sign-in attempt behind a wait; true when signed in. Tells the player
    // about a connection failure or a refused password.
    bool StartAccountCheck(const wxString& email, const wxString& password);
    // Remembers the credentials (password encrypted) or forgets all three.
    void StoreSignInInfo(bool remember, const wxString& email, const wxString& password,
                         const wxString& userName);
    // Title, sign-in button, notice page and the buttons that need a user.
    void UpdateSignInState(bool signedIn, const wxString& userName);
    // Offers to attach the save data of no user ("Anonymous") to the signed-in
    // user when that user has no data folder yet.
    void CheckAnonymousSaveData();

    SignInState State() const { return m_state; }
    long ResultCode() const { return m_resultCode; }
    // Empty before a successful sign-in of this run.
    const wxString& SessionKey() const { return m_sessionKey; }
    // The user name of the last reply of this run.
    const wxString& UserName() const { return m_userName; }

private:
    void OnAccountCheckEvent(wxThreadEvent& event);
    // The two letter-case warnings after a sign-in as another form of the
    // previous user's name.
    void WarnAboutLetterCase(const wxString& previousUser, const wxString& currentUser);

    LauncherView& m_view;
    const LauncherServices& m_services;
    wxString m_caBundlePath;
    wxString m_baseTitle;

    SignInState m_state = SignInState::kNotStarted;
    long m_resultCode = 0;
    int m_appError = 0; // of the failure that the attempt's final notice reported
    wxString m_sessionKey;
    wxString m_userName;
    std::shared_ptr<sr::OwnerLink> m_link; // of the attempt under way
};
