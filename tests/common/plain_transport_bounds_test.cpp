// The plain transport against servers that stall, flood or lie, and requests
// that their worker cancels: each must end, as a failed request with a status
// line that says why, without the process's memory running away.
#include "common/http/http_session.h"
#include "common/http/plain_request.h"
#include "common/settings.h"
#include "tests/common/http_test_support.h"

#include <chrono>

using sr::http::HttpSession;
using sr::http::PlainOutcome;
using sr_test::OnWorker;
using sr_test::RawServer;

namespace {

using Clock = std::chrono::steady_clock;

// Far above every bound in play, only there to turn a hang into a failure.
constexpr std::chrono::seconds kHang{20};

// Reserves the final size first, so building 100,000 repeats doesn't reallocate along the way.
std::string Repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// A 2 s request deadline and 1 s of allowed silence keep every row well under `kHang`. Trickling
// rows hit the deadline, and a server that stops sending hits the silence rule.
class PlainTransportBounds : public sr_test::HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        sr::Settings::Mutable().timings.requestDeadlineSeconds = 2;
        sr::Settings::Mutable().timings.silenceSeconds = 1;
    }
};

} // namespace

TEST_F(PlainTransportBounds, HostileServersEndAsFailedRequests) {
    const std::string ok = "HTTP/1.0 200 OK\r\n";
    struct Row {
        const char* name;
        std::string answer;
        RawServer::Tail tail;
        std::string tailBytes;
        const char* logLine;
        const char* cause; // the last line's, after the host and port
    };
    // Each row names the first status line and the cause that ends the second line. For example,
    // "4 GiB announced" is refused because 4294967296 is over the 67108864 bound, and it ends in
    // "broken reply".
    const Row rows[] = {
        {"body trickled", ok + "Content-Length: 100\r\n\r\n", RawServer::Tail::kTrickle,
         std::string(100, 'b'), "request deadline passed", "timed out"},
        {"headers trickled", ok, RawServer::Tail::kTrickle, "X-Slow: " + std::string(100, 'h'),
         "request deadline passed", "timed out"},
        {"endless header lines", ok, RawServer::Tail::kEndless, Repeated("X-Flood: 1\r\n", 1000),
         "reply refused: reply head over 100 header lines", "broken reply"},
        {"100,000 headers", ok + Repeated("X-H: v\r\n", 100000) + "\r\nok", RawServer::Tail::kClose,
         "", "reply refused: reply head over 100 header lines", "broken reply"},
        {"4 GiB announced", ok + "Content-Length: 4294967296\r\n\r\n", RawServer::Tail::kEndless,
         std::string(64 * 1024, 'b'), "reply of 4294967296 bytes is over the bound of 67108864",
         "broken reply"},
        {"one endless header line", ok + "X-Big: ", RawServer::Tail::kEndless,
         std::string(64 * 1024, 'a'), "reply refused: reply head over 65536 bytes", "broken reply"},
        {"endless status line", "HTTP/1.0 200 ", RawServer::Tail::kEndless,
         std::string(64 * 1024, 'a'), "reply refused: reply head over 65536 bytes", "broken reply"},
        {"body cut short", ok + "Content-Length: 1000\r\n\r\n0123456789", RawServer::Tail::kClose,
         "", "reply of 10 bytes, 1000 announced", "broken reply"},
        {"silent after the head", ok + "\r\nabc", RawServer::Tail::kHoldOpen, "",
         "no answer from the service for 1 s", "timed out"},
    };
    // A baseline for resident memory, so that each row can be checked for growth instead of
    // absolute size.
    const long startKiB = sr_test::ResidentKiB();
    for (const Row& row : rows) {
        RawServer server(row.answer, row.tail, row.tailBytes);
        sr::Settings::Mutable().httpPort = server.Port();
        sr_test::StatusLines log;
        wxMemoryBuffer reply;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(OnWorker([&] { return sr::http::PlainGet("/", reply); }),
                  PlainOutcome::kRequestFailed)
            << row.name;
        EXPECT_LT(Clock::now() - start, kHang) << row.name;
        // A failed request must leave the reply empty, even when part of a body had already
        // arrived.
        EXPECT_EQ(reply.GetDataLen(), 0u) << row.name;
        const std::vector<std::string> lines{
            row.logLine,
            "request to 127.0.0.1:" + std::to_string(server.Port()) + " failed: " + row.cause};
        // Exactly these two lines, in this order; any extra status line fails the row.
        EXPECT_EQ(log.Lines(), lines) << row.name;
        // 64 * 1024 KiB is 64 MiB of allowed growth. Buffering the 4 GiB announcement or the
        // endless tails would go far past it.
        EXPECT_LT(sr_test::ResidentKiB() - startKiB, 64 * 1024) << row.name;
    }
}

TEST_F(PlainTransportBounds, CancelledRequestEndsPromptly) {
    // Only a cancellation can end these soon: the server never answers and
    // the time rules are far away.
    sr::Settings::Mutable().timings.requestDeadlineSeconds = 60;
    // With both limits at 60 s, only the cancel flag can end the request within the 10 s checked
    // below.
    sr::Settings::Mutable().timings.silenceSeconds = 60;
    RawServer silent("", RawServer::Tail::kHoldOpen);
    sr::Settings::Mutable().httpPort = silent.Port();
    struct Row {
        const char* name;
        bool otherRequestInProgress; // the cancelled one waits for its turn
    };
    const Row rows[] = {{"server never answers", false}, {"waiting for its turn", true}};
    for (const Row& row : rows) {
        std::unique_lock<std::timed_mutex> other;
        if (row.otherRequestInProgress) {
            // Holding the session's request lock stands in for another request in progress, so the
            // cancelled `PlainGet` is still waiting for its turn when the flag is set.
            other = HttpSession::LockForRequest(sr::CancelFlag::Never());
        }
        sr_test::StatusLines log;
        sr::CancelFlag cancel;
        wxMemoryBuffer reply;
        const Clock::time_point start = Clock::now();
        PlainOutcome outcome;
        {
            // The flag is set about 200 ms after this point. The scope ends right after the
            // request returns, before the next row starts.
            const sr_test::CancelLater later(cancel, std::chrono::milliseconds(200));
            outcome = OnWorker([&] { return sr::http::PlainGet("/", reply, cancel); });
        }
        EXPECT_EQ(outcome, PlainOutcome::kRequestFailed) << row.name;
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10)) << row.name;
        // A cancelled request logs only "request cancelled", with no "request to ... failed" line,
        // whether it was waiting or connected.
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"request cancelled"}) << row.name;
    }
}
