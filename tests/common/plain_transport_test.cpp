/*
 * Tests `PlainGet` and `PlainPost` end to end against local servers. A `RawServer` answers fixed
 * bytes and records each request it receives; an httplib server is used where the test needs
 * handlers. The tests check the exact request bytes, the cookie header built from `HttpSession`'s
 * jar, and how accepted replies replace the jar. They also check that failed requests hand on no
 * body and that the status line decides acceptance. Each request runs on a worker thread, and the
 * last test shows that the session lock serializes requests from two workers.
 */
#include "common/endpoints/request_text.h"
#include "common/http/http_session.h"
#include "common/http/plain_request.h"
#include "common/settings.h"
#include "tests/common/http_test_support.h"

#include <algorithm>
#include <condition_variable>

using sr::endpoints::ToBuffer;
using sr::http::CookieJar;
using sr::http::HttpSession;
using sr::http::PlainOutcome;
using sr_test::Bytes;
using sr_test::OnWorker;
using sr_test::RawServer;

namespace {

// A minimal accepted reply: HTTP/1.0 with a 2-byte body "ok".
const char kOkReply[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";

class PlainTransport : public sr_test::HttpTest {
protected:
    // The plain transport reads its port from the global settings, so each test points it at its
    // own server here.
    void UsePort(int port) { sr::Settings::Mutable().httpPort = port; }
};

} // namespace

TEST_F(PlainTransport, PostGoesOutAsHttp10WithTheFixedHeadersAndTheRawBody) {
    RawServer server(kOkReply);
    UsePort(server.Port());
    HttpSession::Instance().SetCookies({{"sid", "abc"}});
    const std::string body("\x81\xa1k\xa1v", 5);
    wxMemoryBuffer reply;
    const PlainOutcome outcome =
        OnWorker([&] { return sr::http::PlainPost("/products/27/x.mpac", ToBuffer(body), reply); });
    ASSERT_EQ(outcome, PlainOutcome::kBody);
    EXPECT_EQ(Bytes(reply), "ok");

    // The bytes the service has always received, headers in this order; the
    // body goes out raw, never as multipart.
    ASSERT_EQ(server.Requests().size(), 1u);
    // Headers go out in this fixed order, and COOKIE is written in upper case. Content-Length is 5
    // because that is the size of the raw body, which follows the blank line unchanged.
    EXPECT_EQ(server.Requests()[0], "POST /products/27/x.mpac HTTP/1.0\r\n"
                                    "COOKIE: sid=abc;\r\n"
                                    "Content-Length: 5\r\n"
                                    "Content-type: text/html; charset=utf-8\r\n"
                                    "Host: 127.0.0.1:" +
                                        std::to_string(server.Port()) +
                                        "\r\n"
                                        "User-Agent: wxWidgets 3.1.0\r\n"
                                        "\r\n" +
                                        body);
}

TEST_F(PlainTransport, CookieHeaderCarriesTheJarAndIsAbsentWhenItIsEmpty) {
    struct Row {
        const char* name;
        CookieJar jar;
        const char* expected; // the whole header line, or null for none
    };
    // Each pair is written as name=value followed by ';', with no spaces, including after the last
    // pair.
    const Row rows[] = {
        {"two cookies", {{"a", "1"}, {"b", "2"}}, "\r\nCOOKIE: a=1;b=2;\r\n"},
        {"empty jar", {}, nullptr},
    };
    for (const Row& row : rows) {
        RawServer server(kOkReply);
        UsePort(server.Port());
        HttpSession::Instance().SetCookies(row.jar);
        wxMemoryBuffer reply;
        ASSERT_EQ(OnWorker([&] { return sr::http::PlainGet("/", reply); }), PlainOutcome::kBody)
            << row.name;
        const std::string request = server.Requests().at(0);
        if (row.expected) {
            EXPECT_NE(request.find(row.expected), std::string::npos) << row.name << ":\n"
                                                                     << request;
        } else {
            // The search is case-insensitive, so no cookie header of any spelling may appear when
            // the jar is empty.
            wxString lower = wxString::FromUTF8(request).Lower();
            EXPECT_EQ(lower.Find("cookie"), wxNOT_FOUND) << row.name << ":\n" << request;
        }
    }
}

TEST_F(PlainTransport, JarBecomesTheCookiesOfTheLastAcceptedReply) {
    httplib::Server service;
    // Only the name and value enter the jar; attributes such as Path and HttpOnly are dropped.
    service.Get("/set", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "sid=abc; Path=/; HttpOnly");
        res.set_header("Set-Cookie", "lang=ja");
        res.set_content("ok", "text/plain");
    });
    service.Get("/plain", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain");
    });
    // The cookie on a 404 is never taken, because the reply is refused.
    service.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_header("Set-Cookie", "ignored=1");
    });
    sr_test::LocalServer running(service);
    UsePort(running.Port());

    struct Step {
        const char* path;
        PlainOutcome outcome;
        CookieJar jar; // afterwards
    };
    HttpSession::Instance().SetCookies({{"old", "1"}});
    // "/set" replaces the jar entirely, so "old" is gone. A refused "/missing" leaves the jar as
    // it was. An accepted reply with no Set-Cookie, "/plain", empties the jar.
    const Step steps[] = {
        {"/set", PlainOutcome::kBody, {{"lang", "ja"}, {"sid", "abc"}}},
        {"/missing", PlainOutcome::kRequestFailed, {{"lang", "ja"}, {"sid", "abc"}}},
        {"/plain", PlainOutcome::kBody, {}},
        {"/missing", PlainOutcome::kRequestFailed, {}},
    };
    for (const Step& step : steps) {
        wxMemoryBuffer reply;
        EXPECT_EQ(OnWorker([&] { return sr::http::PlainGet(step.path, reply); }), step.outcome)
            << step.path;
        EXPECT_EQ(HttpSession::Instance().Cookies(), step.jar) << "after " << step.path;
        if (step.outcome != PlainOutcome::kBody) {
            EXPECT_EQ(reply.GetDataLen(), 0u) << "a failed request hands on no body";
        }
    }
}

// Resolution fails before any reply exists, so the jar is kept and the outcome is
// `kHostNotResolved` instead of `kRequestFailed`.
TEST_F(PlainTransport, UnresolvableHostKeepsTheJar) {
    sr::Settings::Mutable().serviceHost = "nonexistent.invalid";
    const CookieJar jar{{"sid", "abc"}};
    HttpSession::Instance().SetCookies(jar);
    wxMemoryBuffer reply;
    EXPECT_EQ(OnWorker([&] { return sr::http::PlainGet("/", reply); }),
              PlainOutcome::kHostNotResolved);
    EXPECT_EQ(HttpSession::Instance().Cookies(), jar);
}

TEST_F(PlainTransport, RequestAfterAFailedPostCarriesNothingOfIt) {
    RawServer refusing("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    const sr_test::ClosedPort closed;
    struct Row {
        const char* name;
        int port; // where the POST goes
    };
    // One POST gets a refusing reply and the other never connects; both must leave nothing behind
    // for the next request.
    const Row rows[] = {
        {"POST refused with 404", refusing.Port()},
        {"POST that found no server", closed.Port()},
    };
    for (const Row& row : rows) {
        UsePort(row.port);
        HttpSession::Instance().SetCookies({{"sid", "abc"}});
        wxMemoryBuffer reply;
        ASSERT_EQ(OnWorker([&] { return sr::http::PlainPost("/up", ToBuffer("12345"), reply); }),
                  PlainOutcome::kRequestFailed)
            << row.name;

        // The GET must not inherit the POST's body, length or cookie (the jar
        // is empty now: the client never accepted a reply).
        RawServer server(kOkReply);
        UsePort(server.Port());
        // The same `reply` buffer is reused, so the check below also shows that the failed POST
        // left no state in the next request.
        ASSERT_EQ(OnWorker([&] { return sr::http::PlainGet("/next", reply); }), PlainOutcome::kBody)
            << row.name;
        // There is no Content-Length and no COOKIE line: the GET carries no body, and the jar is
        // empty.
        EXPECT_EQ(server.Requests().at(0), "GET /next HTTP/1.0\r\n"
                                           "Content-type: text/html; charset=utf-8\r\n"
                                           "Host: 127.0.0.1:" +
                                               std::to_string(server.Port()) +
                                               "\r\n"
                                               "User-Agent: wxWidgets 3.1.0\r\n"
                                               "\r\n")
            << row.name;
    }
}

TEST_F(PlainTransport, OverLongBrokenOrStalledRepliesFail) {
    // One second of silence ends the "falls silent" row quickly; the "announces" row never waits,
    // because its length is refused outright.
    sr::Settings::Mutable().timings.silenceSeconds = 1;
    struct Row {
        const char* name;
        std::string answer;
        RawServer::Tail tail;
        std::size_t limit;
    };
    // "never ends" uses a 1 MiB limit, so the endless body is cut off at that size instead of at
    // the default bound.
    const Row rows[] = {
        {"announces more than the bound", "HTTP/1.0 200 OK\r\nContent-Length: 67108865\r\n\r\nabc",
         RawServer::Tail::kHoldOpen, sr::http::kMaxReplyBytes},
        {"never ends", "HTTP/1.0 200 OK\r\n\r\n", RawServer::Tail::kEndless, 1 << 20},
        {"ends before its length", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc",
         RawServer::Tail::kClose, sr::http::kMaxReplyBytes},
        {"falls silent", "HTTP/1.0 200 OK\r\n\r\nabc", RawServer::Tail::kHoldOpen,
         sr::http::kMaxReplyBytes},
        {"status 500", "HTTP/1.0 500 Oops\r\nContent-Length: 0\r\n\r\n", RawServer::Tail::kClose,
         sr::http::kMaxReplyBytes},
    };
    for (const Row& row : rows) {
        RawServer server(row.answer, row.tail);
        UsePort(server.Port());
        wxMemoryBuffer reply;
        EXPECT_EQ(OnWorker([&] {
                      return sr::http::PlainGet("/", reply, sr::CancelFlag::Never(), row.limit);
                  }),
                  PlainOutcome::kRequestFailed)
            << row.name;
        EXPECT_EQ(reply.GetDataLen(), 0u) << row.name;
    }
}

// The code must be exactly three digits between 100 and 399 after an "HTTP/" version. 099 is below
// the range, 2000 has four digits, "OK" has no code, and "ICY" is not HTTP.
TEST_F(PlainTransport, StatusLineDecidesWhetherTheReplyIsTaken) {
    struct Row {
        const char* statusLine;
        PlainOutcome outcome;
    };
    const Row rows[] = {
        {"HTTP/1.0 100 Continue", PlainOutcome::kBody},
        {"HTTP/1.1 302 Found", PlainOutcome::kBody},
        {"HTTP/1.0 399", PlainOutcome::kBody},
        {"HTTP/1.0 400 Bad Request", PlainOutcome::kRequestFailed},
        {"HTTP/1.0 099 Low", PlainOutcome::kRequestFailed},
        {"HTTP/1.0 2000 Long", PlainOutcome::kRequestFailed},
        {"HTTP/1.0 OK", PlainOutcome::kRequestFailed},
        {"ICY 200 OK", PlainOutcome::kRequestFailed},
    };
    for (const Row& row : rows) {
        RawServer server(std::string(row.statusLine) + "\r\nContent-Length: 2\r\n\r\nok");
        UsePort(server.Port());
        wxMemoryBuffer reply;
        EXPECT_EQ(OnWorker([&] { return sr::http::PlainGet("/", reply); }), row.outcome)
            << row.statusLine;
    }
}

// Without Content-Length the body ends when the server closes. 200,000 bytes spans several reads.
TEST_F(PlainTransport, BodyWithoutLengthIsReadToTheConnectionsEnd) {
    const std::string body(200000, 'b');
    RawServer server("HTTP/1.0 200 OK\r\n\r\n" + body);
    UsePort(server.Port());
    wxMemoryBuffer reply;
    ASSERT_EQ(OnWorker([&] { return sr::http::PlainGet("/", reply); }), PlainOutcome::kBody);
    EXPECT_EQ(Bytes(reply), body);
}

TEST_F(PlainTransport, RequestsOfTwoWorkersTakeTurns) {
    // A worker whose wait was aborted may still be mid-request when the next
    // one starts; the shared client must serve them one after the other.
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    int arrived = 0, inFlight = 0, most = 0;
    httplib::Server http;
    // The handler counts arrivals and records the highest number of concurrent requests in `most`.
    // It then blocks, for at most 10 s, until the test sets `open`.
    http.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock<std::mutex> guard(lock);
        ++arrived;
        most = std::max(most, ++inFlight);
        changed.notify_all();
        changed.wait_for(guard, std::chrono::seconds(10), [&] { return open; });
        --inFlight;
        res.set_content("ok", "text/plain");
    });
    sr_test::LocalServer server(http);
    UsePort(server.Port());

    wxMemoryBuffer firstReply, secondReply;
    PlainOutcome first = PlainOutcome::kRequestFailed, second = PlainOutcome::kRequestFailed;
    // A plain thread is used here instead of `OnWorker`, so the test thread stays free to watch
    // the server while both requests are pending.
    std::thread firstWorker([&] { first = sr::http::PlainGet("/slow", firstReply); });
    {
        std::unique_lock<std::mutex> guard(lock);
        // The second worker is started only after the first request is inside the handler, so the
        // second can only be held back by the session lock.
        ASSERT_TRUE(
            changed.wait_for(guard, std::chrono::seconds(10), [&] { return arrived == 1; }));
    }
    std::thread secondWorker([&] { second = sr::http::PlainGet("/slow", secondReply); });
    {
        std::unique_lock<std::mutex> guard(lock);
        // The wait must time out, because the second request may not reach the server for 500 ms
        // while the first one is held open.
        EXPECT_FALSE(changed.wait_for(guard, std::chrono::milliseconds(500), [&] {
            return arrived == 2;
        })) << "the second request reached the server while the first was in progress";
    }
    // `WaitUntilIdle` returns false when a request is still in progress after its wait.
    EXPECT_FALSE(HttpSession::WaitUntilIdle(std::chrono::milliseconds(50)));
    {
        std::lock_guard<std::mutex> guard(lock);
        // `open` is set under the lock so the handler's predicate sees it. The notification then
        // releases the first request, and after that the second one.
        open = true;
    }
    changed.notify_all();
    firstWorker.join();
    secondWorker.join();
    EXPECT_EQ(first, PlainOutcome::kBody);
    EXPECT_EQ(second, PlainOutcome::kBody);
    // A peak of 1 shows the two requests never ran inside the server at the same time.
    EXPECT_EQ(most, 1);
    EXPECT_TRUE(HttpSession::WaitUntilIdle(std::chrono::milliseconds(50)));
}
