/*
 * One process-wide switch, guarded by one mutex, that opens libcurl through ProgramCurl and runs
 * its global set-up the first time both succeed; CleanUpCurlGlobal undoes the set-up.
 */
#include "common/http/curl_global.h"

#include "common/http/curl_library.h"

#include <mutex>
#include <wx/log.h>

namespace sr::http {
namespace {

std::mutex g_lock;
bool g_ready = false;
bool g_failureLogged = false;

} // namespace

bool EnsureCurlGlobal() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_ready) {
        return true;
    }
    const CurlLoad& curl = ProgramCurl();
    if (!curl.ok) {
        if (!g_failureLogged) {
            g_failureLogged = true;
            wxLogStatus("secure requests can't be made: %s", curl.error);
        }
        return false;
    }
    // A failed set-up leaves g_ready false, so the next call tries global_init again; only the log
    // line is limited to once.
    g_ready = curl.table.global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    if (!g_ready && !g_failureLogged) {
        g_failureLogged = true;
        wxLogStatus("secure requests can't be made: libcurl's set-up failed");
    }
    return g_ready;
}

void CleanUpCurlGlobal() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_ready) {
        ProgramCurl().table.global_cleanup();
        g_ready = false;
    }
}

} // namespace sr::http
