#include "common/http/curl_library.h"

#include "platform/shared_library.h"

namespace sr::http {

const char kCurlLibraryName[] = "libcurl.so.4";

CurlLoad LoadCurlLibrary(const char* name) {
    return platform::LoadSharedLibrary<CurlLibrary>(name, [](CurlLibrary& t, const auto& resolve) {
        bool ok = resolve("curl_global_init", t.global_init);
        ok &= resolve("curl_global_cleanup", t.global_cleanup);
        ok &= resolve("curl_easy_init", t.easy_init);
        ok &= resolve("curl_easy_cleanup", t.easy_cleanup);
        ok &= resolve("curl_easy_setopt", t.easy_setopt);
        ok &= resolve("curl_easy_getinfo", t.easy_getinfo);
        ok &= resolve("curl_easy_strerror", t.easy_strerror);
        ok &= resolve("curl_multi_init", t.multi_init);
        ok &= resolve("curl_multi_cleanup", t.multi_cleanup);
        ok &= resolve("curl_multi_add_handle", t.multi_add_handle);
        ok &= resolve("curl_multi_remove_handle", t.multi_remove_handle);
        ok &= resolve("curl_multi_perform", t.multi_perform);
        ok &= resolve("curl_multi_poll", t.multi_poll);
        ok &= resolve("curl_multi_info_read", t.multi_info_read);
        ok &= resolve("curl_mime_init", t.mime_init);
        ok &= resolve("curl_mime_free", t.mime_free);
        ok &= resolve("curl_mime_addpart", t.mime_addpart);
        ok &= resolve("curl_mime_name", t.mime_name);
        ok &= resolve("curl_mime_data", t.mime_data);
        ok &= resolve("curl_slist_free_all", t.slist_free_all);
        return ok;
    });
}

const CurlLoad& ProgramCurl() {
    // Never destroyed: the clean-up at the program's end runs through it,
    // whatever the order of the statics' ends. The first call on any thread
    // loads it; the others wait for that load.
    static const CurlLoad* const loaded = new CurlLoad(LoadCurlLibrary(kCurlLibraryName));
    return *loaded;
}

} // namespace sr::http
