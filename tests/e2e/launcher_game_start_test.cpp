// "ゲーム開始" in the real launcher with the game peer as "game/game.exe":
// the pipe hand-shake end to end (the peer reads the user from the store with
// the pass phrase it was given), the launcher closing at the first check when
// no conversation comes, closing when the game ends, and each way a game can
// get the hand-shake wrong. The launcher never stops the game. The game
// link's waits are shortened through STONEREACH_TEST_TIMINGS.
#include "common/registry_store.h"
#include "tests/e2e/launcher_fixture.h"
#include "tests/e2e/x_windows.h"
#include "tests/support/test_env.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace sr_e2e {
namespace {

const char kOfflineTitle[] = "Kestrelmark -Umbravale- Ver.1.2.3 (オフライン)";
const char kSignedInTitle[] = "Kestrelmark -Umbravale- Ver.1.2.3 (プレイヤーでサインイン)";

// A check period far beyond the hand-shake, a pipe wait that a slow machine
// still meets.
const char kTimings[] = "checkPeriodMs=4000,pipeWaitMs=3000,closeDelayMs=300";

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
        if (done) {
            done = WaitForMainWindowTitle(kOfflineTitle);
        }
        return done ? PressGameStart() : done;
    }

    testing::AssertionResult PressGameStart() {
        const std::vector<std::string> mains = MainWindows();
        if (mains.size() != 1 || !PressKeys(mains.front(), {"Return"})) {
            return testing::AssertionFailure() << "no main window to press in\n" << Diagnostics();
        }
        return WaitFor("the game to start", [&] { return ReadGamePid(); });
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

    pid_t m_gamePid = 0;
};

TEST_F(LauncherGameStartTest, SignedInGameGetsTheUserAndTheLauncherClosesAtTheFirstCheck) {
    ASSERT_TRUE(PrepareServiceAndInstallation());
    ASSERT_TRUE(StartService());
    RememberCredentials(kPlayerEmail, kPlayerName, kPlayerPassword);
    WriteRegValue("SkipUpdate", "SkipUpdate");
    GameWillRunWith("--stay");
    ChildProcess& launcher = StartLauncher();
    ASSERT_TRUE(WaitForMainWindowTitle(kSignedInTitle));
    ASSERT_TRUE(PressGameStart());

    ASSERT_TRUE(WaitFor("the hand-shake", [&] { return PeerSaid("StartService received"); }))
        << All();
    EXPECT_TRUE(PeerSaid("LastSignInUser プレイヤー")) << All();
    // The name that the game was given is the one the launcher registers.
    const std::string name = ReportedAfter("service name ");
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    EXPECT_NE(StatusLog().find("service " + name + " (topic IPC_CONNECTION)"), std::string::npos)
        << All();
    EXPECT_TRUE(MainWindows().empty()) << "the window stays hidden while the game runs";
    // No conversation service in this build: the first check finds no
    // conversation and closes the launcher; the game plays on.
    ASSERT_TRUE(WaitForLauncherEnd(launcher));
    EXPECT_EQ(launcher.ExitCode(), 0);
    const std::string log = StatusLog();
    const char* inOrder[] = {"■IPCサービス名の通知処理開始", " 名前付きパイプの接続に成功",
                             " IPCサービス名の通知に成功",   " レジストリパスワードの通知に成功",
                             " IPCサービス接続の許可",       " レスポンスタイムアウト"};
    std::size_t at = 0;
    for (const char* line : inOrder) {
        const std::size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << All();
        at = found == std::string::npos ? at : found;
    }
    EXPECT_TRUE(GameRuns()) << "the launcher must leave the game running";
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
        GameWillRunWith(row.switches);
        ChildProcess* launcher = nullptr;
        ASSERT_TRUE(StartGameOffline(launcher));
        ASSERT_TRUE(WaitForLauncherEnd(*launcher)) << All();
        EXPECT_EQ(launcher->ExitCode(), 0) << All();
        EXPECT_NE(StatusLog().find(row.logLine), std::string::npos) << All();
        EXPECT_EQ(GameRuns(), row.gameRuns) << All();
        // The next row starts from scratch.
        if (m_gamePid > 0) {
            ::kill(m_gamePid, SIGKILL);
        }
        m_gamePid = 0;
        std::remove((sr_test::TestDir() + "/peer.txt").c_str());
    }
}

} // namespace
} // namespace sr_e2e
