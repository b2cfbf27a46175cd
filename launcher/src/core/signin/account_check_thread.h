// The sign-in: a job that sends the account name, the password and the
// computer's name to the web service over HTTPS and hands the reply's return
// code, session key and user name to its owner. It stores nothing, never logs
// the password and keeps it only until the request is made; whether the
// sign-in was accepted is the owner's decision, from the return code.
#pragma once

#include "common/endpoints/service_calls.h"
#include "common/http/failure_cause.h"
#include "common/worker/event_ids.h"
#include "common/worker/job.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <wx/string.h>

// Where a sign-in stands, as its owner sees it: Started, then Failed; or
// Started, ReplyRead, Result (100 ms after ReplyRead).
enum class SignInState : int {
    kNotStarted = 0,
    kStarted = 1,
    // The request failed or the reply was unusable: the result carries 87, 88
    // or 89; for 87 also the transport's failure.
    kFailed = 2,
    // The reply was read: the user name of the reply.
    kReplyRead = 3,
    // The reply's return_code, also when it is a refusal (3 or 4, no such user
    // or a wrong password), and the session key of the reply, whatever it held.
    kResult = 4,
    // The owner's own: the user stopped waiting.
    kCancelled = 5,
};

struct SignInJob {
    using State = SignInState;
    static constexpr State kSent[] = {State::kStarted, State::kFailed, State::kReplyRead,
                                      State::kResult};
    static constexpr State kEnds[] = {State::kFailed, State::kResult};
    static constexpr int EventId(State) { return sr::events::kSignIn; }

    struct Result {
        wxString userName;                 // kReplyRead and kResult: the user name of the reply
        long returnCode = 0;               // kResult: the reply's return_code
        wxString sessionKey;               // kResult: the session key of the reply
        int appError = 0;                  // kFailed: the failure's code
        sr::http::NetFailure networkCause; // kFailed: the transport's failure, if any
    };
};

using SignInNotice = sr::JobNotice<SignInJob>;

class AccountCheckThread : public sr::Job<SignInJob> {
public:
    // Performs the sign-in exchange and fills the reply; its result carries
    // the code of a failure; gives up when `cancel` is set. The default is the
    // service call; tests put a fake in its place.
    using SignInCall = std::function<sr::endpoints::CallResult(
        const wxString& caBundlePath, const wxString& accountName, const wxString& password,
        const wxString& machineName, sr::endpoints::SignInReply& reply,
        const sr::CancelFlag& cancel)>;

    // Started by a JobOwner<SignInJob>, which gets every notice through
    // `owner`. `machineName` is empty when the computer's name is unknown;
    // `caBundlePath` names the CA bundle that the service's certificate must
    // chain to; `minimumMs` defaults to the settings' workerMinimumMs as it is
    // now.
    AccountCheckThread(std::shared_ptr<sr::OwnerLink> owner, const wxString& accountName,
                       const wxString& password, const wxString& machineName,
                       const wxString& caBundlePath, SignInCall signIn = sr::endpoints::SignIn,
                       int minimumMs = -1);

protected:
    ExitCode Entry() override;

private:
    // The request; fills the return code, the session key and the user name.
    // True only when the request succeeded and the reply held all three keys;
    // otherwise `appError` is the failure's code.
    bool StartAccountCheckHttps(int& appError, sr::http::NetFailure& failure);

    std::int32_t m_returnCode = -1;
    wxString m_sessionKey;
    wxString m_caBundlePath;
    wxString m_accountName;
    wxString m_password;
    wxString m_machineName;
    wxString m_userName;
    SignInCall m_signIn;
};
