// Each way a request to the service can fail, against a real local peer that
// fails that way: the status log names the cause with the host and port, and
// the caller gets the same cause to show the player.
#include "common/http/failure_cause.h"
#include "common/http/plain_request.h"
#include "common/http/secure_post.h"
#include "common/settings.h"
#include "tests/common/http_test_support.h"
#include "tests/support/test_env.h"
#include "tools/certs/throwaway_ca.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using sr::http::FailureCause;
using sr::http::NetFailure;

namespace {

// A loopback listener that misbehaves in one way with every connection.
class BadPeer {
public:
    // Each kind provokes a different `FailureCause` in the test below: kSilent gives a timeout,
    // kReset gives a reset, and kGarbage gives a failed TLS handshake.
    enum class Kind {
        kSilent,  // never accepts: the connection is made by the kernel, nothing answers
        kReset,   // reads the request, then resets the connection (SO_LINGER 0)
        kGarbage, // reads what comes, answers bytes that are no TLS, closes
    };

    // The address is zeroed, so the port is 0 and the kernel picks a free loopback port;
    // `getsockname` reads back the port it chose.
    explicit BadPeer(Kind kind) : m_kind(kind) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &size) != 0 ||
            ::listen(m_listener, 8) != 0) {
            // On failure `m_port` stays 0 and no thread starts, so the destructor has nothing to
            // join.
            ADD_FAILURE() << "no listener";
            return;
        }
        m_port = ntohs(addr.sin_port);
        // A silent peer needs no thread: the kernel completes connections into the backlog of 8,
        // and nothing ever reads them.
        if (kind != Kind::kSilent) {
            m_thread = std::thread([this] { Serve(); });
        }
    }
    // `Serve` polls with a 20 ms timeout, so it sees `m_stop` within about that long and `join`
    // returns promptly.
    ~BadPeer() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        ::close(m_listener);
    }
    int Port() const { return m_port; }

private:
    // Handles one connection at a time, start to finish. A slow client can therefore delay the
    // next one by up to the 2 s read wait.
    void Serve() {
        while (!m_stop) {
            pollfd ready{m_listener, POLLIN, 0};
            if (::poll(&ready, 1, 20) != 1) {
                continue;
            }
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0) {
                continue;
            }
            pollfd readable{connection, POLLIN, 0};
            char bytes[4096];
            // The peer waits up to 2 s for the request before acting, so a reset or garbage answer
            // comes after the client has sent.
            if (::poll(&readable, 1, 2000) == 1) {
                (void)::recv(connection, bytes, sizeof bytes, 0);
            }
            if (m_kind == Kind::kReset) {
                // Linger on with a timeout of 0 makes the following `close` send a reset instead
                // of a normal close.
                const linger abort{1, 0};
                ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            } else {
                // `sizeof garbage - 1` leaves out the terminating NUL.
                const char garbage[] = "this is no TLS server\r\n\r\n";
                (void)::send(connection, garbage, sizeof garbage - 1, MSG_NOSIGNAL);
            }
            ::close(connection);
        }
    }

    Kind m_kind;
    int m_listener = -1;
    int m_port = 0;
    // Atomic because the destructor writes it on the test thread while `Serve` reads it on its own
    // thread.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class NetworkFailure : public sr_test::HttpTest {
protected:
    // Settings are process-wide, so the timings are saved here and restored in `TearDown`. The
    // silence timeout is shortened to 1 s so the silent listener ends the request quickly.
    void SetUp() override {
        HttpTest::SetUp();
        m_timings = sr::Settings::Get().timings;
        sr::Settings::Mutable().timings.silenceSeconds = 1;
        sr::Settings::Mutable().timings.requestDeadlineSeconds = 5;
        const std::string folder = sr_test::TestDir() + "/ca";
        std::filesystem::create_directories(folder + "/other");
        std::string error;
        // Two separate CAs are made for 127.0.0.1. The server presents a certificate from
        // `m_ours`, and trusting only `m_other` instead provokes an untrusted-certificate failure.
        ASSERT_TRUE(sr_certs::MakeThrowawayCa(folder, {"127.0.0.1"}, m_ours, &error)) << error;
        ASSERT_TRUE(sr_certs::MakeThrowawayCa(folder + "/other", {"127.0.0.1"}, m_other, &error))
            << error;
    }
    void TearDown() override {
        sr::Settings::Mutable().timings = m_timings;
        HttpTest::TearDown();
    }

    sr::Timings m_timings;
    sr_certs::CaFiles m_ours;
    sr_certs::CaFiles m_other;
};

enum class Transport { kPlain, kSecure };

// Makes the request of `transport` to the settings' host and port on a
// worker thread; the failure it reports.
NetFailure Request(Transport transport, const std::string& caBundle) {
    // The request runs on a worker thread through `OnWorker`, which returns what the lambda
    // returns, here the failure filled in by the transport.
    return sr_test::OnWorker([&] {
        NetFailure failure;
        wxMemoryBuffer reply;
        if (transport == Transport::kPlain) {
            // The plain request only has to end in anything other than `kBody`; the cause is
            // checked from `failure`.
            EXPECT_NE(sr::http::PlainGet("/products/27/x.mpac", reply, sr::CancelFlag::Never(),
                                         sr::http::kMaxReplyBytes, &failure),
                      sr::http::PlainOutcome::kBody);
        } else {
            EXPECT_FALSE(sr::http::SecurePost(caBundle, "/products/27/sign_in.mpac",
                                              wxMemoryBuffer(), reply, sr::CancelFlag::Never(),
                                              sr::http::kMaxReplyBytes, &failure));
        }
        return failure;
    });
}

TEST_F(NetworkFailure, EachCauseIsLoggedWithTheHostAndPort) {
    sr_test::ClosedPort closed;
    BadPeer silent(BadPeer::Kind::kSilent);
    BadPeer resetting(BadPeer::Kind::kReset);
    BadPeer garbage(BadPeer::Kind::kGarbage);
    httplib::Server plain;
    plain.Get(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    sr_test::LocalServer plainServer(plain);
    httplib::SSLServer secure(m_ours.serverCertPath.c_str(), m_ours.serverKeyPath.c_str());
    ASSERT_TRUE(secure.is_valid());
    secure.Post(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    sr_test::LocalServer secureServer(secure);

    struct Row {
        const char* name;
        Transport transport;
        std::string host;
        int port;
        std::string caBundle;
        FailureCause cause;
        std::string logged; // after "request to HOST:PORT failed: "
    };
    const std::string local = "127.0.0.1";
    // Names under the reserved .invalid top-level domain never resolve, so those rows fail before
    // any connection is made.
    const Row rows[] = {
        {"plain, unresolvable name", Transport::kPlain, "service.stonereach.invalid", 8080, "",
         FailureCause::kNameNotResolved, "name not resolved"},
        {"secure, unresolvable name", Transport::kSecure, "service.stonereach.invalid", 8443,
         m_ours.caCertPath, FailureCause::kNameNotResolved, "name not resolved"},
        {"plain, closed port", Transport::kPlain, local, closed.Port(), "", FailureCause::kRefused,
         "connection refused"},
        {"secure, closed port", Transport::kSecure, local, closed.Port(), m_ours.caCertPath,
         FailureCause::kRefused, "connection refused"},
        {"plain, silent listener", Transport::kPlain, local, silent.Port(), "",
         FailureCause::kTimedOut, "timed out"},
        {"secure, silent listener", Transport::kSecure, local, silent.Port(), m_ours.caCertPath,
         FailureCause::kTimedOut, "timed out"},
        {"plain, reset after the request", Transport::kPlain, local, resetting.Port(), "",
         FailureCause::kReset, "connection reset"},
        {"secure, certificate of another CA", Transport::kSecure, local, secureServer.Port(),
         m_other.caCertPath, FailureCause::kTlsCertificate, "TLS certificate not trusted"},
        {"secure, no TLS server", Transport::kSecure, local, garbage.Port(), m_ours.caCertPath,
         FailureCause::kTlsHandshake, "TLS handshake failed"},
        {"plain, server error", Transport::kPlain, local, plainServer.Port(), "",
         FailureCause::kHttpStatus, "HTTP status 500"},
        {"secure, server error", Transport::kSecure, local, secureServer.Port(), m_ours.caCertPath,
         FailureCause::kHttpStatus, "HTTP status 503"},
    };
    for (const Row& row : rows) {
        sr::Settings& settings = sr::Settings::Mutable();
        settings.serviceHost = row.host;
        (row.transport == Transport::kPlain ? settings.httpPort : settings.httpsPort) = row.port;
        sr_test::StatusLines log;

        const NetFailure failure = Request(row.transport, row.caBundle);

        EXPECT_EQ(failure.cause, row.cause) << row.name << ": " << CauseText(failure);
        EXPECT_EQ(failure.Where(), row.host + ":" + std::to_string(row.port)) << row.name;
        const std::string line =
            "request to " + row.host + ":" + std::to_string(row.port) + " failed: " + row.logged;
        const auto& lines = log.Lines();
        // The line may appear anywhere in the log, not only last; the failure message shows the
        // last line to help diagnose a miss.
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
            << row.name << ": no line \"" << line
            << "\" in the log, last: " << (lines.empty() ? std::string() : lines.back());
    }
}

} // namespace
