// libcurl, opened the first time a secure request is made rather than when
// the program starts: the library and the TLS, LDAP, SSH, ... libraries it
// pulls in cost a start several MiB and tens of milliseconds, and most
// starts make no secure request before their window shows. The functions the
// secure transport uses are looked up once into a table; libcurl's header
// gives their types and constants only.
//
// Requests run on worker threads: the load happens once, whichever thread
// comes first, and the table stays until the program ends (the library is
// never closed).
#pragma once

#include "platform/shared_library.h"

#include <curl/curl.h>

namespace sr::http {

struct CurlLibrary {
    decltype(&curl_global_init) global_init;
    decltype(&curl_global_cleanup) global_cleanup;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    // No type checks through the table: pass long, pointers, curl_off_t exactly.
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_mime_init) mime_init;
    decltype(&curl_mime_free) mime_free;
    decltype(&curl_mime_addpart) mime_addpart;
    decltype(&curl_mime_name) mime_name;
    decltype(&curl_mime_data) mime_data;
    decltype(&curl_slist_free_all) slist_free_all;
};

// The shared object opened: libcurl's run-time name (the OpenSSL build),
// present wherever the library is installed.
extern const char kCurlLibraryName[];

// One attempt to open `name` and look the functions up.
using CurlLoad = platform::SharedLibraryLoad<CurlLibrary>;
CurlLoad LoadCurlLibrary(const char* name);

// The program's load of kCurlLibraryName, made by the first caller on any
// thread and kept (a failure too: the library isn't looked for again).
const CurlLoad& ProgramCurl();

} // namespace sr::http
