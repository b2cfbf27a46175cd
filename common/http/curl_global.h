// libcurl's process-wide set-up (and with it the TLS library's), done when the
// first secure request needs it rather than at every start: most starts of
// the launcher make no secure request before their window shows, and the
// set-up costs time and a few MiB. Once done, libcurl works exactly as if it
// had been set up at start.
#pragma once

namespace sr::http {

// Sets libcurl up once per process; any thread, any number of times.
void EnsureCurlGlobal();
// Releases what EnsureCurlGlobal set up, if it did; at the program's end,
// after every worker has ended.
void CleanUpCurlGlobal();

} // namespace sr::http
