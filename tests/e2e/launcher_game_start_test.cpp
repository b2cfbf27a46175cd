// "ゲーム開始" in the real launcher with the game peer as "game/game.exe":
// the pipe hand-shake and the conversation end to end (the peer reads the
// user from the store with the pass phrase it was given, answers the
// launcher's check words and pokes its results, which end up in the user's
// results pool), the launcher closing when the game ends, and each way a game
// can get the hand-shake or the conversation wrong. The launcher never stops
// the game. The game link's waits are shortened through
// STONEREACH_TEST_TIMINGS.
#include "common/crypt/crypt.h"
#include "common/registry_store.h"
#include "tests/e2e/launcher_fixture.h"
#include "tests/e2e/x_windows.h"
#include "tests/support/hex.h"
#include "tests/support/test_env.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace sr_e2e {
namespace {

const char kOfflineTitle[] = "Kestrelmark -Umbravale- Ver.1.2.3 (オフライン)";
const char kSignedInTitle[] = "Kestrelmark -Umbravale- Ver.1.2.3 (プレイヤーでサインイン)";

// Several check periods fit in a test; the check timer only starts once the
// hand-shake is done, so the period doesn't race it. A pipe wait that a slow
// machine still meets.
const char kTimings[] = "checkPeriodMs=1500,pipeWaitMs=3000,closeDelayMs=300";

// ヒヨドリノハネカザ！ in CP932: the pass phrase of the results pool file.
const std::string kPoolPassPhrase("\x83\x71\x83\x88\x83\x68\x83\x8a\x83\x6d\x83\x6e\x83\x6c"
                                  "\x83\x4a\x83\x55\x81\x49",
                                  20);

// The pool's plaintext after the peer's good results: an array of [kind,
// data] pairs, the kinds as the pool spells them, each data the peer's packed
// object byte for byte: [101, "first-steps"], [102, "dungeon-diver"] and
// [7, 3, 1234].
const std::string kPeerResults = std::string("\x93"
                                             "\x92\xaa"
                                             "Achivement"
                                             "\x92\x65\xab"
                                             "first-steps"
                                             "\x92\xaa"
                                             "Achivement"
                                             "\x92\x66\xad"
                                             "dungeon-diver"
                                             "\x92\xad"
                                             "DungeonResult"
                                             "\x93\x07\x03\xcd\x04\xd2");

class LauncherGameStartTest : public LauncherE2eTest {
protected:
    void SetUp() override {
        LauncherE2eTest::SetUp();
        ::setenv("STONEREACH_TEST_TIMINGS", kTimings, 1);
    }
    void TearDown() override {
        LauncherE2eTest::TearDown();
        if (m_gamePid > 0) {
            ::kill(m_gamePid, SIGKILL); // left running by the launcher, as it must be
        }
        ::unsetenv("GAMEPEER_OPTIONS");
        ::unsetenv("STONEREACH_TEST_TIMINGS");
    }

    std::string PeerReport() const { return sr_test::ReadFile(sr_test::TestDir() + "/peer.txt"); }
    bool PeerSaid(const std::string& line) const {
        return ("\n" + PeerReport()).find("\n" + line + "\n") != std::string::npos;
    }

    // The game peer's switches for the next start; it reports to peer.txt.
    void GameWillRunWith(const std::string& switches) {
        ::setenv("GAMEPEER_OPTIONS",
                 ("--report=" + sr_test::TestDir() + "/peer.txt " + switches).c_str(), 1);
    }

    // Offline with a last user (no service: the version check is skipped and
    // the sign-in dialog closed), then "ゲーム開始" by its keyboard default.
    testing::AssertionResult StartGameOffline(ChildProcess*& launcher) {
        testing::AssertionResult done = ReachOfflineMainWindow(launcher);
        return done ? PressGameStart() : done;
    }

    testing::AssertionResult ReachOfflineMainWindow(ChildProcess*& launcher) {
        LayOutInstallation();
        PointAtClosedPorts();
        WriteRegValue("LastSignInUser", wxString::FromUTF8(kPlayerName));
        WriteRegValue("SkipUpdate", "SkipUpdate");
        launcher = &StartLauncher();
        std::string dialog;
        testing::AssertionResult done = WaitForWindow("^サインイン$", &dialog);
        if (done && !CloseWindow(dialog)) {
            done = testing::AssertionFailure() << "the sign-in dialog could not be closed";
        }
        return done ? WaitForMainWindowTitle(kOfflineTitle) : done;
    }

    testing::AssertionResult PressGameStart() {
        testing::AssertionResult pressed = PressGameStartOnly();
        return pressed ? WaitFor("the game to start", [&] { return ReadGamePid(); }) : pressed;
    }

    testing::AssertionResult PressGameStartOnly() {
        const std::vector<std::string> mains = MainWindows();
        if (mains.size() != 1 || !PressKeys(mains.front(), {"Return"})) {
            return testing::AssertionFailure() << "no main window to press in\n" << Diagnostics();
        }
        return testing::AssertionSuccess();
    }

    // The peer's process id as it reported it; false before it did.
    bool ReadGamePid() {
        const std::string key = "started, process ";
        const std::string after = ReportedAfter(key);
        m_gamePid = after.empty() ? 0 : std::atoi(after.c_str());
        return m_gamePid > 0;
    }

    // The rest of the first line of the peer's report that begins with `key`.
    std::string ReportedAfter(const std::string& key) const {
        const std::string report = "\n" + PeerReport();
        const std::size_t at = report.find("\n" + key);
        if (at == std::string::npos) {
            return std::string();
        }
        const std::size_t begin = at + 1 + key.size();
        return report.substr(begin, report.find('\n', begin) - begin);
    }

    // Running, not a zombie that nobody has reaped yet.
    bool GameRuns() const {
        const std::string stat = sr_test::ReadFile("/proc/" + std::to_string(m_gamePid) + "/stat");
        const std::size_t close = stat.rfind(')');
        return m_gamePid > 0 && close != std::string::npos && close + 2 < stat.size() &&
               stat[close + 2] != 'Z';
    }

    std::string All() const { return Diagnostics() + "\nthe game peer said:\n" + PeerReport(); }

    // The decrypted "gamestatus.bin" of whoever signed in last, wherever
    // below the per-user state folder it is; "<no file>" or "<does not
    // decrypt>" otherwise.
    static std::string PoolPlaintext() {
        namespace fs = std::filesystem;
        const fs::path state = sr_test::TestDir() + "/home/.local/state";
        std::error_code error;
        for (fs::recursive_directory_iterator it(state, error), end; !error && it != end;
             it.increment(error)) {
            if (it->path().filename() != "gamestatus.bin") {
                continue;
            }
            const std::string cipher = sr_test::ReadFile(it->path().string());
            wxMemoryBuffer in;
            in.AppendData(cipher.data(), cipher.size());
            wxMemoryBuffer plain;
            if (!DecryptPBKDF1(in, plain, kPoolPassPhrase)) {
                return "<does not decrypt>";
            }
            return std::string(static_cast<const char*>(plain.GetData()), plain.GetDataLen());
        }
        return "<no file>";
    }

    // A row of a misbehaviour table: the game started offline with
    // `switches`, until the launcher has ended by itself with exit code 0.
    testing::AssertionResult RunGameOfflineToLauncherEnd(const std::string& switches) {
        GameWillRunWith(switches);
        ChildProcess* launcher = nullptr;
        testing::AssertionResult done = StartGameOffline(launcher);
        if (done) {
            done = WaitForLauncherEnd(*launcher);
        }
        if (done && launcher->ExitCode() != 0) {
            done = testing::AssertionFailure() << "exit code " << launcher->ExitCode();
        }
        return done;
    }

    // Between the rows of a table: the game of the last row gone, with its
    // report and the results pool it left.
    void StartNextRowAfresh() {
        if (m_gamePid > 0) {
            ::kill(m_gamePid, SIGKILL);
        }
        m_gamePid = 0;
        std::remove((sr_test::TestDir() + "/peer.txt").c_str());
        std::filesystem::remove_all(sr_test::TestDir() + "/home/.local/state");
    }

    // Expects the launcher's log to hold `lines` in this order of time. The
    // log's lines begin with their time to the millisecond; those of the
    // workers reach the file later than the window's, so the lines are put
    // in the order of their times first (lines of one time keep their order).
    void ExpectLogInOrder(const std::vector<std::string>& lines) const {
        std::vector<std::string> entries;
        std::istringstream in(StatusLog());
        for (std::string entry; std::getline(in, entry);) {
            entries.push_back(entry);
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const std::string& a, const std::string& b) {
                             return a.compare(0, 23, b, 0, 23) < 0;
                         });
        std::string log;
        for (const std::string& entry : entries) {
            log += entry + "\n";
        }
        std::size_t at = 0;
        for (const std::string& line : lines) {
            const std::size_t found = log.find(line, at);
            EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n"
                                                << All();
            at = found == std::string::npos ? at : found;
        }
    }

    pid_t m_gamePid = 0;
};

TEST_F(LauncherGameStartTest, SignedInGamePlaysItsConversationAndItsResultsArePooled) {
    ASSERT_TRUE(PrepareServiceAndInstallation());
    ASSERT_TRUE(StartService());
    RememberCredentials(kPlayerEmail, kPlayerName, kPlayerPassword);
    WriteRegValue("SkipUpdate", "SkipUpdate");
    // Three answered checks take more than three check periods.
    GameWillRunWith("--checks=3 --play-seconds=60");
    ChildProcess& launcher = StartLauncher();
    ASSERT_TRUE(WaitForMainWindowTitle(kSignedInTitle));
    ASSERT_TRUE(PressGameStart());

    ASSERT_TRUE(WaitFor("the hand-shake", [&] { return PeerSaid("StartService received"); }))
        << All();
    EXPECT_TRUE(PeerSaid("LastSignInUser プレイヤー")) << All();
    // The name that the game was given is the one the launcher registers.
    const std::string name = ReportedAfter("service name ");
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    EXPECT_TRUE(MainWindows().empty()) << "the window stays hidden while the game runs";

    // The game ends its conversation after its third answer, and the launcher
    // closes behind it.
    ASSERT_TRUE(WaitForLauncherEnd(launcher)) << All();
    EXPECT_EQ(launcher.ExitCode(), 0);
    for (const char* line :
         {"conversation opened on IPC_CONNECTION", "advise loop started on CheckWords",
          "poked Achievement", "poked DungeonResult", "answered 3 check words",
          "conversation ended", "game over"}) {
        EXPECT_TRUE(PeerSaid(line)) << line << "\n" << All();
    }
    // The pipe's messages in order, "StartService" (its log line is the
    // permission to connect) only once the service is registered; then the
    // conversation, which may begin before the worker has logged that line,
    // with three check words answered.
    const std::string registered = "Registered service " + name + " (topic IPC_CONNECTION)";
    ExpectLogInOrder({"■IPCサービス名の通知処理開始", " 名前付きパイプの接続に成功",
                      " IPCサービス名の通知に成功", " レジストリパスワードの通知に成功",
                      " IPCサービス接続の許可"});
    // Across threads only what one waits for is ordered: the log's times are
    // in milliseconds, and the worker's last line before its success and the
    // registration that the success leads to may share one.
    ExpectLogInOrder({registered, " IPCサービス接続の許可"});
    ExpectLogInOrder({registered, "OnAcceptConnection(\"IPC_CONNECTION\")", "OnStartAdvise",
                      " ReceiveAchievement", " ReceiveAchievement", " AddDungeonResult",
                      " SendTestWord:", " ReceiveMessage:", " SendTestWord:", " ReceiveMessage:",
                      " SendTestWord:", " ReceiveMessage:", "MainFrame::OnIPCDisonnection()",
                      "GameStatusPool::saveItems(3)"});
    EXPECT_EQ(StatusLog().find(" レスポンスタイムアウト"), std::string::npos) << All();
    EXPECT_EQ(sr_test::Hex(PoolPlaintext()), sr_test::Hex(kPeerResults)) << All();
}

TEST_F(LauncherGameStartTest, AGameThatEndsClosesTheLauncher) {
    GameWillRunWith("--play-seconds=1");
    ChildProcess* launcher = nullptr;
    ASSERT_TRUE(StartGameOffline(launcher));
    ASSERT_TRUE(WaitFor("the game to end", [&] { return PeerSaid("game over"); })) << All();
    ASSERT_TRUE(WaitForLauncherEnd(*launcher));
    EXPECT_EQ(launcher->ExitCode(), 0);
    EXPECT_EQ(StatusLog().find(" レスポンスタイムアウト"), std::string::npos)
        << "the launcher closed at its check, not at the game's end\n"
        << All();
}

TEST_F(LauncherGameStartTest, AGameThatGetsTheHandshakeWrongIsLeftRunningByAClosingLauncher) {
    struct Row {
        const char* name;
        const char* switches;
        const char* logLine; // what the launcher's log says
        bool gameRuns;       // the game outlives the launcher
    };
    const Row rows[] = {
        {"never connects", "--never-connect --stay", " 名前付きパイプへの接続が有りませんでした",
         true},
        {"wrong name reply", "--reply=wrong --stay", " サービス名通知の返事がおかしい", true},
        {"prefix name reply", "--reply=prefix --stay", " サービス名通知の返事がおかしい", true},
        {"empty pass phrase reply", "--reply=empty --reply-to=password --stay",
         " レジストリパスワード通知の返事がおかしい", true},
        {"length without body", "--reply=length-only --stay",
         " 名前付きパイプへの接続が有りませんでした", true},
        {"huge length", "--reply=huge-length --stay", " サービス名通知の返事がおかしい", true},
        // No status comes for a reply that doesn't decrypt: the launcher
        // waits hidden until the game ends.
        {"reply under another pass phrase", "--reply=other-key --play-seconds=2",
         " 暗号解除に失敗しました", false},
        {"exits at once", "--exit-at-once", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(RunGameOfflineToLauncherEnd(row.switches)) << All();
        EXPECT_NE(StatusLog().find(row.logLine), std::string::npos) << All();
        EXPECT_EQ(GameRuns(), row.gameRuns) << All();
        StartNextRowAfresh();
    }
}

TEST_F(LauncherGameStartTest, AGameThatGetsTheConversationWrongLeavesALauncherThatStillCloses) {
    struct Row {
        const char* name;
        const char* switches;
        const char* logLine;  // what the launcher's log says about the close
        const char* peerLine; // what the peer says it saw
        bool gameRuns;        // the game outlives the launcher
        std::string pool;     // the results pool's plaintext afterwards
    };
    const std::string noResults("\x90", 1);
    const Row rows[] = {
        // Silent since the start: the first check closes the launcher.
        {"never opens the conversation", "--no-conversation --stay", " レスポンスタイムアウト",
         "never opening the conversation", true, noResults},
        // The close delay after the end of the conversation.
        {"ends the conversation and plays on", "--end-conversation --stay",
         "MainFrame::OnIPCDisonnection()", "conversation ended", true, kPeerResults},
        // The second check finds the first word unanswered.
        {"leaves check words unanswered", "--ignore-checks --stay",
         " SendTestWord:", "the launcher ended the conversation", true, kPeerResults},
        // Results that aren't one MessagePack object each are dropped.
        {"pokes garbage", "--poke=garbage --checks=1", " ReceiveAchievement",
         "answered 1 check words", false, noResults},
        {"pokes two objects at once", "--poke=two-objects --checks=1", " ReceiveAchievement",
         "answered 1 check words", false, noResults},
        // One conversation at a time; the first goes on undisturbed.
        {"opens a second conversation", "--second-conversation --checks=1",
         " ReceiveMessage:", "second conversation refused", false, kPeerResults},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(RunGameOfflineToLauncherEnd(row.switches)) << All();
        EXPECT_NE(StatusLog().find(row.logLine), std::string::npos) << All();
        EXPECT_TRUE(PeerSaid(row.peerLine)) << All();
        EXPECT_EQ(GameRuns(), row.gameRuns) << All();
        EXPECT_EQ(sr_test::Hex(PoolPlaintext()), sr_test::Hex(row.pool)) << All();
        StartNextRowAfresh();
    }
}

} // namespace

// A game that can't be executed at all, or one that fails before its
// hand-shake, is told to the player before the launcher ends; the launcher
// doesn't just vanish.
TEST_F(LauncherGameStartTest, AGameThatCannotStartOrFailsAtOnceIsToldBeforeTheLauncherEnds) {
    struct Row {
        const char* name;
        std::function<void(const std::string& game)> spoil; // the game.exe in place
        const char* switches;
        const char* caption; // of the box the player sees
        const char* logLine;
    };
    const Row rows[] = {
        {"not executable", [](const std::string& game) { ::chmod(game.c_str(), 0644); }, "",
         "Error", "Execution of './game.exe /startgame' failed."},
        {"not a program",
         [](const std::string& game) {
             std::ofstream(game, std::ios::trunc) << "echo a shell ran me\n";
         },
         "", "Error", "The game could not be executed: Exec format error"},
        {"exit status 3", [](const std::string&) {}, "--exit-status=3", "^ゲームが終了しました$",
         "The game ended (exit status 3)."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GameWillRunWith(row.switches);
        ChildProcess* launcher = nullptr;
        ASSERT_TRUE(ReachOfflineMainWindow(launcher));
        row.spoil(InstallDir() + "/game/game.exe");
        const auto pressed = std::chrono::steady_clock::now();
        ASSERT_TRUE(PressGameStartOnly());
        ASSERT_TRUE(AnswerMessageBox(row.caption)) << All();
        ASSERT_TRUE(WaitForLauncherEnd(*launcher)) << All();
        const auto ended = std::chrono::steady_clock::now();
        EXPECT_EQ(launcher->ExitCode(), 0);
        EXPECT_NE(StatusLog().find(row.logLine), std::string::npos) << All();
        if (*row.switches == '\0') {
            // Nothing of the game ever ran; the hand-shake's time-out closes.
            EXPECT_EQ(PeerReport(), "");
            EXPECT_NE(StatusLog().find(" 名前付きパイプへの接続が有りませんでした"),
                      std::string::npos)
                << All();
            EXPECT_GE(ended - pressed, std::chrono::seconds(3)) << "closed before the time-out";
        }
        StartNextRowAfresh();
        LayOutInstallation();
    }
}

} // namespace sr_e2e
