#include "launcher/src/core/account_check_thread.h"

#include "common/app_error.h"

#include <chrono>
#include <utility>
#include <wx/log.h>

using sr::endpoints::CallResult;

namespace {

// Between the user name and the result, so that the owner has taken the one
// before the other arrives.
constexpr std::chrono::milliseconds kResultDelay(100);

} // namespace

SignInNotice DecodeSignInNotice(const wxThreadEvent& event) {
    return sr::DecodeNotice(event,
                            {SignInState::kStarted, SignInState::kReplyRead, SignInState::kResult},
                            SignInState::kFailed);
}

AccountCheckThread::AccountCheckThread(std::shared_ptr<sr::OwnerLink> owner,
                                       const wxString& accountName, const wxString& password,
                                       const wxString& machineName, const wxString& caBundlePath,
                                       SignInCall signIn, int minimumMs)
    : Worker(std::move(owner), minimumMs), m_caBundlePath(caBundlePath), m_accountName(accountName),
      m_password(password), m_machineName(machineName), m_signIn(std::move(signIn)) {}

wxThread::ExitCode AccountCheckThread::Entry() {
    NotifyStarted();
    wxLogStatus("StartAccountCheckHttps");
    const bool success = StartAccountCheckHttps();
    WaitOutMinimum();
    if (success) {
        NotifyReplyRead(m_userName);
        Cancellation().SleepFor(kResultDelay);
        NotifyResult(m_returnCode, m_sessionKey);
    } else {
        NotifyFailed(sr::GetAppErrorCode());
    }
    return 0;
}

bool AccountCheckThread::StartAccountCheckHttps() {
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
    m_returnCode = reply.returnCode;
    m_sessionKey = reply.sessionKey;
    m_userName = reply.userName;
    return result == CallResult::kDone;
}

void AccountCheckThread::NotifyStarted() const {
    Notify(sr::events::kSignIn, {1, 0, wxString(), 0});
}

void AccountCheckThread::NotifyFailed(int appError) const {
    Notify(sr::events::kSignIn, {2, 0, wxString(), appError});
}

void AccountCheckThread::NotifyReplyRead(const wxString& userName) const {
    Notify(sr::events::kSignIn, {3, 0, userName, 0});
}

void AccountCheckThread::NotifyResult(long returnCode, const wxString& sessionKey) const {
    Notify(sr::events::kSignIn, {4, returnCode, sessionKey, 0});
}
