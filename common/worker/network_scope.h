// The process-wide network libraries for the length of a program's run (or a
// test suite's): libcurl is set up by the first secure request that needs it
// (see common/http/curl_global.h). When the scope ends,
// every running worker is asked to stop, the scope waits until they have all
// ended (a bounded time: a request checks its cancel flag at every chunk, so
// this takes moments), and only then are the HTTP session released and
// libcurl cleaned up, so that no worker is left inside a library that has
// gone. Make one on the main thread, before the first worker starts.
#pragma once

#include <chrono>

namespace sr {

class NetworkScope {
public:
    NetworkScope();
    ~NetworkScope();
    NetworkScope(const NetworkScope&) = delete;
    NetworkScope& operator=(const NetworkScope&) = delete;

    // How long the end of the scope waits for workers before it cleans up
    // anyway (and logs that it did).
    static constexpr std::chrono::milliseconds kWorkerEndLimit{5000};
};

} // namespace sr
