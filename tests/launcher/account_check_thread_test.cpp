// The sign-in job: the order and content of its notices for each outcome
// (the failure's code in the final one), its minimum duration, an owner that
// stops it, and the request it makes of a real HTTPS server.
#include "common/app_error.h"
#include "common/http/http_session.h"
#include "common/msgpack/mp_writer.h"
#include "common/settings.h"
#include "common/worker/network_scope.h"
#include "launcher/src/core/signin/account_check_thread.h"
#include "tests/support/local_server.h"
#include "tests/support/test_env.h"
#include "tests/support/thread_event_recorder.h"
#include "tools/certs/throwaway_ca.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using sr::endpoints::CallResult;
using sr::endpoints::SignInReply;

namespace {

// Records the sign-in's notices as [state returnCode "text"]: the user name
// of kReplyRead, the session key of kResult, the failed request's peer.
struct Recorder : sr_test::JobRecorder<SignInJob> {
    Recorder()
        : JobRecorder([](const SignInNotice& notice) {
              const SignInJob::Result& result = notice.result;
              wxString text;
              switch (notice.state) {
              case SignInState::kReplyRead:
                  text = result.userName;
                  break;
              case SignInState::kResult:
                  text = result.sessionKey;
                  break;
              case SignInState::kFailed:
                  text = wxString::FromUTF8(result.networkCause.Where());
                  break;
              case SignInState::kNotStarted:
              case SignInState::kStarted:
              case SignInState::kCancelled:
                  break;
              }
              return Fields{result.returnCode, text, result.appError};
          }) {}
};

// What a fake sign-in was asked for.
struct SignInArgs {
    std::string caBundlePath, accountName, password, machineName;
};

// A sign-in exchange that answers at once with `result` and `filled`, and
// keeps the arguments it was given in `args`.
AccountCheckThread::SignInCall FakeSignIn(CallResult result, SignInReply filled,
                                          SignInArgs* args = nullptr) {
    return [=](const wxString& ca, const wxString& account, const wxString& password,
               const wxString& machine, SignInReply& reply, const sr::CancelFlag&) {
        if (args) {
            *args = {ca.utf8_string(), account.utf8_string(), password.utf8_string(),
                     machine.utf8_string()};
        }
        reply = filled;
        return result;
    };
}

// Starts a sign-in job for the recorder with `signIn` as its exchange.
void StartSignIn(Recorder& owner, AccountCheckThread::SignInCall signIn,
                 const wxString& machineName = "PC-01",
                 const wxString& caBundle = "/inst/doc/cacert.pem") {
    ASSERT_TRUE(owner.Start([&](std::shared_ptr<sr::OwnerLink> link) {
        return std::make_unique<AccountCheckThread>(std::move(link), "demo@example.com", "s3cret!",
                                                    machineName, caBundle, std::move(signIn));
    }));
}

// Starts a sign-in job for the recorder and waits until it has ended.
void RunSignIn(Recorder& owner, AccountCheckThread::SignInCall signIn,
               const wxString& machineName = "PC-01") {
    StartSignIn(owner, std::move(signIn), machineName);
    ASSERT_TRUE(owner.WaitForWorkerEnd()) << "the sign-in worker did not end";
}

class AccountCheckThreadTest : public testing::Test {
protected:
    void SetUp() override {
        sr::Settings::Mutable().timings.workerMinimumMs = 0;
        sr::SetAppError(sr::kErrNone, wxString());
    }
};

TEST_F(AccountCheckThreadTest, NotifiesInOrderForEachOutcome) {
    struct Row {
        const char* name;
        CallResult result;
        SignInReply reply;
        const char* expected;
        int code; // the final notice's
    };
    const Row rows[] = {
        {"signed in",
         CallResult::kDone,
         {0, "key-1", wxString::FromUTF8("デモ")},
         R"([1 0 ""] [3 0 "デモ"] [4 0 "key-1"])",
         0},
        {"unknown user, empty key",
         CallResult::kDone,
         {3, "", ""},
         R"([1 0 ""] [3 0 ""] [4 3 ""])",
         0},
        {"wrong password, key kept",
         CallResult::kDone,
         {4, "stale-key", "someone"},
         R"([1 0 ""] [3 0 "someone"] [4 4 "stale-key"])",
         0},
        {"request failed",
         CallResult(CallResult::kRequestFailed, 0x57),
         {},
         R"([1 0 ""] [2 0 ""])",
         0x57},
        {"reply without session_key",
         CallResult(CallResult::kReplyUnusable, 0x59),
         {3, "", ""},
         R"([1 0 ""] [2 0 ""])",
         0x59},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sr::SetAppError(sr::kErrVersionMissing, wxString());
        Recorder owner;
        SignInArgs args;
        RunSignIn(owner, FakeSignIn(row.result, row.reply, &args));
        EXPECT_EQ(owner.Summary(), row.expected);
        ASSERT_FALSE(owner.Notices().empty());
        EXPECT_EQ(owner.Notices().back().appError, row.code) << "the final notice carries the code";
        EXPECT_EQ(sr::GetAppErrorCode(), sr::kErrVersionMissing)
            << "a worker leaves the process-wide code alone";
        EXPECT_EQ(args.caBundlePath, "/inst/doc/cacert.pem");
        EXPECT_EQ(args.accountName, "demo@example.com");
        EXPECT_EQ(args.password, "s3cret!");
        EXPECT_EQ(args.machineName, "PC-01");
        if (owner.Notices().size() == 3) {
            EXPECT_GE(owner.Notices()[2].after, 100ms) << "the result follows the user name late";
        }
    }
}

TEST_F(AccountCheckThreadTest, ReportsNoEarlierThanTheMinimumEvenWhenTheReplyIsImmediate) {
    sr::Settings::Mutable().timings.workerMinimumMs = 3000;
    Recorder owner;
    RunSignIn(owner, FakeSignIn(CallResult::kDone, {0, "key-1", "demo"}));
    ASSERT_EQ(owner.Summary(), R"([1 0 ""] [3 0 "demo"] [4 0 "key-1"])");
    EXPECT_GE(owner.Notices()[1].after, 3000ms);
    EXPECT_GE(owner.Notices()[2].after, 3100ms);
}

TEST_F(AccountCheckThreadTest, AnOwnerThatStopsTheJobEndsItsRequestAndGetsNothingMore) {
    sr::Settings::Mutable().timings.workerMinimumMs = 60000;
    Recorder owner;
    std::atomic<bool> asked{false};
    std::atomic<bool> sawCancel{false};
    // A request that would take a minute unless it is cancelled, and then
    // answers "signed in" all the same: a late answer that must not arrive.
    StartSignIn(owner, [&](const wxString&, const wxString&, const wxString&, const wxString&,
                           SignInReply& reply, const sr::CancelFlag& cancel) {
        asked = true;
        sawCancel = !cancel.SleepFor(60s);
        reply = {0, "late-key", "demo"};
        return CallResult::kDone;
    });
    while (!asked) {
        std::this_thread::sleep_for(1ms);
    }
    const auto before = std::chrono::steady_clock::now();
    const SignInNotice& result = owner.Job().Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s)
        << "the cancel did not end the request and the minimum wait";
    EXPECT_TRUE(sawCancel) << "the request was not told to stop";
    EXPECT_EQ(result.state, SignInState::kCancelled);
    EXPECT_FALSE(owner.Job().Running()) << "the worker was not joined";
    owner.Pump();
    // Only "started" can have arrived, dispatched before the owner stopped.
    EXPECT_LE(owner.Notices().size(), 1u) << owner.Summary();
}

// The whole way to a real HTTPS server that trusts nothing but a CA made for
// this run: the form field the worker sends, and what it makes of the reply.
class AccountCheckOverHttps : public AccountCheckThreadTest {
protected:
    static void SetUpTestSuite() { s_network = new sr::NetworkScope; }
    static void TearDownTestSuite() {
        delete s_network;
        s_network = nullptr;
    }
    void TearDown() override { sr::http::HttpSession::DestroyInstance(); }
    static inline sr::NetworkScope* s_network = nullptr;
};

TEST_F(AccountCheckOverHttps, PostsTheAccountMapAsFieldDataAndHandsOnTheReply) {
    sr_certs::CaFiles ca;
    std::string why;
    ASSERT_TRUE(sr_certs::MakeThrowawayCa(sr_test::TestDir(), {"127.0.0.1"}, ca, &why)) << why;

    std::mutex lock;
    std::vector<std::string> forms;
    httplib::SSLServer server(ca.serverCertPath.c_str(), ca.serverKeyPath.c_str());
    server.Post(
        "/products/27/sign_in.mpac", [&](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> guard(lock);
                forms.push_back(req.has_file("data") ? req.get_file_value("data").content : "none");
            }
            sr::mp::Writer reply;
            reply.MapHeader(3);
            reply.Raw(std::string("return_code"));
            reply.Int(0);
            reply.Raw(std::string("session_key"));
            reply.Raw(std::string("key-1"));
            reply.Raw(std::string("user_name"));
            reply.Raw(std::string("\x83\x66\x83\x82")); // デモ in CP932
            res.set_content(reply.Bytes(), "application/x-msgpack");
        });
    const sr_test::LocalServer serving(server);
    sr::Settings::Mutable().serviceHost = "127.0.0.1";
    sr::Settings::Mutable().httpsPort = serving.Port();

    // The field "data": a map of three raws, keys in ascending byte order.
    // clang-format off
    const std::string head = std::string("\x83") + "\xac" "machine_name";
    const std::string tail = std::string("\xa4" "name" "\xb0" "demo@example.com")
                             + "\xa8" "password" "\xa7" "s3cret!";
    // clang-format on
    struct Row {
        const char* name;
        const char* machineName;
        const char* machineNameRaw;
    };
    const Row rows[] = {
        {"computer name known", "PC-01", "\xa5PC-01"},
        {"computer name unknown", "", "\xa0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sr_test::WorkerLogLines log;
        Recorder owner;
        StartSignIn(owner, sr::endpoints::SignIn, row.machineName, ca.caCertPath);
        ASSERT_TRUE(owner.WaitForWorkerEnd()) << "the sign-in worker did not end";

        EXPECT_EQ(owner.Summary(), R"([1 0 ""] [3 0 "デモ"] [4 0 "key-1"])");
        std::lock_guard<std::mutex> guard(lock);
        ASSERT_FALSE(forms.empty());
        EXPECT_EQ(forms.back(), head + row.machineNameRaw + tail);
        EXPECT_NE(std::find(log.Lines().begin(), log.Lines().end(), "StartAccountCheckHttps"),
                  log.Lines().end());
        for (const std::string& line : log.Lines()) {
            EXPECT_EQ(line.find("s3cret!"), std::string::npos) << "password logged: " << line;
        }
    }
}

} // namespace
