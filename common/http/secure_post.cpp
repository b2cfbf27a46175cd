#include "common/http/secure_post.h"

#include "common/http/http_session.h"
#include "common/http/secure_request.h"
#include "common/settings.h"

#include <wx/log.h>

namespace sr::http {

bool SecurePost(const wxString& caBundlePath, const std::string& path, const wxMemoryBuffer& data,
                wxMemoryBuffer& reply, const CancelFlag& cancel, std::size_t limit) {
    reply.Clear();
    const auto onlyRequest = HttpSession::LockForRequest(cancel);
    if (!onlyRequest.owns_lock()) {
        wxLogStatus("request cancelled");
        return false;
    }
    HttpSession& session = HttpSession::Instance();
    SecureRequest request(caBundlePath);
    session.ApplyCookies(request);
    const std::string url = Settings::Get().SecureBaseUrl() + path;
    const bool ok =
        request.PostForm(url, "data", data.GetData(), data.GetDataLen(), reply, limit, cancel);
    if (request.Cancelled()) {
        wxLogStatus("request cancelled");
    } else if (!ok) {
        wxLogStatus("HTTP[%d] %s", static_cast<int>(request.Status()), request.ResultText());
    }
    session.StoreCookies(request, true);
    return ok;
}

} // namespace sr::http
