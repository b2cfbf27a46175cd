#include "tests/common/http_test_support.h"

#include "common/app_error.h"
#include "common/http/http_session.h"
#include "common/settings.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/socket.h>

namespace sr_test {

void HttpTest::SetUpTestSuite() {
    ASSERT_TRUE(wxSocketBase::Initialize());
    ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
}

void HttpTest::TearDownTestSuite() {
    sr::http::HttpSession::DestroyInstance();
    curl_global_cleanup();
    wxSocketBase::Shutdown();
}

void HttpTest::SetUp() {
    sr::Settings::Mutable().serviceHost = "127.0.0.1";
    sr::http::HttpSession::Instance().SetCookies({});
    sr::SetAppError(sr::kErrNone, wxString());
}

void HttpTest::TearDown() {
    sr::http::HttpSession::DestroyInstance();
}

LocalServer::LocalServer(httplib::Server& server)
    : m_server(server), m_port(server.bind_to_any_port("127.0.0.1")) {
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (!m_server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LocalServer::~LocalServer() {
    m_server.stop();
    m_thread.join();
}

namespace {

// Binds a TCP socket to 127.0.0.1 and an ephemeral port; that port, or 0.
int BindLoopback(int fd) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
        return 0;
    }
    return ntohs(addr.sin_port);
}

} // namespace

int UnusedPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    const int port = BindLoopback(probe);
    ::close(probe);
    return port;
}

RawServer::RawServer(std::string answer, Tail tail) : m_answer(std::move(answer)), m_tail(tail) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    m_port = BindLoopback(m_listener);
    if (m_port == 0 || ::listen(m_listener, 8) != 0) {
        ADD_FAILURE() << "raw server could not listen";
        return;
    }
    m_thread = std::thread([this] { Serve(); });
}

RawServer::~RawServer() {
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    ::close(m_listener);
}

std::vector<std::string> RawServer::Requests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

void RawServer::Serve() {
    while (!m_stop) {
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
    std::size_t wanted = std::string::npos;
    char buffer[4096];
    while (wanted == std::string::npos || request.size() < wanted) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        request.append(buffer, static_cast<std::size_t>(got));
        const std::size_t headEnd = request.find("\r\n\r\n");
        if (wanted == std::string::npos && headEnd != std::string::npos) {
            std::size_t length = 0;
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
        m_requests.push_back(request);
    }
    bool open = ::send(connection, m_answer.data(), m_answer.size(), MSG_NOSIGNAL) >= 0;
    const std::string filler(64 * 1024, 'x');
    while (open && !m_stop && m_tail != Tail::kClose) {
        if (m_tail == Tail::kEndless) {
            open = ::send(connection, filler.data(), filler.size(), MSG_NOSIGNAL) >= 0;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

StatusLines::StatusLines() : m_previous(wxLog::SetActiveTarget(this)) {}

StatusLines::~StatusLines() {
    wxLog::SetActiveTarget(m_previous);
}

void StatusLines::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) {
    if (level == wxLOG_Status) {
        m_lines.push_back(msg.utf8_string());
    }
}

void ReplyMsgpack(httplib::Response& res, const std::string& body) {
    res.status = 200;
    res.set_content(body, "application/x-msgpack");
}

std::string Bytes(const wxMemoryBuffer& buffer) {
    return buffer.GetDataLen() == 0
               ? std::string()
               : std::string(static_cast<const char*>(buffer.GetData()), buffer.GetDataLen());
}

} // namespace sr_test
