// The game start and watch rules without a window: a recording port stands in
// for the window's process and timers, a scripted hand-shake job for the
// game's side of the pipe (or the real one against the game peer), a fake
// service for the conversation, and the clock is the test's.
#include "launcher/src/core/game/game_start_flow.h"
#include "launcher/src/core/game/game_status_pool.h"
#include "platform/pipe_listener.h"
#include "tests/launcher/flow_test_view.h"
#include "tests/support/install_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/thread_event_recorder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/app.h>
#include <wx/log.h>

namespace {

using namespace std::chrono_literals;

// Records every call as a line, in order.
class RecordingPort : public GameStartPort {
public:
    // Each port call becomes one line here, in call order, and the tests compare whole sequences
    // such as worker, launch, hide.
    std::vector<std::string> calls;
    long gamePid = 4242;          // 0: the start fails
    std::function<long()> launch; // when set, starts the game instead

    // Uses launch() when a test set it, else gamePid. A result of 0 or less also fills failure,
    // which the flow logs as the reason the game could not be executed.
    long LaunchGame(const wxString& path, wxString& failure) override {
        calls.push_back("launch " + path.utf8_string());
        const long pid = launch ? launch() : gamePid;
        if (pid <= 0) {
            failure = "Exec format error";
        }
        return pid;
    }
    void HideWindow() override { calls.push_back("hide"); }
    void CloseWindow(bool force) override { calls.push_back(force ? "close forced" : "close"); }
    // The timer lines carry their milliseconds, so the tests can check the 300000 check period and
    // the 1000 close delay.
    void StartCheckTimer(int ms) override { calls.push_back("check timer " + std::to_string(ms)); }
    void StopCheckTimer() override { calls.push_back("stop check timer"); }
    void StartCloseTimer(int ms) override { calls.push_back("close timer " + std::to_string(ms)); }
    void StopCloseTimer() override { calls.push_back("stop close timer"); }
};

// The game's side of a hand-shake, scripted: what the job was started with,
// and what it saw afterwards.
struct ScriptedGame {
    // False makes the hand-shake factory return no worker, the case where the flow closes forced
    // but still starts the game.
    bool workerStarts = true;
    bool succeeds = false; // reports kDone at once; otherwise reports nothing
    std::string serviceName;
    // Filled by the factory with what the flow passed; tests read from it the game id and the
    // start flag the flow set.
    std::shared_ptr<HandshakeControl> control;
    // Shared with the running job, which sets it only after it has seen the start flag; a cancel
    // leaves it false.
    std::shared_ptr<std::atomic<bool>> goAhead = std::make_shared<std::atomic<bool>>(false);
};

// A hand-shake job without a pipe: it reports success when the script says
// so, then waits for the go-ahead or the cancel.
class ScriptedHandshake : public sr::Job<HandshakeJob> {
public:
    // Copies the script when the worker is made, so later changes to the ScriptedGame reach the
    // job only through the shared control and go-ahead.
    ScriptedHandshake(std::shared_ptr<sr::OwnerLink> link, const ScriptedGame& game)
        : Job(std::move(link), 0), m_succeeds(game.succeeds),
          m_name(wxString::FromUTF8(game.serviceName)), m_control(game.control),
          m_goAhead(game.goAhead) {}

protected:
    // Sends kDone with the service name at once when scripted to, then polls the start flag every
    // 5 ms. SleepFor returning false means the job was cancelled, and it returns without the
    // go-ahead.
    ExitCode Entry() override {
        if (m_succeeds) {
            Send<HandshakeStatus::kDone>({m_name});
        }
        while (!m_control->startFlag.load()) {
            if (!Cancellation().SleepFor(5ms)) {
                return 0;
            }
        }
        *m_goAhead = true;
        return 0;
    }

private:
    bool m_succeeds;
    wxString m_name;
    std::shared_ptr<HandshakeControl> m_control;
    std::shared_ptr<std::atomic<bool>> m_goAhead;
};

class FakeLink : public GameLinkServer {
public:
    // connected and wordAnswered are set by each check row before the flow's check runs, as the
    // game's side of the conversation.
    std::vector<std::string> calls;
    bool connected = false;
    bool wordAnswered = true;
    // Points at ScriptedGame's control, which exists only once the factory has run, so Create can
    // see whether the start flag was already raised.
    std::shared_ptr<HandshakeControl>* control = nullptr;
    Handler onConnect, onDisconnect;

    bool Create(const wxString& name, const wxString& topic) override {
        const bool flag = control && *control && (*control)->startFlag.load();
        // A registration made after the start flag would carry this suffix and fail the tests'
        // exact expected lines, which is how they show the service comes first.
        calls.push_back("create " + name.utf8_string() + " " + topic.utf8_string() +
                        (flag ? " (flag already set)" : ""));
        return true;
    }
    // The handlers are kept so a test can call them directly as the connection starting or ending.
    void AddConnectHandler(Handler handler) override { onConnect = std::move(handler); }
    void AddDisconnectHandler(Handler handler) override { onDisconnect = std::move(handler); }
    bool HasConnection() const override { return connected; }
    bool SendRandomTestWord() override {
        calls.push_back("word");
        return wordAnswered;
    }
    void Destroy() override { calls.push_back("destroy"); }
};

// The installation folder, laid out, as the working directory.
std::string LaidOutInstallation() {
    // Laid out under the test folder; the fixture makes it the working directory, which is why the
    // launch line shows the relative game/game.exe.
    const std::string root = sr_test::TestDir() + "/install";
    sr_test::LayOutInstallation(root);
    return root;
}

class GameStartFlowTest : public testing::Test {
protected:
    void SetUp() override {
        m_services.pool = &m_pool;
        m_services.gameLink = &m_link;
        // Every start "makes the worker" on the port's record and runs the
        // scripted game.
        m_services.handshake = [this](std::shared_ptr<sr::OwnerLink> link, const wxString& name,
                                      std::shared_ptr<HandshakeControl> control,
                                      int) -> std::unique_ptr<sr::Worker> {
            m_port.calls.push_back("worker");
            m_game.serviceName = name.utf8_string();
            m_game.control = control;
            if (!m_game.workerStarts) {
                return nullptr;
            }
            return std::make_unique<ScriptedHandshake>(std::move(link), m_game);
        };
        // 300 s, matching the 300 s steps of the check rows, which call OnCheckIPCConnection
        // directly on the test's clock.
        m_services.timings.checkPeriodMs = 300000;
        m_services.timings.closeDelayMs = 1000;
        // The silence limit the check rows probe: 10 s without conversation passes, 11 s closes.
        m_services.timings.silenceSeconds = 10;
        Fresh();
    }

    // A new flow with a new port and service, for each row of a table.
    void Fresh() {
        // The old flow holds references to the port, link and view, so it is destroyed first,
        // against the objects it was made with, before those are replaced.
        m_flow.reset();
        m_port = RecordingPort();
        m_game = ScriptedGame();
        m_link = FakeLink();
        // Lets the link's Create see the control that the next factory call stores.
        m_link.control = &m_game.control;
        // The clock returns m_now, so a test moves time by assigning it.
        m_flow =
            std::make_unique<GameStartFlow>(m_view, m_port, m_services, [this] { return m_now; });
    }

    // The button, then the worker's success.
    void StartAndServe() {
        // Feeds the worker's kDone straight to OnServiceNameEvent instead of through the toolkit's
        // event queue, then clears the port record so a test sees only what follows the
        // hand-shake.
        m_flow->OnGameStartButton();
        HandshakeNotice done;
        done.state = HandshakeStatus::kDone;
        done.result.serviceName = wxString::FromUTF8(m_game.serviceName);
        m_flow->OnServiceNameEvent(done);
        m_port.calls.clear();
    }

    // Looks for an exact match of a whole line among those the worker log has captured so far.
    bool Logged(const std::string& line) const {
        const auto& lines = m_log.Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Declared before m_cwd so the installation exists before the working directory moves into it.
    const std::string m_install = LaidOutInstallation();
    sr_test::ScopedWorkingDirectory m_cwd{m_install};
    sr_test::ScriptedView m_view;
    RecordingPort m_port;
    ScriptedGame m_game;
    FakeLink m_link;
    GameStatusPool m_pool;
    LauncherServices m_services;
    // The test clock in seconds; rows add their offsets to the value it held at the start.
    std::int64_t m_now = 1700000000;
    sr_test::WorkerLogLines m_log;
    // Declared last so it is destroyed first, while the view, port, link, pool and services it
    // uses still exist.
    std::unique_ptr<GameStartFlow> m_flow;
};

// One press makes the worker before the game is launched and hides the window after, with a
// service name of 16 to 32 lowercase hex digits. The game's id reaches the worker through the
// control, and the start flag stays down until the hand-shake succeeds. A second press while
// starting adds no calls.
TEST_F(GameStartFlowTest, TheButtonStartsWorkerAndGameHidesTheWindowAndCountsOnce) {
    m_flow->OnGameStartButton();
    const std::vector<std::string> expected = {"worker", "launch game/game.exe", "hide"};
    EXPECT_EQ(m_port.calls, expected);
    EXPECT_TRUE(std::regex_match(m_game.serviceName, std::regex("[0-9a-f]{16,32}")))
        << m_game.serviceName;
    ASSERT_TRUE(m_game.control);
    EXPECT_EQ(m_game.control->gamePid.load(), 4242) << "the worker learns the game's id";
    EXPECT_FALSE(m_game.control->startFlag.load());
    EXPECT_TRUE(m_flow->HandshakeRunning());
    EXPECT_EQ(m_flow->CurrentState(), GameStartFlow::State::kStarting);
    EXPECT_TRUE(Logged("Process 4242 (game/game.exe /startgame) launched."));

    m_flow->OnGameStartButton();
    EXPECT_EQ(m_port.calls, expected) << "a second press starts nothing";
}

// Without a worker the flow stops the check timer and closes forced first, yet the launch and hide
// still follow.
TEST_F(GameStartFlowTest, AWorkerThatCannotStartClosesForcedButTheGameStartsAnyway) {
    m_game.workerStarts = false;
    m_flow->OnGameStartButton();
    const std::vector<std::string> expected = {"worker", "stop check timer", "close forced",
                                               "launch game/game.exe", "hide"};
    EXPECT_EQ(m_port.calls, expected);
}

// A failed launch marks the control with kNoGame, so the worker refuses any client; the window is
// hidden all the same.
TEST_F(GameStartFlowTest, AGameThatDoesNotStartLeavesTheWorkerRefusingEveryClient) {
    m_port.gamePid = 0;
    m_flow->OnGameStartButton();
    EXPECT_EQ(m_game.control->gamePid.load(), HandshakeControl::kNoGame);
    EXPECT_EQ(m_port.calls.back(), "hide") << "the hand-shake's time-out closes the launcher";
    EXPECT_TRUE(Logged("The game could not be executed: Exec format error"));
}

// The game program is removed before the press: the port sees nothing, the player gets the
// reinstall message, and the state stays kReady.
TEST_F(GameStartFlowTest, AGameThatVanishedBeforeThePressIsReportedAndNothingStarts) {
    std::filesystem::remove(m_install + "/game/game.exe");
    m_flow->OnGameStartButton();
    EXPECT_TRUE(m_port.calls.empty());
    const std::vector<std::string> messages = {
        "正常にゲームがインストールされていません|申し訳ありませんが再インストールしてください。\n"
        "ERROR : 0x52"};
    EXPECT_EQ(m_view.messages, messages);
    EXPECT_EQ(m_flow->CurrentState(), GameStartFlow::State::kReady);
}

// The three failure outcomes stop the check timer and close without force, create no service and
// leave the start flag down. kDone instead starts the check timer, creates the service NAME with
// topic IPC_CONNECTION, raises the start flag and installs both handlers.
TEST_F(GameStartFlowTest, TheHandshakeOutcomeDecidesBetweenClosingAndServing) {
    struct Row {
        const char* name;
        HandshakeStatus status;
        std::vector<std::string> port;
        std::vector<std::string> link;
    };
    const Row rows[] = {
        {"pipe not created", HandshakeStatus::kPipeNotCreated, {"stop check timer", "close"}, {}},
        {"no client", HandshakeStatus::kNoClient, {"stop check timer", "close"}, {}},
        {"bad reply", HandshakeStatus::kBadReply, {"stop check timer", "close"}, {}},
        {"done", HandshakeStatus::kDone, {"check timer 300000"}, {"create NAME IPC_CONNECTION"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        m_flow->OnGameStartButton();
        m_port.calls.clear();
        HandshakeNotice notice;
        notice.state = row.status;
        // A name is given only for kDone; the failure notices carry none.
        notice.result.serviceName = row.status == HandshakeStatus::kDone ? "NAME" : "";
        m_flow->OnServiceNameEvent(notice);
        EXPECT_EQ(m_port.calls, row.port);
        EXPECT_EQ(m_link.calls, row.link) << "the service is registered before the start flag";
        const bool serving = row.status == HandshakeStatus::kDone;
        EXPECT_EQ(m_game.control->startFlag.load(), serving);
        // Converting a std::function to bool tells whether a handler was installed.
        EXPECT_EQ(bool(m_link.onConnect), serving);
        EXPECT_EQ(bool(m_link.onDisconnect), serving);
    }
}

// Silence counts from the last time the conversation was seen, either at the connection or at a
// check that found it connected. So connected at 300 s and silent at 311 s is 11 s, past the 10 s
// limit, while 310 s passes. A connected check sends a word, and an unanswered word closes forced.
TEST_F(GameStartFlowTest, ChecksSendAWordWhileConnectedAndCloseOnSilenceOrAnUnansweredWord) {
    // Each row: the game's conversation, and the checks with their outcomes.
    struct Check {
        std::int64_t at; // seconds after the hand-shake
        bool connected;
        bool wordAnswered;
        const char* port; // what the check did to the window ("" nothing)
    };
    struct Row {
        const char* name;
        std::int64_t connectAt; // -1: never connects
        std::vector<Check> checks;
    };
    const Row rows[] = {
        {"never connected: the first check closes", -1, {{300, false, true, "close forced"}}},
        {"answered words keep it serving",
         0,
         {{300, true, true, ""}, {600, true, true, ""}, {900, true, true, ""}}},
        {"an unanswered word closes",
         0,
         {{300, true, true, ""}, {600, true, false, "close forced"}}},
        {"10 s without conversation is allowed",
         0,
         {{300, true, true, ""}, {310, false, true, ""}}},
        {"11 s without conversation closes",
         0,
         {{300, true, true, ""}, {311, false, true, "close forced"}}},
        {"silence counts from the connection",
         5,
         {{15, false, true, ""}, {16, false, true, "close forced"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        const std::int64_t start = m_now;
        StartAndServe();
        // -1 leaves the game unconnected, so onConnect is never called.
        if (row.connectAt >= 0) {
            m_now = start + row.connectAt;
            m_link.onConnect();
        }
        for (const Check& check : row.checks) {
            m_now = start + check.at;
            m_link.connected = check.connected;
            m_link.wordAnswered = check.wordAnswered;
            m_port.calls.clear();
            m_flow->OnCheckIPCConnection();
            // Only the last port call is compared, which is the close when there is one; an empty
            // record means the check did nothing to the window.
            const std::string did = m_port.calls.empty() ? "" : m_port.calls.back();
            EXPECT_EQ(did, check.port) << "check at " << check.at << " s";
        }
    }
    // Checked once after all rows, because the captured log lines accumulate across them.
    EXPECT_TRUE(Logged("■ランチャー側からのレスポンスチェック処理"));
    EXPECT_TRUE(Logged(" レスポンスタイムアウト"));
}

// A connection then a disconnection stop the check timer and start a 1000 ms close timer. Only
// when that timer fires does the flow stop both timers and close forced.
TEST_F(GameStartFlowTest, TheEndOfTheConversationClosesForcedOneDelayLater) {
    StartAndServe();
    m_link.onConnect();
    m_link.onDisconnect();
    std::vector<std::string> expected = {"stop check timer", "close timer 1000"};
    EXPECT_EQ(m_port.calls, expected);
    m_flow->OnCloseTimer();
    expected.insert(expected.end(), {"stop close timer", "stop check timer", "close forced"});
    EXPECT_EQ(m_port.calls, expected);
    EXPECT_TRUE(Logged("MainFrame::OnIPCConnection()"));
    EXPECT_TRUE(Logged("MainFrame::OnIPCDisonnection()"));
}

// Every row's exit stops the check timer, closes forced and enters kClosing. The player is told
// only of a non-zero status or a signal while still starting, and the message names the log file.
// Once closing, a further check or exit adds no calls.
TEST_F(GameStartFlowTest, TheGameEndingClosesForcedAndAnEarlyFailureIsToldFirst) {
    struct Row {
        const char* name;
        bool serving;
        platform::ChildExit exit;
        const char* message; // the start of the message's text; empty: none
    };
    const Row rows[] = {
        {"ends normally while starting", false, {false, 0}, ""},
        {"exit status 3 while starting",
         false,
         {false, 3},
         "ゲームが起動の途中で終了しました。(終了コード 3)"},
        {"signal while starting",
         false,
         {true, 11},
         "ゲームが起動の途中で終了しました。(シグナル 11)"},
        // After the hand-shake the game's own end is the normal way out.
        {"exit status 3 while serving", true, {false, 3}, ""},
        {"signal while serving", true, {true, 9}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        if (row.serving) {
            StartAndServe();
        } else {
            m_flow->OnGameStartButton();
        }
        m_port.calls.clear();
        m_view.messages.clear();
        m_flow->OnProcessTerminated(row.exit);
        const std::vector<std::string> expected = {"stop check timer", "close forced"};
        EXPECT_EQ(m_port.calls, expected);
        EXPECT_EQ(m_flow->CurrentState(), GameStartFlow::State::kClosing);
        // An empty message in the row means none is expected.
        if (*row.message) {
            ASSERT_EQ(m_view.messages.size(), 1u);
            // rfind at position 0 checks that the message starts with the caption and the row's
            // text.
            EXPECT_EQ(
                m_view.messages[0].rfind(std::string("ゲームが終了しました|") + row.message, 0), 0u)
                << m_view.messages[0];
            EXPECT_NE(m_view.messages[0].find("ログファイル: "), std::string::npos);
        } else {
            EXPECT_TRUE(m_view.messages.empty());
        }
        EXPECT_TRUE(Logged("The game ended (" + platform::DescribeChildExit(row.exit) + ")."));
        m_flow->OnCheckIPCConnection();
        m_flow->OnProcessTerminated(row.exit);
        EXPECT_EQ(m_port.calls, expected) << "a closing launcher closes once";
    }
}

// Each result lands in the pool under its kind, with its bytes unchanged and in the order added.
// Destroying the flow then calls Destroy on the link once.
TEST_F(GameStartFlowTest, ResultsGoIntoThePoolUnderTheirKindsAndDestructionEndsTheService) {
    wxMemoryBuffer three;
    three.AppendData("\x93\x01\x02\x03", 4); // [1, 2, 3]
    wxMemoryBuffer map;
    map.AppendData("\x81\xa1\x61\x05", 4); // {"a": 5}
    m_flow->AddAchievement(three);
    m_flow->AddDungeonResult(map);
    const auto items = m_pool.items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, "Achivement");
    EXPECT_EQ(items[0].data, "\x93\x01\x02\x03");
    EXPECT_EQ(items[1].kind, "DungeonResult");
    EXPECT_EQ(items[1].data, "\x81\xa1\x61\x05");

    m_flow.reset();
    const std::vector<std::string> expected = {"destroy"};
    EXPECT_EQ(m_link.calls, expected);
}

// Runs the toolkit's pending events (the flow's job notices among them) until
// `done` holds or 10 s have passed.
bool DispatchUntil(const std::function<bool()>& done) {
    // Job notices arrive as toolkit events, so they reach the flow only while pending events are
    // processed here; false means 10 s passed first.
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The scripted job reports kDone through the event queue. The flow must then create the service,
// start the check timer, enter kServing and raise the start flag, to which the job answers by
// setting the go-ahead and ending.
TEST_F(GameStartFlowTest, TheHandshakesNoticeReachesTheFlowWhichGivesTheGoAheadAndJoinsIt) {
    m_game.succeeds = true;
    m_flow->OnGameStartButton();
    ASSERT_TRUE(DispatchUntil([&] { return m_game.goAhead->load(); }))
        << "the job never got the go-ahead";
    const std::vector<std::string> link = {"create " + m_game.serviceName + " IPC_CONNECTION"};
    EXPECT_EQ(m_link.calls, link) << "the service is registered before the go-ahead";
    EXPECT_EQ(m_port.calls.back(), "check timer 300000");
    EXPECT_EQ(m_flow->CurrentState(), GameStartFlow::State::kServing);
    // The job ends after the go-ahead; a check releases it.
    m_link.connected = true;
    // Each pass runs a check, which is where the flow joins a hand-shake that has ended; the link
    // is marked connected so the check does not close the window.
    ASSERT_TRUE(DispatchUntil([&] {
        m_flow->OnCheckIPCConnection();
        return !m_flow->HandshakeRunning();
    })) << "the ended hand-shake was never joined";
}

// The real hand-shake, left waiting: for a game that never connects, or for
// the go-ahead after a game (the game peer) that has done its part. The
// flow's destruction must end it at once and join it, and nothing of it may
// arrive afterwards.
TEST_F(GameStartFlowTest, TheFlowsDestructionEndsAWaitingHandshakeAndJoinsIt) {
    // The game peer writes what it received into this file; it is printed when a row fails and
    // searched at the end.
    const std::string report = sr_test::TestDir() + "/peer.txt";
    struct Row {
        const char* name;
        bool gameConnects;
        const char* reached; // the job's last line before the wait
    };
    const Row rows[] = {
        {"waiting for the game", false, " 名前付きパイプの作成に成功"},
        {"waiting for the go-ahead", true, " レジストリパスワードの通知に成功"},
    };
    // Far longer than the test may take: only the cancel ends these waits.
    m_services.timings.pipeWaitMs = 60000;
    // The default factory, so these rows run the real hand-shake with its pipe.
    m_services.handshake = LauncherServices().handshake;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        pid_t peer = -1;
        if (row.gameConnects) {
            // Spawns the game peer and hands its process id to the flow as the game's.
            m_port.launch = [&] {
                const std::string reportSwitch = "--report=" + report;
                const char* argv[] = {sr_test::kGamePeerPath,
                                      "/startgame",
                                      "--wait-ms=5000",
                                      "--no-conversation",
                                      "--play-seconds=0",
                                      reportSwitch.c_str(),
                                      nullptr};
                EXPECT_EQ(::posix_spawn(&peer, argv[0], nullptr, nullptr, const_cast<char**>(argv),
                                        environ),
                          0);
                return static_cast<long>(peer);
            };
        }
        m_flow->OnGameStartButton();
        ASSERT_TRUE(m_flow->HandshakeRunning());
        const auto limit = std::chrono::steady_clock::now() + 10s;
        // Flushing moves the worker's queued log lines into the capture; polling goes on until the
        // row's line appears or 10 s pass.
        while (!Logged(row.reached) && std::chrono::steady_clock::now() < limit) {
            wxLog::FlushActive(); // the worker's lines
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_TRUE(Logged(row.reached)) << sr_test::ReadFile(report);
        // Gives the job time to settle into its wait before the flow is destroyed.
        std::this_thread::sleep_for(100ms); // well into the wait
        // Kept to show that nothing from the hand-shake reaches the port after the flow's end.
        const std::vector<std::string> portBefore = m_port.calls;

        const auto before = std::chrono::steady_clock::now();
        m_flow.reset();
        // Destruction must cancel the wait at once, well short of the 60 s pipe wait.
        EXPECT_LT(std::chrono::steady_clock::now() - before, 2s) << "the hand-shake held the flow";
        // A zero-time WaitForAll that succeeds shows no worker was left running.
        EXPECT_TRUE(sr::Worker::WaitForAll(0ms)) << "the hand-shake was not joined";
        // The same pipe name must be creatable again once the job has let it go.
        EXPECT_TRUE(platform::PipeListener::Create(kGamePipeName)) << "the pipe is still held";
        // Any notice the job left behind would be dispatched here and show up in the port record.
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        EXPECT_EQ(m_port.calls, portBefore) << "the hand-shake reached the flow after its end";
        EXPECT_EQ(m_link.calls, std::vector<std::string>{"destroy"});

        // The peer is reaped, and its report must not show StartService, since the start flag was
        // never raised.
        if (peer > 0) {
            ::waitpid(peer, nullptr, 0);
            EXPECT_EQ(sr_test::ReadFile(report).find("StartService received"), std::string::npos)
                << "StartService without the go-ahead";
        }
    }
}

} // namespace
