// The sign-in: a detached worker that sends the account name, the password and
// the computer's name to the web service over HTTPS and hands the reply's
// return code, session key and user name to its owner. It stores nothing,
// never logs the password and keeps it only until the request is made; whether
// the sign-in was accepted is the owner's decision, from the return code.
#pragma once

#include "common/endpoints/service_calls.h"
#include "common/worker/owner_link.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <wx/string.h>
#include <wx/thread.h>

// Identifier of the sign-in worker's wxEVT_THREAD notifications.
constexpr int kAccountCheckEventId = 6001;

// What a notification's GetInt() says. The notifications of one sign-in are
// Started, Failed; or Started, ReplyRead, Result (100 ms after ReplyRead).
enum AccountCheckNotice : int {
    kAccountCheckStarted = 1,
    // The request failed or the reply was unusable: the application error
    // state holds 87, 88 or 89.
    kAccountCheckFailed = 2,
    // GetString(): the user name of the reply.
    kAccountCheckReplyRead = 3,
    // GetExtraLong(): the reply's return_code, also when it is a refusal (3 or
    // 4, no such user or a wrong password). GetString(): the session key of the
    // reply, whatever it held.
    kAccountCheckResult = 4,
};

class AccountCheckThread : public wxThread {
public:
    // Performs the sign-in exchange and fills the reply; records a failure in
    // the application error state. The default is the service call; tests put
    // a fake in its place.
    using SignInCall = std::function<sr::endpoints::CallResult(
        const wxString& caBundlePath, const wxString& accountName, const wxString& password,
        const wxString& machineName, sr::endpoints::SignInReply& reply)>;

    // Create with new and start with Run(); the object deletes itself when the
    // sign-in ends. If Run() fails the thread never started and the caller
    // deletes the object. `machineName` is empty when the computer's name is
    // unknown; `caBundlePath` names the CA bundle that the service's
    // certificate must chain to.
    AccountCheckThread(
        std::shared_ptr<sr::OwnerLink> owner, const wxString& accountName, const wxString& password,
        const wxString& machineName, const wxString& caBundlePath,
        SignInCall signIn = [](auto&... a) { return sr::endpoints::SignIn(a...); });

protected:
    ExitCode Entry() override;
    // Runs on the worker's thread as it ends.
    void OnExit() override;

private:
    // The request; fills the return code, the session key and the user name.
    // True only when the request succeeded and the reply held all three keys.
    bool StartAccountCheckHttps();

    void Notify(AccountCheckNotice what, long extra = 0, const wxString& text = wxString());

    std::shared_ptr<sr::OwnerLink> m_owner;
    std::int32_t m_returnCode = -1;
    wxString m_sessionKey;
    wxString m_caBundlePath;
    wxString m_accountName;
    wxString m_password;
    wxString m_machineName;
    wxString m_userName;
    SignInCall m_signIn;
};
