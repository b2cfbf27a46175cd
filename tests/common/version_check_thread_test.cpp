// The version check worker: the order and content of its notifications for
// each outcome, its minimum duration, a missing executable, an owner that goes
// away, and the request it makes of a real HTTP server.
#include "common/app_error.h"
#include "common/msgpack/mp_writer.h"
#include "common/settings.h"
#include "common/versioncheck/version_check_thread.h"
#include "tests/common/http_test_support.h"
#include "tests/support/test_env.h"
#include "tests/support/thread_event_recorder.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using sr::endpoints::CallResult;
using sr::endpoints::NextPatchReply;

namespace {

// Records the check's notices as [state returnCode "answer"], a failure's as
// [state 0 "the failed request's peer"].
struct Recorder : sr_test::JobRecorder<VersionCheckJob> {
    // Maps each notice to the fields Summary prints, plus appError, which the HTTP test reads back
    // through Notices().
    Recorder()
        : JobRecorder([](const VersionCheckNotice& notice) {
              const VersionCheckJob::Result& result = notice.result;
              return Fields{result.returnCode,
                            notice.state == VersionCheckState::kFailed
                                ? wxString::FromUTF8(result.networkCause.Where())
                                : result.answer,
                            result.appError};
          }) {}
};

// MD5 of the four bytes "game" (md5sum), the content of the test's executable.
const char kGameMd5[] = "c8d46d341bea4fd5bff866a65ff8aea9";

// Writes the same four bytes on every call, so every test that hashes this file gets kGameMd5.
std::string MakeExecutable() {
    const std::string path = sr_test::TestDir() + "/install/game/game.exe";
    sr_test::WriteFile(path, "game");
    return path;
}

// Starts a worker for the recorder and waits until it has ended.
void RunCheck(
    Recorder& owner, const std::string& executable,
    VersionCheckThread::CheckCall check = [](auto&... a) {
        // By default the worker makes the real CheckNextPatch request, which the HTTP tests rely
        // on; the other tests pass a lambda that fills in the reply directly.
        return sr::endpoints::CheckNextPatch(a...);
    }) {
    ASSERT_TRUE(owner.Start([&](std::shared_ptr<sr::OwnerLink> link) {
        // The factory captures executable and check by reference; both live for the whole of
        // RunCheck.
        return std::make_unique<VersionCheckThread>(std::move(link), executable, check);
    }));
    // The summaries and notices below are read only after this wait has succeeded.
    ASSERT_TRUE(owner.WaitForWorkerEnd()) << "the version check worker did not end";
}

// The "isSuccess" lines among the logged ones, joined with "|".
std::string SuccessLines(const sr_test::WorkerLogLines& log) {
    std::string out;
    for (const std::string& line : log.Lines()) {
        // rfind from position 0 matches only a line that starts with isSuccess.
        if (line.rfind("isSuccess", 0) == 0) {
            // Two matching lines "isSuccess: 1" and "isSuccess: 0" would give "isSuccess:
            // 1|isSuccess: 0".
            out += (out.empty() ? "" : "|") + line;
        }
    }
    return out;
}

class VersionCheckThreadTest : public testing::Test {
protected:
    void SetUp() override {
        // Switches the minimum duration off so each run does not take 3000 ms; the test about the
        // minimum sets it again.
        sr::Settings::Mutable().timings.workerMinimumMs = 0;
        // Clears the process-wide error code so a test that sets it cannot affect the next one.
        sr::SetAppError(sr::kErrNone, wxString());
    }
};

TEST_F(VersionCheckThreadTest, NotifiesInOrderForEachOutcome) {
    struct Row {
        const char* name;
        CallResult result;
        NextPatchReply reply;
        const char* expected;
        const char* logged; // the "isSuccess" line, if any
    };
    // The first notice is the same [1 0 ""] in every row. On kDone, the final answer joins md5,
    // version and url with commas, so an empty reply gives ",,", while the url field of the second
    // row itself contains a comma.
    const Row rows[] = {
        {"current", CallResult::kDone, {0, "", "", ""}, R"([1 0 ""] [4 0 ",,"])", "isSuccess: 1"},
        {"newer version",
         CallResult::kDone,
         {1, "0123456789abcdef0123456789abcdef", "1.0.2", "http://a/p.exe,http://b/p.exe"},
         R"([1 0 ""] [4 1 "0123456789abcdef0123456789abcdef,1.0.2,http://a/p.exe,http://b/p.exe"])",
         "isSuccess: 1"},
        {"unknown executable",
         CallResult::kDone,
         {3, "", "", ""},
         R"([1 0 ""] [4 3 ",,"])",
         "isSuccess: 1"},
        {"reply without url",
         CallResult::kReplyUnusable,
         {1, "d", "v", ""},
         R"([1 0 ""] [3 0 ""])",
         "isSuccess: 0"},
        {"request failed", CallResult::kRequestFailed, {}, R"([1 0 ""] [3 0 ""])", ""},
        {"host not resolved", CallResult::kHostNotResolved, {}, R"([1 0 ""] [3 0 ""])", ""},
    };
    const std::string executable = MakeExecutable();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One per row, so SuccessLines reads only the lines logged during this row's run.
        sr_test::WorkerLogLines log;
        Recorder owner;
        std::string digest;
        RunCheck(owner, executable,
                 [&](const wxString& md5, NextPatchReply& reply, const sr::CancelFlag&) {
                     // Captures the digest the worker computed, to show it hashed the executable's
                     // content.
                     digest = md5.utf8_string();
                     reply = row.reply;
                     return row.result;
                 });
        EXPECT_EQ(owner.Summary(), row.expected);
        EXPECT_EQ(digest, kGameMd5);
        // Only rows where a reply came back log an isSuccess line: 1 when the reply was used, 0
        // when it was unusable; request and resolution failures log none.
        EXPECT_EQ(SuccessLines(log), row.logged);
    }
}

TEST_F(VersionCheckThreadTest, ReportsNoEarlierThanTheMinimumEvenWhenTheReplyIsImmediate) {
    // 3000 ms is the shipped default minimum.
    sr::Settings::Mutable().timings.workerMinimumMs = 3000;
    Recorder owner;
    RunCheck(owner, MakeExecutable(),
             [](const wxString&, NextPatchReply& reply, const sr::CancelFlag&) {
                 reply = {0, "", "", ""};
                 return CallResult::kDone;
             });
    ASSERT_EQ(owner.Summary(), R"([1 0 ""] [4 0 ",,"])");
    // Index 1 is the final notice; its time must reach the minimum even though the reply came back
    // at once.
    EXPECT_GE(owner.Notices()[1].after, 3000ms);
}

TEST_F(VersionCheckThreadTest, MissingExecutableSendsNothingAndDoesNotWaitTheMinimum) {
    // A minimum far beyond the wait of RunCheck: the worker must not sit it out.
    sr::Settings::Mutable().timings.workerMinimumMs = 600000;
    // A preset error, to show that the worker neither clears nor overwrites it.
    sr::SetAppError(sr::kErrVersionMissing, wxString());
    Recorder owner;
    int requests = 0;
    // This test does not create the executable at this path.
    RunCheck(owner, sr_test::TestDir() + "/install/game/game.exe",
             [&](const wxString&, NextPatchReply&, const sr::CancelFlag&) {
                 ++requests;
                 return CallResult::kDone;
             });
    // With the file missing, the second notice takes a state of its own, and no request is made.
    EXPECT_EQ(owner.Summary(), R"([1 0 ""] [2 0 ""])");
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(sr::GetAppErrorCode(), sr::kErrVersionMissing) << "error state left alone";
}

TEST_F(VersionCheckThreadTest, AnOwnerThatStopsTheJobGetsNothingMoreAndACancelledResult) {
    Recorder owner;
    std::atomic<bool> asked{false};
    ASSERT_TRUE(owner.Start([&](std::shared_ptr<sr::OwnerLink> link) {
        return std::make_unique<VersionCheckThread>(
            std::move(link), MakeExecutable(),
            [&asked](const wxString&, NextPatchReply& reply, const sr::CancelFlag& cancel) {
                // Set before the long sleep, so the test thread knows the worker is already inside
                // the request.
                asked = true;
                // A request that only the cancellation ends.
                cancel.SleepFor(std::chrono::minutes(1));
                reply = {1, "d", "v", "u"};
                // The result returned after the cancel is a request failure, yet Stop is expected
                // to report kCancelled instead.
                return CallResult(CallResult::kRequestFailed, sr::kErrRequestFailed);
            });
    }));
    // Waits for the worker to enter the request, so Stop always meets a request in progress.
    while (!asked) {
        std::this_thread::sleep_for(1ms);
    }
    const auto before = std::chrono::steady_clock::now();
    // Called from the test thread while the worker sleeps; it has to end the wait, join the worker
    // and hand back the final notice.
    const VersionCheckNotice& result = owner.Job().Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << "the cancel did not end the wait";
    EXPECT_EQ(result.state, VersionCheckState::kCancelled);
    EXPECT_FALSE(owner.Job().Running()) << "the worker was not joined";
    // Delivers whatever notices were queued before they are counted.
    owner.Pump();
    // Only "started" can have arrived, dispatched before the owner stopped.
    EXPECT_LE(owner.Notices().size(), 1u) << owner.Summary();
}

// The whole way to a real HTTP server: the request the worker makes, and what
// it makes of the replies.
class VersionCheckOverHttp : public sr_test::HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        sr::Settings::Mutable().timings.workerMinimumMs = 0;
    }
};

// Builds a MessagePack map with md5, return_code 1, an optional url and version for the server to
// send; the header count follows the number of pairs, 4 with url and 3 without.
std::string PatchReply(bool withUrl) {
    sr::mp::Writer reply;
    reply.MapHeader(withUrl ? 4 : 3);
    reply.Raw(std::string("md5"));
    reply.Raw(std::string("00112233445566778899aabbccddeeff"));
    reply.Raw(std::string("return_code"));
    reply.Int(1);
    if (withUrl) {
        reply.Raw(std::string("url"));
        reply.Raw(std::string("http://127.0.0.1/patches/p1.exe"));
    }
    reply.Raw(std::string("version"));
    reply.Raw(std::string("1.0.1"));
    return reply.Bytes();
}

TEST_F(VersionCheckOverHttp, AsksForTheNextPatchOfTheExecutablesDigest) {
    struct Row {
        const char* name;
        std::string body;
        const char* expected;
        int code;
    };
    // code is the application error expected on the final notice, while the process-wide code must
    // stay kErrNone in every row.
    const Row rows[] = {
        {"newer version", PatchReply(true),
         R"([1 0 ""] [4 1 "00112233445566778899aabbccddeeff,1.0.1,http://127.0.0.1/patches/p1.exe"])",
         sr::kErrNone},
        {"newer version without url", PatchReply(false), R"([1 0 ""] [3 0 ""])", 0x59},
        {"not MessagePack", "\xc1", R"([1 0 ""] [3 0 ""])", 0x58},
    };
    const std::string executable = MakeExecutable();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> targets;
        // A fresh server for each row, recording each request's method and target.
        httplib::Server server;
        server.Get("/products/27/patches/next.mpac",
                   [&](const httplib::Request& req, httplib::Response& res) {
                       targets.push_back(req.method + " " + req.target);
                       sr_test::ReplyMsgpack(res, row.body);
                   });
        std::unique_ptr<sr_test::LocalServer> serving(new sr_test::LocalServer(server));
        // The worker builds its URL from the shared Settings, so the port must be set before
        // RunCheck.
        sr::Settings::Mutable().httpPort = serving->Port();
        sr::SetAppError(sr::kErrNone, wxString());
        Recorder owner;

        RunCheck(owner, executable);
        serving.reset(); // joins the server's thread, so `targets` is complete

        EXPECT_EQ(owner.Summary(), row.expected);
        EXPECT_EQ(sr::GetAppErrorCode(), sr::kErrNone)
            << "a worker leaves the process-wide code alone";
        ASSERT_FALSE(owner.Notices().empty());
        EXPECT_EQ(owner.Notices().back().appError, row.code) << "the final notice carries the code";
        // Exactly one GET per run, carrying the executable's MD5 as the md5 query parameter.
        EXPECT_EQ(targets, std::vector<std::string>{"GET /products/27/patches/next.mpac?md5=" +
                                                    std::string(kGameMd5)});
    }
}

} // namespace
