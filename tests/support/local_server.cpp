#include "tests/support/local_server.h"

namespace sr_test {

LocalServer::LocalServer(httplib::Server& server)
    : m_server(server), m_port(server.bind_to_any_port("127.0.0.1")) {
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // Until it serves, or for the deadline at most (it failed to start).
    const auto limit = std::chrono::steady_clock::now() + kServerDeadline;
    while (!m_server.is_running() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The predicate lets the wait outlast spurious wakeups; whichever way the wait ends, the
    // server is stopped, so the listening thread can be joined.
    m_watchdog = std::thread([this] {
        std::unique_lock<std::mutex> guard(m_lock);
        m_done.wait_for(guard, kServerDeadline, [this] { return m_stopping; });
        m_server.stop();
    });
}

LocalServer::~LocalServer() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_done.notify_all();
    m_watchdog.join();
    m_thread.join();
}

} // namespace sr_test
