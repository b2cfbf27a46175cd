/*
 * Makes the sign-in's HTTPS POST while holding the same session lock that the plain transport
 * uses. It copies the session's cookies into a SecureRequest, posts the data as the form field
 * "data", logs the curl result on failure, and hands the jar back the cookies of the request's
 * handle. The lambda tell is the single place where the failure is recorded, logged and copied
 * out.
 */
#include "common/http/secure_post.h"

#include "common/http/http_session.h"
#include "common/http/secure_request.h"
#include "common/settings.h"

#include <wx/log.h>

namespace sr::http {

bool SecurePost(const wxString& caBundlePath, const std::string& path, const wxMemoryBuffer& data,
                wxMemoryBuffer& reply, const CancelFlag& cancel, std::size_t limit,
                NetFailure* failure) {
    reply.Clear();
    const Settings& settings = Settings::Get();
    NetFailure found{FailureCause::kNone, 0, settings.serviceHost, settings.httpsPort};
    // The HTTP status is kept only for kHttpStatus. A cancel is not logged here, because "request
    // cancelled" has already been written.
    const auto tell = [&found, failure](FailureCause cause, long status) {
        found.cause = cause;
        found.httpStatus = cause == FailureCause::kHttpStatus ? static_cast<int>(status) : 0;
        if (found.Failed() && cause != FailureCause::kCancelled) {
            wxLogStatus("%s", FailureLogLine(found));
        }
        if (failure) {
            *failure = found;
        }
    };
    const auto onlyRequest = HttpSession::LockForRequest(cancel);
    if (!onlyRequest.owns_lock()) {
        wxLogStatus("request cancelled");
        tell(FailureCause::kCancelled, 0);
        return false;
    }
    HttpSession& session = HttpSession::Instance();
    SecureRequest request(caBundlePath);
    session.ApplyCookies(request);
    const std::string url = settings.SecureBaseUrl() + path;
    const bool ok =
        request.PostForm(url, "data", data.GetData(), data.GetDataLen(), reply, limit, cancel);
    if (request.Cancelled()) {
        wxLogStatus("request cancelled");
    } else if (!ok) {
        wxLogStatus("HTTP[%d] %s", static_cast<int>(request.Status()), request.ResultText());
    }
    // A failed request whose cause maps to kNone is reported as kOther, so that a false return
    // always carries a failed cause.
    tell(ok ? FailureCause::kNone
            : (request.Cause() == FailureCause::kNone ? FailureCause::kOther : request.Cause()),
         request.Status());
    // Cookies are stored after the failure is reported, and on failure as well as on success.
    session.StoreCookies(request, true);
    return ok;
}

} // namespace sr::http
