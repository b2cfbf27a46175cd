// The pipe stand-in's connections: what passes, how every wait ends (time-out,
// stop request, vanished peer) and how reads keep to their bounds.
#include "platform/named_pipe.h"
#include "platform/pipe_listener.h"
#include "tests/platform/pipe_test_util.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

using platform::PipeConnection;
using platform::PipeResult;
using platform::PipeStop;

// A listener on "Stonereach" and, after Connect, both ends of one connection.
// Public, since the rows of the stalled-wait table drive it too.
class PipeTest : public testing::Test {
public:
    // Each test gets its own listener on the pipe name, and SetUp prints Create's error text when
    // it returns null.
    void SetUp() override {
        std::string error;
        listener = platform::PipeListener::Create("Stonereach", &error);
        ASSERT_TRUE(listener) << error;
    }

    // Connects the game end, then accepts it on the launcher end, each with a 1000 ms limit. The
    // rows of ReadsKeepToTheirBound call it once per row, so each row starts on a new connection.
    void Connect() {
        ASSERT_EQ(platform::ConnectToPipe("Stonereach", 1000, game), PipeResult::kOk);
        ASSERT_EQ(listener->WaitForClient(1000, launcher), PipeResult::kOk);
    }

    std::unique_ptr<platform::PipeListener> listener;
    PipeConnection game;
    PipeConnection launcher;
};

TEST_F(PipeTest, CarriesRawBytesAndFramesBothWaysAndNamesThePeer) {
    Connect();
    // Both ends live in this one process, so each names the test's own pid and effective user as
    // its peer.
    EXPECT_EQ(launcher.PeerPid(), ::getpid());
    EXPECT_EQ(launcher.PeerUser().value, static_cast<std::uint64_t>(::geteuid()));
    EXPECT_EQ(game.PeerPid(), ::getpid());

    ASSERT_EQ(launcher.Write("5e1a0f", 6, 1000), PipeResult::kOk);
    char name[32];
    std::size_t got = 0;
    ASSERT_EQ(game.ReadSome(name, sizeof name, got, 1000), PipeResult::kOk);
    EXPECT_EQ(std::string(name, got), "5e1a0f");

    // A frame is a 4-byte little-endian length and then the body. "Start" is 5 bytes, so the wire
    // carries 05 00 00 00 and then the text, 9 bytes in all.
    ASSERT_EQ(launcher.WriteFrame("Start", 5, 1000), PipeResult::kOk);
    char wire[9];
    ASSERT_EQ(game.ReadExact(wire, sizeof wire, 1000), PipeResult::kOk);
    EXPECT_EQ(std::string(wire, sizeof wire), std::string("\x05\x00\x00\x00Start", 9));

    // body starts non-empty to show that ReadFrame replaces it rather than appending.
    std::string body = "stale";
    // Two frames in one write: a 7-byte body "Receive", then a zero length, 15 bytes in all.
    ASSERT_EQ(game.Write("\x07\x00\x00\x00Receive\x00\x00\x00\x00", 15, 1000), PipeResult::kOk);
    ASSERT_EQ(launcher.ReadFrame(body, 64, 1000), PipeResult::kOk);
    EXPECT_EQ(body, "Receive");
    ASSERT_EQ(launcher.ReadFrame(body, 64, 1000), PipeResult::kOk);
    EXPECT_EQ(body, "") << "an empty frame is a frame";
}

TEST_F(PipeTest, ReadsKeepToTheirBound) {
    Connect();
    // ReadSome hands over at most the buffer size, here 32 of the 100 bytes sent.
    ASSERT_EQ(game.Write(std::string(100, 'x').data(), 100, 1000), PipeResult::kOk);
    char buffer[32];
    std::size_t got = 0;
    ASSERT_EQ(launcher.ReadSome(buffer, sizeof buffer, got, 1000), PipeResult::kOk);
    EXPECT_EQ(got, 32u);

    const struct {
        const char* name;
        std::string sent;
        PipeResult expected;
    } rows[] = {
        {"body at the bound", std::string("\x40\x00\x00\x00", 4) + std::string(64, 'b'),
         PipeResult::kOk},
        {"one byte over", std::string("\x41\x00\x00\x00", 4) + std::string(65, 'b'),
         PipeResult::kRefused},
        {"4 GiB - 1 announced", "\xff\xff\xff\xff", PipeResult::kRefused},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Connect();
        ASSERT_EQ(game.Write(row.sent.data(), row.sent.size(), 1000), PipeResult::kOk);
        std::string body;
        // The bound of 64 applies to the body. A prefix of 0x40 (64) passes and 0x41 (65) is
        // refused. The 0xffffffff header is refused on its own, with no body sent.
        EXPECT_EQ(launcher.ReadFrame(body, 64, 1000), row.expected);
        EXPECT_EQ(body.size(), row.expected == PipeResult::kOk ? 64u : 0u);
    }
}

TEST_F(PipeTest, APeerThatVanishesMidFrameEndsReadsAndWritesWithoutASignal) {
    Connect();
    // The header announces 10 bytes, but only 3 follow before the game end closes.
    ASSERT_EQ(game.Write("\x0a\x00\x00\x00"
                         "abc",
                         7, 1000),
              PipeResult::kOk);
    game.Close();
    std::string body;
    // The read reports the vanished peer instead of waiting out its limit. The write that follows
    // returns kPeerGone instead of the process being stopped by a signal.
    EXPECT_EQ(launcher.ReadFrame(body, 64, 1000), PipeResult::kPeerGone);
    EXPECT_EQ(launcher.Write("StartService", 12, 1000), PipeResult::kPeerGone);
    launcher.Close();
    EXPECT_EQ(launcher.Write("x", 1, 1000), PipeResult::kFailed) << "a closed end refuses work";
}

// Each wait the hand-shake makes, against a peer that never does its part.
struct StalledWait {
    const char* name;
    // run gets the fixture, a limit in ms and the stop check, and returns how its one wait ended.
    std::function<PipeResult(PipeTest&, int timeoutMs, const PipeStop& stop)> run;
};

class StalledWaitTest : public PipeTest, public testing::WithParamInterface<StalledWait> {};

TEST_P(StalledWaitTest, EndsAtItsTimeOut) {
    // With no stop request, the 50 ms limit is all that can end the wait.
    EXPECT_EQ(GetParam().run(*this, 50, PipeStop{}), PipeResult::kTimedOut);
}

TEST_P(StalledWaitTest, EndsPromptlyWhenAnotherThreadAsksItToStop) {
    std::atomic<bool> stop{false};
    std::thread owner([&] {
        // The stop comes after about 50 ms, far short of the 30000 ms limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop = true;
    });
    // Only the stop request ends the wait this early; a wait that ignores it
    // reports its time-out instead.
    const PipeResult result = GetParam().run(*this, 30000, [&] { return stop.load(); });
    owner.join();
    EXPECT_EQ(result, PipeResult::kCancelled);
}

PipeResult WaitForNobody(PipeTest& test, int timeoutMs, const PipeStop& stop) {
    PipeConnection client;
    return test.listener->WaitForClient(timeoutMs, client, stop);
}

PipeResult ReadFromSilentPeer(PipeTest& test, int timeoutMs, const PipeStop& stop) {
    test.Connect();
    std::string body;
    return test.launcher.ReadFrame(body, 64, timeoutMs, stop);
}

PipeResult ReadLengthWithoutBody(PipeTest& test, int timeoutMs, const PipeStop& stop) {
    test.Connect();
    // Announces an 18-byte body and sends none, so the read stalls after the header.
    test.game.Write("\x12\x00\x00\x00", 4, 1000);
    std::string body;
    return test.launcher.ReadFrame(body, 64, timeoutMs, stop);
}

PipeResult WriteToPeerThatNeverReads(PipeTest& test, int timeoutMs, const PipeStop& stop) {
    test.Connect();
    // 8 << 20 is 8 MiB, and with nobody reading the write cannot finish.
    const std::string flood(8 << 20, 'f');
    return test.launcher.Write(flood.data(), flood.size(), timeoutMs, stop);
}

PipeResult ConnectToAbsentPipe(PipeTest&, int timeoutMs, const PipeStop& stop) {
    PipeConnection client;
    // No listener takes this name, so the connect can only end by time-out or stop.
    return platform::ConnectToPipe("Absent", timeoutMs, client, stop);
}

INSTANTIATE_TEST_SUITE_P(Pipe, StalledWaitTest,
                         testing::Values(StalledWait{"NoClient", WaitForNobody},
                                         StalledWait{"SilentPeer", ReadFromSilentPeer},
                                         StalledWait{"LengthWithoutBody", ReadLengthWithoutBody},
                                         StalledWait{"PeerNeverReads", WriteToPeerThatNeverReads},
                                         StalledWait{"NoListener", ConnectToAbsentPipe}),
                         [](const testing::TestParamInfo<StalledWait>& row) {
                             // The row's name becomes the test-name suffix, as in
                             // Pipe/StalledWaitTest.EndsAtItsTimeOut/NoClient.
                             return std::string(row.param.name);
                         });

} // namespace
