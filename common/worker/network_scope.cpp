#include "common/worker/network_scope.h"

#include "common/http/http_session.h"
#include "common/worker/worker.h"

#include <curl/curl.h>
#include <wx/log.h>

namespace sr {

NetworkScope::NetworkScope() {
    curl_global_init(CURL_GLOBAL_ALL);
}

NetworkScope::~NetworkScope() {
    Worker::CancelAll();
    if (!Worker::WaitForAll(kWorkerEndLimit)) {
        wxLogStatus("workers still running at exit; cleaning up anyway");
    }
    http::HttpSession::DestroyInstance();
    curl_global_cleanup();
}

} // namespace sr
