#include "launcher/src/core/http_session_release.h"

#include "common/http/http_session.h"

#include <wx/log.h>

void WaitForRequestsToEnd() {
    // Longer than a stalled reply takes to fail (silence time-out), short
    // enough that a player who closes the launcher isn't kept waiting long.
    constexpr std::chrono::seconds kLimit(15);
    if (!sr::http::HttpSession::WaitUntilIdle(kLimit)) {
        wxLogStatus("a request is still in progress at exit");
    }
}

void ReleaseHttpSession() {
    sr::http::HttpSession::DestroyInstance();
}
