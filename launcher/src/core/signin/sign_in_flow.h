// The sign-in flow of the launcher: the sign-in loop with its dialog, the wait
// for the sign-in worker, what is stored afterwards, the signed-in or offline
// presentation and the two checks that follow a sign-in (letter case of the
// user name, save data of no user). It runs on the GUI thread; the window
// shows what it asks through LauncherView.
//
// The flow is the one owner of its sign-in job (a JobOwner member): each
// attempt runs behind the view's wait, which dispatches only that job's
// notices, and ends with the job joined. An attempt whose wait the player
// stopped is cancelled and joined before the flow goes on, so nothing it
// reports afterwards reaches the flow: the attempt stays cancelled. The
// failure's code arrives in the final notice; the flow records it (the
// process-wide error state) on the GUI thread, where it tells the player.
#pragma once

#include "common/http/failure_cause.h"
#include "common/worker/job_owner.h"
#include "launcher/src/core/launcher_services.h"
#include "launcher/src/core/launcher_view.h"
#include "launcher/src/core/signin/account_check_thread.h"

#include <ctime>
#include <wx/string.h>

class SignInFlow {
public:
    // `caBundlePath`: the CA bundle the service's certificate must chain to;
    // `baseTitle`: the window title with the installed version. An attempt
    // still under way when the flow goes is cancelled and joined.
    SignInFlow(LauncherView& view, const LauncherServices& services, const wxString& caBundlePath,
               const wxString& baseTitle);
    SignInFlow(const SignInFlow&) = delete;
    SignInFlow& operator=(const SignInFlow&) = delete;

    // The sign-in loop: automatically with the remembered credentials
    // (automatic and both remembered), otherwise through the sign-in dialog
    // until a sign-in succeeds or the player goes offline. Ends in the
    // signed-in or the offline state; true when signed in. When the view went
    // away during a wait, it ends there: false, nothing more shown.
    bool SignIn(bool automatic);
    // One sign-in attempt behind a wait; true when signed in. Tells the player
    // about a connection failure (recording its code) or a refused password.
    // A thread that can't be started (0x55, logged by the job's owner) counts
    // as a failed attempt.
    bool StartAccountCheck(const wxString& email, const wxString& password);
    // Remembers the credentials (password encrypted) or forgets all three, in
    // one write of the store.
    void StoreSignInInfo(bool remember, const wxString& email, const wxString& password,
                         const wxString& userName);
    // Everything a successful sign-in stores, for one write of the store (a
    // kill in between must never leave one user's e-mail beside another's
    // name or password): "LastSignIn" (`signedInAt`), "LastSignInUser" and
    // the values of StoreSignInInfo.
    static RegValueList SignedInValues(bool remember, const wxString& email,
                                       const wxString& password, const wxString& userName,
                                       std::time_t signedInAt);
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
    // Whether a wait ended because the view went away.
    bool ViewGone() const { return m_viewGone; }

private:
    // The store's values of StoreSignInInfo: Email, UserName and Password,
    // empty (removed) when the player asked not to be remembered.
    static RegValueList SignInInfoValues(bool remember, const wxString& email,
                                         const wxString& password, const wxString& userName);
    // The notices before the result, as the wait dispatches them.
    void OnAccountCheckEvent(const SignInNotice& notice);
    // How the attempt's wait ended decides its state: its own result only
    // when it ended by itself.
    void TakeOutcome(sr::WaitEnd end);
    // The failure or refusal message of the attempt just ended.
    void TellOutcome();
    // The two letter-case warnings after a sign-in as another form of the
    // previous user's name.
    void WarnAboutLetterCase(const wxString& previousUser, const wxString& currentUser);

    LauncherView& m_view;
    const LauncherServices& m_services;
    wxString m_caBundlePath;
    wxString m_baseTitle;

    SignInState m_state = SignInState::kNotStarted;
    long m_resultCode = 0;
    int m_appError = 0;             // of the failure that the attempt's final notice reported
    sr::http::NetFailure m_failure; // why its request failed, when it did
    wxString m_sessionKey;
    wxString m_userName;
    bool m_viewGone = false;
    sr::JobOwner<SignInJob> m_attempt; // last: cancelled and joined before the rest goes
};
