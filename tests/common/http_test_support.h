// Shared pieces of the HTTP layer's tests: a fixture that makes the toolkit's
// sockets and libcurl usable and points the settings at 127.0.0.1, in-process
// servers on ephemeral ports, and a log target that keeps status lines.
#pragma once

#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <wx/log.h>

namespace sr_test {

// Sockets must be initialised on the main thread before a worker uses them;
// the programs do it in their start-up, the test main doesn't.
class HttpTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;    // host 127.0.0.1, empty cookie jar, no error code
    void TearDown() override; // drops the session, so tests don't share a client
};

// Runs `work` on a thread of its own, as the programs' workers do, and waits.
template <typename Work> auto OnWorker(Work work) {
    decltype(work()) result{};
    std::thread worker([&] { result = work(); });
    worker.join();
    return result;
}

// An httplib server (plain or TLS) on 127.0.0.1 and an ephemeral port,
// serving on a thread of its own until destroyed.
class LocalServer {
public:
    explicit LocalServer(httplib::Server& server);
    ~LocalServer();
    int Port() const { return m_port; }

private:
    httplib::Server& m_server;
    int m_port;
    std::thread m_thread;
};

// A bare TCP server for what httplib hides or won't do: it records each
// request as raw bytes and answers it with fixed bytes, then does `tail`.
class RawServer {
public:
    enum class Tail {
        kClose,    // close the connection after the answer
        kHoldOpen, // keep it open, silent, until the server stops
        kEndless,  // keep sending bytes after the answer until the client gives up
    };

    explicit RawServer(std::string answer, Tail tail = Tail::kClose);
    ~RawServer();
    int Port() const { return m_port; }
    std::vector<std::string> Requests() const;

private:
    void Serve();
    void Answer(int connection);

    std::string m_answer;
    Tail m_tail;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// Keeps the status-level lines logged on the main thread while it lives.
class StatusLines : public wxLog {
public:
    StatusLines();
    ~StatusLines() override;
    const std::vector<std::string>& Lines() const { return m_lines; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    wxLog* m_previous;
    std::vector<std::string> m_lines;
};

// A port on 127.0.0.1 where nothing listens (any more): connections are refused.
int UnusedPort();

// An ordinary reply of the service: status 200 with a MessagePack body.
void ReplyMsgpack(httplib::Response& res, const std::string& body);

// The bytes of a memory buffer, for comparisons.
std::string Bytes(const wxMemoryBuffer& buffer);

} // namespace sr_test
