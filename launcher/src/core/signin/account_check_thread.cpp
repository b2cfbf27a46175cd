#include "launcher/src/core/signin/account_check_thread.h"

#include <chrono>
#include <utility>
#include <wx/log.h>

using sr::endpoints::CallResult;

namespace {

// Between the user name and the result, so that the owner has taken the one
// before the other arrives.
constexpr std::chrono::milliseconds kResultDelay(100);

} // namespace

AccountCheckThread::AccountCheckThread(std::shared_ptr<sr::OwnerLink> owner,
                                       const wxString& accountName, const wxString& password,
                                       const wxString& machineName, const wxString& caBundlePath,
                                       SignInCall signIn, int minimumMs)
    : Job(std::move(owner), minimumMs), m_caBundlePath(caBundlePath.Clone()),
      m_accountName(accountName.Clone()), m_password(password.Clone()),
      m_machineName(machineName.Clone()), m_signIn(std::move(signIn)) {}

wxThread::ExitCode AccountCheckThread::Entry() {
    Send<SignInState::kStarted>();
    wxLogStatus("StartAccountCheckHttps");
    int appError = 0;
    sr::http::NetFailure failure;
    const bool success = StartAccountCheckHttps(appError, failure);
    WaitOutMinimum();
    if (success) {
        SignInJob::Result result;
        result.userName = m_userName;
        Send<SignInState::kReplyRead>(result);
        Cancellation().SleepFor(kResultDelay);
        result.returnCode = m_returnCode;
        result.sessionKey = m_sessionKey;
        Send<SignInState::kResult>(result);
    } else {
        SignInJob::Result failed;
        failed.appError = appError;
        failed.networkCause = failure;
        Send<SignInState::kFailed>(failed);
    }
    return 0;
}

bool AccountCheckThread::StartAccountCheckHttps(int& appError, sr::http::NetFailure& failure) {
    sr::endpoints::SignInReply reply;
    reply.returnCode = m_returnCode;
    reply.sessionKey = m_sessionKey;
    reply.userName = m_userName;
    const CallResult result =
        m_signIn(m_caBundlePath, m_accountName, m_password, m_machineName, reply, Cancellation());
    // The request was the password's only use; the rest of the worker's life
    // (the minimum duration, the notifications) doesn't need it. Overwritten
    // in place before it is emptied, so the text doesn't linger in freed
    // memory either.
    m_password.assign(m_password.length(), wxUniChar('\0'));
    m_password.clear();
    appError = result.appError;
    failure = result.failure;
    m_returnCode = reply.returnCode;
    m_sessionKey = reply.sessionKey;
    m_userName = reply.userName;
    return result == CallResult::kDone;
}
