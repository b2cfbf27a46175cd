/*
 * Tears down in order: stop every worker, wait for them to end, then release the session and
 * libcurl.
 */
#include "common/worker/network_scope.h"

#include "common/http/curl_global.h"
#include "common/http/http_session.h"
#include "common/worker/worker.h"

#include <wx/log.h>

namespace sr {

NetworkScope::NetworkScope() = default;

NetworkScope::~NetworkScope() {
    Worker::CancelAll();
    if (!Worker::WaitForAll(kWorkerEndLimit)) {
        wxLogStatus("workers still running at exit; cleaning up anyway");
    }
    // Only after the wait, so that no worker is still using them.
    http::HttpSession::DestroyInstance();
    http::CleanUpCurlGlobal();
}

} // namespace sr
