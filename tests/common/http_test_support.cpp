/*
 * Implements the shared HTTP test pieces. The suite fixture holds a NetworkScope from the suite's
 * first test to its last, and resets settings, cookies and the app error before each test.
 * RawServer binds and listens in its constructor, then runs Serve on its own thread. Serve accepts
 * one connection at a time; Answer reads the request, records it under m_lock, then sends the
 * answer and its tail. Every server loop polls with a 20 ms timeout and checks Stopping, so the
 * destructor's stop flag or the deadline ends it soon. StatusLines swaps itself in as the active
 * wx log target and swaps the previous one back when destroyed.
 */
#include "tests/common/http_test_support.h"

#include "common/app_error.h"
#include "common/http/http_session.h"
#include "common/settings.h"
#include "common/worker/network_scope.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sr_test {

namespace {

// libcurl and the HTTP session for one suite, as the programs hold them.
std::unique_ptr<sr::NetworkScope> g_network;

} // namespace

// Reset in TearDownTestSuite, which gtest runs after the last test's TearDown, so the session is
// dropped while the scope still exists.
void HttpTest::SetUpTestSuite() {
    g_network = std::make_unique<sr::NetworkScope>();
}

void HttpTest::TearDownTestSuite() {
    g_network.reset();
}

void HttpTest::SetUp() {
    sr::Settings::Mutable().serviceHost = "127.0.0.1";
    sr::http::HttpSession::Instance().SetCookies({});
    sr::SetAppError(sr::kErrNone, wxString());
}

void HttpTest::TearDown() {
    sr::http::HttpSession::DestroyInstance();
}

namespace {

// Binds a TCP socket to 127.0.0.1 and an ephemeral port; that port, or 0.
int BindLoopback(int fd) {
    // A zero sin_port, left by the value-initialisation, lets the kernel pick an ephemeral port,
    // and getsockname reads the chosen one back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
        // A bound port is never 0, so 0 reports a failed bind or lookup.
        return 0;
    }
    // sin_port is in network byte order.
    return ntohs(addr.sin_port);
}

} // namespace

// If socket() fails, m_socket is -1, the bind fails, and the resulting port 0 is reported by the
// EXPECT.
ClosedPort::ClosedPort()
    : m_socket(::socket(AF_INET, SOCK_STREAM, 0)), m_port(BindLoopback(m_socket)) {
    EXPECT_NE(m_port, 0) << "no port to hold closed";
}

ClosedPort::~ClosedPort() {
    ::close(m_socket);
}

// The flag is captured by reference, so it must outlive this object; the destructor's join makes
// that sufficient.
CancelLater::CancelLater(sr::CancelFlag& flag, std::chrono::milliseconds delay)
    : m_thread([&flag, delay] {
          std::this_thread::sleep_for(delay);
          flag.Cancel();
      }) {}

// Blocks until the delay has passed and Cancel has run, even when the test finished earlier.
CancelLater::~CancelLater() {
    m_thread.join();
}

// A line such as "VmRSS:    12345 kB" gives 12345: substr(6) drops the label, and stol skips the
// spaces and stops at " kB".
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    // Records a failure without aborting the test and returns 0.
    ADD_FAILURE() << "no VmRSS in /proc/self/status";
    return 0;
}

// The deadline is fixed at construction, so serving ends at most kServerDeadline after the object
// is made.
RawServer::RawServer(std::string answer, Tail tail, std::string tailBytes)
    : m_answer(std::move(answer)), m_tail(tail), m_tailBytes(std::move(tailBytes)),
      m_deadline(std::chrono::steady_clock::now() + kServerDeadline) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    m_port = BindLoopback(m_listener);
    // On failure no thread starts; the destructor then skips the join and only closes the
    // listener.
    if (m_port == 0 || ::listen(m_listener, 8) != 0) {
        ADD_FAILURE() << "raw server could not listen";
        return;
    }
    m_thread = std::thread([this] { Serve(); });
}

// Once m_stop is set, every loop ends within about one 20 ms poll, or one trickle sleep of up to
// kTrickleInterval, before the join returns.
RawServer::~RawServer() {
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    ::close(m_listener);
}

// Returns a copy taken under the lock, because the server thread may append at the same time.
std::vector<std::string> RawServer::Requests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

bool RawServer::Stopping() const {
    return m_stop || std::chrono::steady_clock::now() >= m_deadline;
}

// MSG_DONTWAIT and a POLLOUT poll of 20 ms keep each wait short, so Stopping is checked often;
// MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
bool RawServer::Send(int connection, const char* bytes, std::size_t size) {
    while (size > 0 && !Stopping()) {
        pollfd ready{connection, POLLOUT, 0};
        if (::poll(&ready, 1, 20) != 1) {
            continue;
        }
        const ssize_t sent = ::send(connection, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno != EAGAIN && errno != EINTR) {
            return false; // the client went away
        }
        // On an EAGAIN or EINTR retry, sent is -1, so neither the pointer nor the size moves.
        bytes += sent > 0 ? sent : 0;
        size -= sent > 0 ? static_cast<std::size_t>(sent) : 0;
    }
    return size == 0;
}

// Connections are handled one at a time: an answer held open keeps Answer running until the stop,
// so later clients wait in the backlog.
void RawServer::Serve() {
    while (!Stopping()) {
        pollfd ready{m_listener, POLLIN, 0};
        if (::poll(&ready, 1, 20) == 1) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection >= 0) {
                Answer(connection);
                ::close(connection);
            }
        }
    }
}

void RawServer::Answer(int connection) {
    // The request head, then as many body bytes as it announces.
    std::string request;
    // Stays npos until the blank line ends the head; after that it holds the total length, e.g. a
    // head ending at offset 100 with Content-Length 5 gives 100 + 4 + 5 = 109.
    std::size_t wanted = std::string::npos;
    char buffer[4096];
    while ((wanted == std::string::npos || request.size() < wanted) && !Stopping()) {
        pollfd ready{connection, POLLIN, 0};
        if (::poll(&ready, 1, 20) != 1) {
            continue;
        }
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        request.append(buffer, static_cast<std::size_t>(got));
        const std::size_t headEnd = request.find("\r\n\r\n");
        if (wanted == std::string::npos && headEnd != std::string::npos) {
            std::size_t length = 0;
            // Walks the header lines between the request line and headEnd; the name match ignores
            // case, line + 17 skips the CRLF and the 15-byte name, and stoul skips the space; the
            // last match wins, and without the header the length stays 0.
            for (std::size_t line = request.find("\r\n"); line < headEnd;
                 line = request.find("\r\n", line + 2)) {
                if (::strncasecmp(request.c_str() + line + 2, "Content-Length:", 15) == 0) {
                    length = std::stoul(request.substr(line + 17));
                }
            }
            wanted = headEnd + 4 + length;
        }
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Also records a request that is incomplete because the peer closed or the server stopped.
        m_requests.push_back(request);
    }
    bool open = Send(connection, m_answer.data(), m_answer.size());
    std::size_t trickled = 0;
    // kClose leaves at once; kEndless repeats the tail until a send fails; kTrickle sends one byte
    // per interval, and once the tail is sent it idles like kHoldOpen until the stop.
    while (open && !Stopping() && m_tail != Tail::kClose) {
        if (m_tail == Tail::kEndless) {
            open = Send(connection, m_tailBytes.data(), m_tailBytes.size());
        } else if (m_tail == Tail::kTrickle && trickled < m_tailBytes.size()) {
            open = Send(connection, m_tailBytes.data() + trickled++, 1);
            std::this_thread::sleep_for(kTrickleInterval);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

// Flushing first sends records already queued by workers to the old target.
StatusLines::StatusLines() {
    // Lines that workers logged before belong to the target before this one.
    wxLog::FlushActive();
    m_previous = wxLog::SetActiveTarget(this);
}

const std::vector<std::string>& StatusLines::Lines() {
    wxLog::FlushActive(); // a worker's records wait in the toolkit's buffer until then
    return m_lines;
}

// Restores whatever target was active at construction, so nested instances must end in reverse
// order of their creation.
StatusLines::~StatusLines() {
    wxLog::SetActiveTarget(m_previous);
}

// Only status-level records are kept, as UTF-8; all others are dropped.
void StatusLines::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) {
    if (level == wxLOG_Status) {
        m_lines.push_back(msg.utf8_string());
    }
}

void ReplyMsgpack(httplib::Response& res, const std::string& body) {
    res.status = 200;
    res.set_content(body, "application/x-msgpack");
}

// An empty buffer gives an empty string without reading GetData().
std::string Bytes(const wxMemoryBuffer& buffer) {
    return buffer.GetDataLen() == 0
               ? std::string()
               : std::string(static_cast<const char*>(buffer.GetData()), buffer.GetDataLen());
}

} // namespace sr_test
