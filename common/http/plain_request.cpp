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

PlainOutcome Request(const std::string& path, const wxMemoryBuffer* body, wxMemoryBuffer& reply,
                     const CancelFlag& cancel, std::size_t limit) {
    reply.Clear();
    const auto onlyRequest = HttpSession::LockForRequest(cancel);
    if (!onlyRequest.owns_lock()) {
        wxLogStatus("request cancelled");
        return PlainOutcome::kRequestFailed;
    }
    const Settings& settings = Settings::Get();
    const WaitRules rules{cancel,
                          std::chrono::steady_clock::now() +
                              std::chrono::seconds(settings.timings.requestDeadlineSeconds),
                          std::chrono::seconds(settings.timings.silenceSeconds)};
    HttpSession& session = HttpSession::Instance();
    PlainClient& client = session.Client();

    client.ForgetLastRequest();
    SetStandardHeaders(client);
    session.ApplyCookies(client);
    if (!client.Resolve(settings.serviceHost, settings.httpPort)) {
        wxLogStatus("service host \"%s\" not resolved", settings.serviceHost);
        return PlainOutcome::kHostNotResolved;
    }
    const bool ok = client.Exchange(path, body, reply, limit, rules);
    session.StoreCookies(client, true);
    if (!ok) {
        reply.Clear();
        return PlainOutcome::kRequestFailed;
    }
    return PlainOutcome::kBody;
}

} // namespace

PlainOutcome PlainGet(const std::string& path, wxMemoryBuffer& reply, const CancelFlag& cancel,
                      std::size_t limit) {
    return Request(path, nullptr, reply, cancel, limit);
}

PlainOutcome PlainPost(const std::string& path, const wxMemoryBuffer& body, wxMemoryBuffer& reply,
                       const CancelFlag& cancel, std::size_t limit) {
    return Request(path, &body, reply, cancel, limit);
}

} // namespace sr::http
