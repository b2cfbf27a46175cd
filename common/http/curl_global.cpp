#include "common/http/curl_global.h"

#include <curl/curl.h>
#include <mutex>

namespace sr::http {
namespace {

std::mutex g_lock;
bool g_ready = false;

} // namespace

void EnsureCurlGlobal() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_ready) {
        g_ready = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    }
}

void CleanUpCurlGlobal() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_ready) {
        curl_global_cleanup();
        g_ready = false;
    }
}

} // namespace sr::http
