/*
 * Sends one GET or POST through the session's shared client and turns the result into a
 * PlainOutcome and a NetFailure. Request clears the reply and logs the failure line, while Attempt
 * does the work: it takes the session's request lock, builds the wait rules, prepares the client's
 * headers and cookies, resolves the host, runs the exchange and stores the reply's cookies. The
 * deadline is computed only after the lock is held, so time spent waiting for another request does
 * not count against it.
 */
#include "common/http/plain_request.h"

#include "common/http/http_session.h"
#include "common/settings.h"

#include <wx/log.h>

namespace sr::http {
namespace {

// The toolkit would name its own version; the service has always seen this one.
const char kUserAgent[] = "wxWidgets 3.1.0";

} // namespace

void SetStandardHeaders(PlainClient& client) {
    client.SetHeader("Content-type", "text/html; charset=utf-8");
    client.SetHeader("User-Agent", kUserAgent);
}

namespace {

PlainOutcome Attempt(const std::string& path, const wxMemoryBuffer* body, wxMemoryBuffer& reply,
                     const CancelFlag& cancel, std::size_t limit, NetFailure& failure) {
    const Settings& settings = Settings::Get();
    // Host and port are filled in first, so that even a cancel while waiting for the lock yields a
    // failure that names them.
    failure = NetFailure{FailureCause::kNone, 0, settings.serviceHost, settings.httpPort};
    const auto onlyRequest = HttpSession::LockForRequest(cancel);
    // Not owning the lock means the cancel flag was set while this request was waiting for its
    // turn.
    if (!onlyRequest.owns_lock()) {
        wxLogStatus("request cancelled");
        failure.cause = FailureCause::kCancelled;
        return PlainOutcome::kRequestFailed;
    }
    const WaitRules rules{cancel,
                          std::chrono::steady_clock::now() +
                              std::chrono::seconds(settings.timings.requestDeadlineSeconds),
                          std::chrono::seconds(settings.timings.silenceSeconds)};
    HttpSession& session = HttpSession::Instance();
    PlainClient& client = session.Client();

    // The client's state from the previous request is cleared before this request's headers and
    // cookies are set.
    client.ForgetLastRequest();
    SetStandardHeaders(client);
    session.ApplyCookies(client);
    if (!client.Resolve(settings.serviceHost, settings.httpPort)) {
        wxLogStatus("service host \"%s\" not resolved", settings.serviceHost);
        failure = client.Failure();
        return PlainOutcome::kHostNotResolved;
    }
    const bool ok = client.Exchange(path, body, reply, limit, rules);
    // Cookies are stored whether or not the exchange succeeded.
    session.StoreCookies(client, true);
    failure = client.Failure();
    if (!ok) {
        // An exchange that failed without recording a cause is given kOther, so every
        // kRequestFailed carries a failed cause.
        if (!failure.Failed()) {
            failure.cause = FailureCause::kOther;
        }
        return PlainOutcome::kRequestFailed;
    }
    return PlainOutcome::kBody;
}

PlainOutcome Request(const std::string& path, const wxMemoryBuffer* body, wxMemoryBuffer& reply,
                     const CancelFlag& cancel, std::size_t limit, NetFailure* failure) {
    reply.Clear();
    NetFailure found;
    const PlainOutcome outcome = Attempt(path, body, reply, cancel, limit, found);
    if (outcome != PlainOutcome::kBody) {
        // Any partial body is dropped as well, so the reply is empty for every outcome except
        // kBody.
        reply.Clear();
        // A cancel is no network failure: "request cancelled" said it all.
        if (found.cause != FailureCause::kCancelled) {
            wxLogStatus("%s", FailureLogLine(found));
        }
    }
    if (failure) {
        *failure = found;
    }
    return outcome;
}

} // namespace

PlainOutcome PlainGet(const std::string& path, wxMemoryBuffer& reply, const CancelFlag& cancel,
                      std::size_t limit, NetFailure* failure) {
    return Request(path, nullptr, reply, cancel, limit, failure);
}

PlainOutcome PlainPost(const std::string& path, const wxMemoryBuffer& body, wxMemoryBuffer& reply,
                       const CancelFlag& cancel, std::size_t limit, NetFailure* failure) {
    return Request(path, &body, reply, cancel, limit, failure);
}

} // namespace sr::http
