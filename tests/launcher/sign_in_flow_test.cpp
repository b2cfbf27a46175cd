// The sign-in flow without a display: a scripted view in place of the window,
// fake or real service calls. The window's own suite (tests/gui) drives the
// same flow through the real dialogs.
#include "common/app_error.h"
#include "common/crypt/crypt.h"
#include "common/registry_store.h"
#include "common/settings.h"
#include "common/worker/network_scope.h"
#include "launcher/src/core/game/game_status_pool.h"
#include "launcher/src/core/signin/sign_in_flow.h"
#include "tests/launcher/flow_test_view.h"
#include "tests/support/closed_port.h"
#include "tests/support/kill_loop.h"
#include "tests/support/test_env.h"
#include "tools/certs/throwaway_ca.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using sr::endpoints::CallResult;
using sr_test::Typed;

// 雪月花鳥 in CP932: the pass phrase of the remembered password.
const std::string kPasswordPassPhrase = "\x90\xe1\x8c\x8e\x89\xd4\x92\xb9";

std::string Stored(const char* name) {
    wxString value;
    return ReadRegValue(name, value) ? value.utf8_string() : "<absent>";
}

void Remember(const std::string& email, const std::string& password, const std::string& user) {
    wxString encrypted;
    ASSERT_TRUE(CryptPBKDF1(wxString::FromUTF8(password), encrypted, kPasswordPassPhrase));
    WriteRegValue("Email", wxString::FromUTF8(email));
    WriteRegValue("Password", encrypted);
    WriteRegValue("UserName", wxString::FromUTF8(user));
    WriteRegValue("LastSignInUser", wxString::FromUTF8(user));
}

// A service that accepts one account (its session key and user name) and
// refuses every other e-mail and password with code 4.
AccountCheckThread::SignInCall Accepting(const std::string& email, const std::string& password,
                                         const std::string& session, const std::string& user) {
    return [=](const wxString&, const wxString& name, const wxString& typed, const wxString&,
               sr::endpoints::SignInReply& reply, const sr::CancelFlag&) {
        const bool known = name.utf8_string() == email && typed.utf8_string() == password;
        reply = {known ? 0 : 4, known ? wxString::FromUTF8(session) : wxString(),
                 known ? wxString::FromUTF8(user) : wxString()};
        return CallResult::kDone;
    };
}

class SignInFlowTest : public testing::Test {
protected:
    static void SetUpTestSuite() { s_network = new sr::NetworkScope; }
    static void TearDownTestSuite() {
        delete s_network;
        s_network = nullptr;
    }
    void SetUp() override {
        m_services.timings.workerMinimumMs = 0;
        m_services.pool = &m_pool;
        sr::SetAppError(sr::kErrNone, wxString());
    }
    void TearDown() override {
        m_flow.reset();
        EXPECT_TRUE(sr::Worker::WaitForAll(10s)) << "a sign-in worker is still running";
    }
    SignInFlow& Flow(const std::string& caBundle = "/inst/doc/cacert.pem") {
        if (!m_flow) {
            m_flow = std::make_unique<SignInFlow>(m_view, m_services, wxString::FromUTF8(caBundle),
                                                  "Base");
        }
        return *m_flow;
    }

    static inline sr::NetworkScope* s_network = nullptr;
    sr_test::ScriptedView m_view;
    LauncherServices m_services;
    GameStatusPool m_pool;
    std::unique_ptr<SignInFlow> m_flow;
};

TEST_F(SignInFlowTest, RememberedCredentialsSignInWithoutTheDialogAndAreKept) {
    Remember("aoi@example.com", "secret-pw", "Aoi");
    m_services.signIn = Accepting("aoi@example.com", "secret-pw", "session-1", "Aoi");

    EXPECT_TRUE(Flow().SignIn(true));
    EXPECT_TRUE(m_view.dialogs.empty());
    EXPECT_EQ(m_view.waits, std::vector<std::string>{"サインイン中です"});
    EXPECT_TRUE(m_view.messages.empty());
    EXPECT_EQ(m_view.title, "Base (Aoiでサインイン)");
    EXPECT_EQ(m_view.signInCaption, "サインアウト");
    EXPECT_EQ(m_view.notice, "online");
    EXPECT_EQ(m_view.userButtons, 1);
    EXPECT_EQ(Flow().SessionKey(), "session-1");
    EXPECT_EQ(Stored("LastSignInUser"), "Aoi");
    EXPECT_NE(Stored("LastSignIn"), "<absent>");
    EXPECT_EQ(Stored("Email"), "aoi@example.com");
}

TEST_F(SignInFlowTest, FailureMessageShowsTheCodeThatItsWorkerReported) {
    Remember("aoi@example.com", "pw", "Aoi");
    WriteRegValue("LastSignIn", "1700000000");
    m_services.signIn = [](const wxString&, const wxString&, const wxString&, const wxString&,
                           sr::endpoints::SignInReply&, const sr::CancelFlag&) {
        return CallResult(CallResult::kRequestFailed, sr::kErrRequestFailed);
    };
    // Something else fails after the worker's final notice and before the
    // message: the message still tells this sign-in's failure.
    m_view.afterWait = [] { sr::SetAppError(sr::kErrReplyKeyMissing, wxString()); };

    EXPECT_FALSE(Flow().SignIn(true));
    ASSERT_EQ(m_view.messages.size(), 1u);
    EXPECT_EQ(m_view.messages[0],
              "サインインに失敗しました|マシンがネットワークに接続されていないか\n"
              "サーバーがダウンしています。\n時間をおいて再び試してください\n"
              "ERROR : 0x57");
    EXPECT_EQ(sr::GetAppErrorCode(), sr::kErrRequestFailed) << "the flow records what it shows";
    // The dialog opens again with what was tried; closing it goes offline.
    EXPECT_EQ(m_view.dialogs, std::vector<std::string>{"aoi@example.com|pw"});
    EXPECT_EQ(m_view.title, "Base (オフライン)");
    EXPECT_EQ(m_view.notice, "local");
    EXPECT_EQ(Stored("LastSignIn"), "1700000000") << "a connection failure keeps it";
}

TEST_F(SignInFlowTest, AnAbortedAttemptStaysCancelledWhateverItsJobAnswersLate) {
    struct Row {
        const char* name;
        CallResult late; // what the request answers once it is cancelled
    };
    const Row rows[] = {
        {"a late sign-in", CallResult::kDone},
        {"a late failure", CallResult(CallResult::kRequestFailed, sr::kErrRequestFailed)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_flow.reset();
        sr::SetAppError(sr::kErrNone, wxString());
        auto asked = std::make_shared<std::atomic<bool>>(false);
        const CallResult late = row.late;
        m_services.signIn = [asked, late](const wxString&, const wxString&, const wxString&,
                                          const wxString&, sr::endpoints::SignInReply& reply,
                                          const sr::CancelFlag& cancel) {
            *asked = true;
            cancel.SleepFor(60s);
            reply = {0, "late-key", "Late"};
            return late;
        };
        // The player gives up while the request is under way.
        m_view.stopWait = [asked](int) { return asked->load(); };

        EXPECT_FALSE(Flow().StartAccountCheck("aoi@example.com", "pw"));
        EXPECT_EQ(Flow().State(), SignInState::kCancelled);
        EXPECT_EQ(Flow().SessionKey(), "");
        EXPECT_EQ(Flow().UserName(), "") << "the late reply's user name arrived";
        EXPECT_EQ(sr::GetAppErrorCode(), sr::kErrNone) << "the late failure's code was recorded";
        EXPECT_TRUE(m_view.messages.empty()) << "an aborted attempt tells nothing";
        EXPECT_TRUE(sr::Worker::WaitForAll(0s)) << "the aborted job was not joined";
    }
}

TEST_F(SignInFlowTest, AWindowGoneDuringTheWaitIsNotTouchedAgain) {
    Remember("aoi@example.com", "pw", "Aoi");
    m_services.signIn = [](const wxString&, const wxString&, const wxString&, const wxString&,
                           sr::endpoints::SignInReply& reply, const sr::CancelFlag&) {
        reply = {0, "key", "Aoi"};
        return CallResult::kDone;
    };
    m_view.goneAtWait = 0;
    EXPECT_FALSE(Flow().SignIn(true));
    EXPECT_TRUE(Flow().ViewGone());
    EXPECT_EQ(Flow().State(), SignInState::kCancelled);
    EXPECT_EQ(m_view.title, "") << "the offline presentation went to a window that is gone";
    EXPECT_FALSE(Flow().SignIn(false)) << "a later sign-in asked a window that is gone";
    EXPECT_TRUE(m_view.dialogs.empty());
}

// A TCP listener that accepts connections and never says a word: to a TLS
// client, a server that never answers its handshake. It notes each connection
// and when the client gave up on it.
class SilentServer {
public:
    SilentServer() : m_fd(sr_test::BindLoopbackPort(m_port)) {
        if (m_fd < 0 || ::listen(m_fd, 8) != 0) {
            m_port = 0;
        }
        m_thread = std::thread([this] { Serve(); });
    }
    ~SilentServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    int Port() const { return m_port; }
    int Connections() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return static_cast<int>(m_closedAt.size());
    }
    // When the client closed connection `index`; nullopt while it is open.
    std::optional<std::chrono::steady_clock::time_point> ClosedAt(int index) const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_closedAt.at(index);
    }

private:
    void Serve() {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        std::vector<int> clients;
        while (!m_stop && std::chrono::steady_clock::now() < deadline) {
            std::vector<pollfd> fds{{m_fd, POLLIN, 0}};
            for (int client : clients) {
                fds.push_back({client, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0) {
                continue;
            }
            if (fds[0].revents & POLLIN) {
                std::lock_guard<std::mutex> guard(m_lock);
                clients.push_back(::accept(m_fd, nullptr, nullptr));
                m_closedAt.emplace_back();
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                char sink[4096];
                if ((fds[i].revents & (POLLIN | POLLHUP)) && clients[i - 1] >= 0 &&
                    ::read(clients[i - 1], sink, sizeof sink) <= 0) {
                    std::lock_guard<std::mutex> guard(m_lock);
                    ::close(clients[i - 1]);
                    clients[i - 1] = -1;
                    m_closedAt[i - 1] = std::chrono::steady_clock::now();
                }
            }
        }
        for (int client : clients) {
            if (client >= 0) {
                ::close(client);
            }
        }
    }

    int m_port = 0; // before m_fd, which is bound with it
    int m_fd;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<std::optional<std::chrono::steady_clock::time_point>> m_closedAt;
    std::thread m_thread;
};

TEST_F(SignInFlowTest, AbortedSignInEndsItsRequestAndTheNextAttemptReachesTheServer) {
    SilentServer server;
    ASSERT_GT(server.Port(), 0);
    // A bundle that loads, so that the request gets as far as the handshake.
    sr_certs::CaFiles ca;
    std::string why;
    ASSERT_TRUE(sr_certs::MakeThrowawayCa(sr_test::TestDir(), {"127.0.0.1"}, ca, &why)) << why;
    sr::Settings& settings = sr::Settings::Mutable();
    settings.serviceHost = "127.0.0.1";
    settings.httpsPort = server.Port();
    m_services.signIn = sr::endpoints::SignIn; // the real request

    // The player stops each wait once the server holds its request.
    std::chrono::steady_clock::time_point stoppedAt;
    m_view.stopWait = [&](int wait) {
        if (server.Connections() <= wait) {
            return false;
        }
        if (wait == 0) {
            stoppedAt = std::chrono::steady_clock::now();
        }
        return true;
    };
    m_view.dialogAnswers = {Typed("aoi@example.com", "pw-1"), Typed("aoi@example.com", "pw-2")};
    EXPECT_FALSE(Flow(ca.caCertPath).SignIn(false));
    EXPECT_EQ(server.Connections(), 2) << "the second attempt never reached the server";
    const auto firstEnded = server.ClosedAt(0);
    ASSERT_TRUE(firstEnded) << "the aborted request was never ended";
    EXPECT_LE(*firstEnded - stoppedAt, 2s) << "the aborted request ended late";
    EXPECT_TRUE(m_view.messages.empty()) << "an aborted attempt tells nothing";
    EXPECT_EQ(m_view.dialogs.size(), 3u) << "each abort leads back to the dialog";
}

// Every value a successful sign-in stores travels in one rewrite of the store,
// whether the player asked to be remembered or not; a refused attempt only
// clears "LastSignIn".
TEST_F(SignInFlowTest, ASignInStoresItsValuesInOneWriteOfTheStore) {
    struct Row {
        const char* name;
        bool remember;
        const char* email; // what the store reads back afterwards
        const char* user;
    };
    const Row rows[] = {
        {"remembered", true, "ben@example.com", "Ben"},
        {"not remembered", false, "<absent>", "<absent>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_flow.reset();
        Remember("aoi@example.com", "aoi-pw", "Aoi");
        std::vector<std::vector<std::string>> writes; // the names of each write, in order
        m_services.registry.write = [&](const char* name, const wxString& value) {
            writes.push_back({name});
            return WriteRegValue(name, value);
        };
        m_services.registry.writeAll = [&](const RegValueList& values) {
            writes.emplace_back();
            for (const auto& value : values) {
                writes.back().push_back(value.first);
            }
            return WriteRegValues(values);
        };
        m_services.signIn = Accepting("ben@example.com", "ben-pw", "session-2", "Ben");
        m_view.dialogAnswers = {Typed("ben@example.com", "wrong"),
                                Typed("ben@example.com", "ben-pw", row.remember)};

        EXPECT_TRUE(Flow().SignIn(false));
        const std::vector<std::vector<std::string>> expected = {
            {"LastSignIn"},
            {"LastSignIn", "LastSignInUser", "Email", "UserName", "Password"},
        };
        EXPECT_EQ(writes, expected);
        EXPECT_EQ(Stored("LastSignInUser"), "Ben");
        EXPECT_EQ(Stored("Email"), row.email);
        EXPECT_EQ(Stored("UserName"), row.user);
        EXPECT_EQ(Stored("Password") == "<absent>", !row.remember);
    }
}

// A launcher killed while it stores a sign-in leaves the store with the whole
// set of one user or the other: never one user's e-mail beside another's name
// or password. The child stores the two users' sign-ins by turns, as the flow
// does after each success.
TEST(SignInStore, KilledWhileStoringLeavesOneUsersCompleteSet) {
    struct User {
        const char* email;
        const char* password;
        const char* name;
        std::time_t at;
    };
    const User users[] = {{"aoi@example.com", "aoi-pw", "Aoi", 1700000001},
                          {"ben@example.com", "ben-pw", "Ben", 1700000002}};
    const auto store = [&](const User& user) {
        WriteRegValues(
            SignInFlow::SignedInValues(true, user.email, user.password, user.name, user.at));
    };
    // The set read back, "Aoi" or "Ben" when it is one user's whole, else a
    // description of the mixture.
    const auto storedSet = [&]() -> std::string {
        wxString encrypted;
        wxString password;
        ReadRegValue("Password", encrypted);
        DecryptPBKDF1(encrypted, password, kPasswordPassPhrase);
        for (const User& user : users) {
            if (Stored("Email") == user.email && Stored("UserName") == user.name &&
                Stored("LastSignInUser") == user.name &&
                Stored("LastSignIn") == std::to_string(user.at) &&
                password.utf8_string() == user.password) {
                return user.name;
            }
        }
        return Stored("Email") + "/" + Stored("UserName") + "/" + Stored("LastSignInUser") + "/" +
               Stored("LastSignIn") + "/" + password.utf8_string();
    };
    store(users[0]);

    std::mt19937 random(29);
    const int kills = 200;
    std::map<std::string, int> seen; // set read back -> how often
    for (int round = 0; round < kills; ++round) {
        ASSERT_TRUE(sr_test::KillWhileWriting([&](unsigned i) { store(users[i % 2 ? 0 : 1]); },
                                              1 + random() % 4,
                                              static_cast<unsigned>(random() % 4000)))
            << "round " << round;
        ++seen[storedSet()];
    }
    std::printf("after %d kills: Aoi's set %d times, Ben's set %d times, %zu other sets\n", kills,
                seen["Aoi"], seen["Ben"], seen.size() - seen.count("Aoi") - seen.count("Ben"));
    EXPECT_GT(seen["Aoi"], 0);
    EXPECT_GT(seen["Ben"], 0);
    EXPECT_EQ(seen["Aoi"] + seen["Ben"], kills) << "a kill left a mixed set";
}

} // namespace
