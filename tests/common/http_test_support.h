// Shared pieces of the HTTP layer's tests: a fixture that makes libcurl usable
// and points the settings at 127.0.0.1, in-process servers on ephemeral ports
// (each stops by itself at a deadline, so a test that goes wrong can't leave
// one running), a port that refuses connections, and a log target that keeps
// status lines.
#pragma once

#include "tests/support/local_server.h"

#include "common/worker/cancel_flag.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <string>
#include <thread>
#include <optional>
#include <vector>
#include <wx/log.h>

namespace sr_test {

// libcurl must be initialised for the process before a request; the programs
// do it in their start-up, the test main doesn't.
class HttpTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;    // host 127.0.0.1, empty cookie jar, no error code
    void TearDown() override; // drops the session, so tests don't share a client
};

// Runs `work` on a thread of its own, as the programs' workers do, and waits.
template <typename Work> auto OnWorker(Work work) {
    std::optional<decltype(work())> result;
    std::thread worker([&] { result.emplace(work()); });
    worker.join();
    return *result;
}

// A bare TCP server for what httplib hides or won't do: it records each
// request as raw bytes and answers it with fixed bytes, then does `tail`. It
// stops serving at its deadline (kServerDeadline), also mid-answer.
class RawServer {
public:
    enum class Tail {
        kClose,    // close the connection after the answer
        kHoldOpen, // keep it open, silent, until the server stops
        kEndless,  // keep sending `tailBytes` after the answer until the client gives up
        kTrickle,  // send `tailBytes` one byte every kTrickleInterval, then hold it open
    };
    static constexpr std::chrono::milliseconds kTrickleInterval{400};

    explicit RawServer(std::string answer, Tail tail = Tail::kClose,
                       std::string tailBytes = std::string(64 * 1024, 'x'));
    ~RawServer();
    int Port() const { return m_port; }
    std::vector<std::string> Requests() const;

private:
    void Serve();
    void Answer(int connection);
    // Sends all of `bytes` unless the client goes away or the server stops.
    bool Send(int connection, const char* bytes, std::size_t size);
    bool Stopping() const;

    std::string m_answer;
    Tail m_tail;
    std::string m_tailBytes;
    std::chrono::steady_clock::time_point m_deadline;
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
    // Takes in the lines that workers logged so far, then returns them all.
    const std::vector<std::string>& Lines();

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    wxLog* m_previous = nullptr;
    std::vector<std::string> m_lines;
};

// A port on 127.0.0.1 held by a bound socket that never listens: connections
// to it are refused for as long as the object lives, and no other server can
// take the port meanwhile.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_socket;
    int m_port;
};

// Sets `flag` from a thread of its own after `delay`; joins it when destroyed.
class CancelLater {
public:
    CancelLater(sr::CancelFlag& flag, std::chrono::milliseconds delay);
    ~CancelLater();

private:
    std::thread m_thread;
};

// The resident memory of this process in KiB (VmRSS of /proc/self/status).
long ResidentKiB();

// An ordinary reply of the service: status 200 with a MessagePack body.
void ReplyMsgpack(httplib::Response& res, const std::string& body);

// The bytes of a memory buffer, for comparisons.
std::string Bytes(const wxMemoryBuffer& buffer);

} // namespace sr_test
