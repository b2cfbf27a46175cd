#include "launcher/src/core/account_check_thread.h"

#include "common/worker/worker_stopwatch.h"

#include <chrono>
#include <openssl/crypto.h>
#include <thread>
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
                                       SignInCall signIn)
    : wxThread(wxTHREAD_DETACHED), m_owner(std::move(owner)), m_caBundlePath(caBundlePath),
      m_accountName(accountName), m_password(password), m_machineName(machineName),
      m_signIn(std::move(signIn)) {}

wxThread::ExitCode AccountCheckThread::Entry() {
    const sr::WorkerStopwatch stopwatch;
    Notify(kAccountCheckStarted);
    wxLogStatus("StartAccountCheckHttps");
    const bool success = StartAccountCheckHttps();
    stopwatch.WaitOutMinimum();
    if (success) {
        Notify(kAccountCheckReplyRead, 0, m_userName);
        std::this_thread::sleep_for(kResultDelay);
        Notify(kAccountCheckResult, m_returnCode, m_sessionKey);
    } else {
        Notify(kAccountCheckFailed);
    }
    return 0;
}

void AccountCheckThread::OnExit() {
    // libcurl used OpenSSL on this thread, which keeps an error queue and other
    // state per thread; release it before the thread goes.
    OPENSSL_thread_stop();
}

bool AccountCheckThread::StartAccountCheckHttps() {
    sr::endpoints::SignInReply reply;
    reply.returnCode = m_returnCode;
    reply.sessionKey = m_sessionKey;
    reply.userName = m_userName;
    const CallResult result =
        m_signIn(m_caBundlePath, m_accountName, m_password, m_machineName, reply);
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

void AccountCheckThread::Notify(AccountCheckNotice what, long extra, const wxString& text) {
    if (m_owner) {
        m_owner->Notify(kAccountCheckEventId, what, extra, text);
    }
}
