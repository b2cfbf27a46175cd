// libcurl's process-wide set-up (and with it the TLS library's), done when the
// first secure request needs it rather than at every start: most starts of
// the launcher make no secure request before their window shows, and the
// library (see curl_library.h) and its set-up cost time and several MiB. Once
// done, libcurl works exactly as if it had been set up at start.
#pragma once

namespace sr::http {

// Opens libcurl and sets it up, once per process; any thread, any number of
// times. False when the library can't be opened or set up (logged once), and
// then every secure request fails.
bool EnsureCurlGlobal();
// Releases what EnsureCurlGlobal set up, if it did; at the program's end,
// after every worker has ended.
void CleanUpCurlGlobal();

} // namespace sr::http
