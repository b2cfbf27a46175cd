/*
 * Tests SecurePost, the HTTPS POST that sends a body as one multipart field, sends the shared
 * HttpSession cookie jar and replaces the jar with the server's cookies. Each test registers
 * handlers on an httplib SSL server signed by a CA made for the test, then Serve starts it and
 * puts its port in the settings, so handlers must be in place first. A second, unrelated CA
 * provides the untrusted-certificate case. StatusLines captures the log lines a failure writes,
 * and the tests compare them line by line.
 */
#include "common/endpoints/request_text.h"
#include "common/http/http_session.h"
#include "common/http/secure_post.h"
#include "common/settings.h"
#include "tests/common/http_test_support.h"
#include "tests/support/test_env.h"
#include "tools/certs/throwaway_ca.h"

#include <filesystem>
#include <optional>

using sr::endpoints::ToBuffer;
using sr::http::CookieJar;
using sr::http::HttpSession;
using sr_test::Bytes;

namespace {

// A TLS server whose certificate comes from a CA made for this test, and a
// second CA that has nothing to do with it.
class SecureTransport : public sr_test::HttpTest {
protected:
    // Both CAs are made afresh per test; the server presents the certificate of ours, so only a
    // client given ours' CA file trusts it.
    void SetUp() override {
        HttpTest::SetUp();
        m_ours = MakeCa("ours");
        m_other = MakeCa("other");
        m_server = std::make_unique<httplib::SSLServer>(m_ours.serverCertPath.c_str(),
                                                        m_ours.serverKeyPath.c_str());
        ASSERT_TRUE(m_server->is_valid());
    }

    // Starts serving; call after the handlers are in place.
    void Serve() {
        // The request path handed to SecurePost carries no host or port, so the port reaches the
        // client through this setting.
        m_running = std::make_unique<sr_test::LocalServer>(*m_server);
        sr::Settings::Mutable().httpsPort = m_running->Port();
    }

    void TearDown() override {
        // The running server is stopped before the base clean-up, in the reverse of the order
        // SetUp and Serve built things.
        m_running.reset();
        HttpTest::TearDown();
    }

    static sr_certs::CaFiles MakeCa(const std::string& name) {
        const std::string folder = sr_test::TestDir() + "/" + name;
        std::filesystem::create_directories(folder);
        sr_certs::CaFiles files;
        std::string error;
        // EXPECT instead of ASSERT, since ASSERT can't be used in a function that returns a value;
        // a failure still fails the test and prints the error.
        EXPECT_TRUE(sr_certs::MakeThrowawayCa(folder, {"localhost", "127.0.0.1"}, files, &error))
            << error;
        return files;
    }

    sr_certs::CaFiles m_ours;
    sr_certs::CaFiles m_other;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::unique_ptr<sr_test::LocalServer> m_running;
};

} // namespace

TEST_F(SecureTransport, PostsOneFormFieldWithTheJarAndTakesTheServersCookies) {
    // Six bytes including a NUL and 0xff; the explicit length is needed because the literal holds
    // an embedded NUL.
    const std::string sent("\x83\xa1"
                           "a\x00\xff",
                           6);
    httplib::MultipartFormData field;
    std::string cookieHeader;
    m_server->Post("/products/27/sign_in.mpac",
                   [&](const httplib::Request& req, httplib::Response& res) {
                       field = req.get_file_value("data");
                       cookieHeader = req.get_header_value("Cookie");
                       res.set_header("Set-Cookie", "session_key=s1; Path=/; HttpOnly");
                       res.set_header("Set-Cookie", "theme=dark");
                       res.set_content(std::string("\x80", 1), "application/x-msgpack");
                   });
    Serve();
    // Two jar cookies must arrive as a single Cookie header, a=1;b=2; with a trailing semicolon.
    HttpSession::Instance().SetCookies({{"a", "1"}, {"b", "2"}});

    wxMemoryBuffer reply;
    ASSERT_TRUE(sr::http::SecurePost(m_ours.caCertPath, "/products/27/sign_in.mpac", ToBuffer(sent),
                                     reply));
    EXPECT_EQ(Bytes(reply), std::string("\x80", 1));
    EXPECT_EQ(field.name, "data");
    EXPECT_EQ(field.content, sent) << "the field holds the bytes as they are, NUL included";
    EXPECT_EQ(field.filename, "");
    EXPECT_EQ(field.content_type, "");
    EXPECT_EQ(cookieHeader, "a=1;b=2;");
    const CookieJar expected{{"session_key", "s1"}, {"theme", "dark"}};
    // Afterwards the jar holds exactly the reply's two cookies: attributes such as Path and
    // HttpOnly are dropped, and the old a and b are gone.
    EXPECT_EQ(HttpSession::Instance().Cookies(), expected);
}

TEST_F(SecureTransport, EmptyJarSendsNoCookie) {
    bool hadCookie = true;
    m_server->Post("/x", [&](const httplib::Request& req, httplib::Response& res) {
        hadCookie = req.has_header("Cookie");
        res.set_content("ok", "text/plain");
    });
    Serve();
    wxMemoryBuffer reply;
    ASSERT_TRUE(sr::http::SecurePost(m_ours.caCertPath, "/x", ToBuffer("d"), reply));
    // An empty jar sends no Cookie header at all, not an empty one.
    EXPECT_FALSE(hadCookie);
}

TEST_F(SecureTransport, FailuresLogTheStatusAndLibcurlsText) {
    m_server->Post("/moved", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/elsewhere");
    });
    m_server->Post("/broken", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("oops", "text/plain");
    });
    m_server->Post("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(4096, 'x'), "text/plain");
    });
    Serve();
    struct Row {
        const char* name;
        std::string path;
        std::string caBundle;
        std::size_t limit;
        const char* logLine;
        const char* cause; // the cause line's, after the host and port
    };
    // Each failure logs libcurl's status and text, then a cause line naming host and port. The
    // redirect fails with 302, the foreign CA and the missing bundle both show status 0, and 4096
    // bytes over a 1024-byte bound fail with status 200.
    const Row rows[] = {
        {"redirect", "/moved", m_ours.caCertPath, sr::http::kMaxReplyBytes, "HTTP[302] No error",
         "HTTP status 302"},
        {"server error", "/broken", m_ours.caCertPath, sr::http::kMaxReplyBytes,
         "HTTP[500] No error", "HTTP status 500"},
        {"certificate of another CA", "/broken", m_other.caCertPath, sr::http::kMaxReplyBytes,
         "HTTP[0] SSL peer certificate or SSH remote key was not OK",
         "TLS certificate not trusted"},
        {"missing CA bundle", "/broken", m_ours.caCertPath + ".missing", sr::http::kMaxReplyBytes,
         "HTTP[0] Problem with the SSL CA cert (path? access rights?)",
         "TLS certificate not trusted"},
        {"reply over the bound", "/big", m_ours.caCertPath, 1024,
         "HTTP[200] Failed writing received data to disk/application", "broken reply"},
    };
    for (const Row& row : rows) {
        // The jar is seeded so that the check after the request proves it was emptied.
        HttpSession::Instance().SetCookies({{"old", "1"}});
        sr_test::StatusLines log;
        wxMemoryBuffer reply;
        EXPECT_FALSE(sr::http::SecurePost(row.caBundle, row.path, ToBuffer("d"), reply,
                                          sr::CancelFlag::Never(), row.limit))
            << row.name;
        // A failed post must leave the reply empty, even for the oversized body.
        EXPECT_EQ(reply.GetDataLen(), 0u) << row.name;
        const std::vector<std::string> lines{
            row.logLine,
            "request to 127.0.0.1:" + std::to_string(m_running->Port()) + " failed: " + row.cause};
        EXPECT_EQ(log.Lines(), lines) << row.name;
        EXPECT_TRUE(HttpSession::Instance().Cookies().empty())
            << row.name << ": the jar is replaced even when the request failed";
    }
}

TEST_F(SecureTransport, PeerThatNeverAnswersTheHandshakeIsLeftAtTheConnectTimeOutOrOnCancel) {
    // A TCP listener that takes the connection and stays silent: the TLS
    // handshake never gets an answer.
    sr_test::RawServer silent("", sr_test::RawServer::Tail::kHoldOpen);
    // A 60-second deadline means only the silence setting or the cancel flag can end the wait.
    sr::Settings::Mutable().httpsPort = silent.Port();
    sr::Settings::Mutable().timings.requestDeadlineSeconds = 60;
    struct Row {
        const char* name;
        int silenceSeconds;
        bool cancel;
        std::vector<std::string> logLines;
    };
    const std::string where = "127.0.0.1:" + std::to_string(silent.Port());
    // A cancel logs only one line with no status; one second of silence logs libcurl's time-out
    // text and then the cause.
    const Row rows[] = {
        {"cancelled", 60, true, {"request cancelled"}},
        {"connect time-out",
         1,
         false,
         {"HTTP[0] Timeout was reached", "request to " + where + " failed: timed out"}},
    };
    for (const Row& row : rows) {
        sr::Settings::Mutable().timings.silenceSeconds = row.silenceSeconds;
        sr_test::StatusLines log;
        sr::CancelFlag cancel;
        wxMemoryBuffer reply;
        const auto start = std::chrono::steady_clock::now();
        bool ok = true;
        {
            // CancelLater sets the flag after 200 ms; the optional is destroyed when the block
            // ends, before the checks run.
            std::optional<sr_test::CancelLater> later;
            if (row.cancel) {
                later.emplace(cancel, std::chrono::milliseconds(200));
            }
            ok = sr::http::SecurePost(m_ours.caCertPath, "/x", ToBuffer("d"), reply, cancel);
        }
        EXPECT_FALSE(ok) << row.name;
        // Far above the bounds in play, only there to turn a hang into a failure.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << row.name;
        EXPECT_EQ(log.Lines(), row.logLines) << row.name;
    }
}
