// An in-process httplib server (plain or TLS) for the tests: on 127.0.0.1
// and an ephemeral port, serving on a thread of its own until it is destroyed
// or its deadline passes, so that no test can leave a server running.
#pragma once

#include <chrono>
#include <condition_variable>
#include <httplib.h>
#include <mutex>
#include <thread>

namespace sr_test {

// How long an in-process test server serves at most.
constexpr std::chrono::seconds kServerDeadline{60};

// An httplib server (plain or TLS) on 127.0.0.1 and an ephemeral port,
// serving on a thread of its own until destroyed or its deadline.
class LocalServer {
public:
    explicit LocalServer(httplib::Server& server);
    ~LocalServer();
    int Port() const { return m_port; }

private:
    httplib::Server& m_server;
    int m_port;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_stopping = false;
    std::thread m_watchdog; // stops the server at its deadline
};

} // namespace sr_test
