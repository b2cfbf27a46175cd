// The real launcher program on the virtual display: one launcher per user, and
// a broken installation that ends the program after its message.
#include "common/registry_store.h"
#include "tests/e2e/launcher_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace sr_e2e {
namespace {

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

using LauncherStartTest = LauncherE2eTest;

TEST_F(LauncherStartTest, SecondLauncherOfTheSameUserIsRefusedAndTheFirstRunsOn) {
    LayOutInstallation();
    PointAtClosedPorts();
    // Extra arguments, with or without a leading "/", change nothing; not
    // even the toolkit's own options (a display that doesn't exist).
    ChildProcess& first = StartLauncher({"/startgame", "--extra", "--display=:999"});
    ASSERT_TRUE(first.Started());
    std::string mainWindow;
    ASSERT_TRUE(WaitForWindow("^Kestrelmark -Umbravale- Ver\\.1\\.2\\.3", &mainWindow));
    // The first launcher takes the one-shot flag when its start-up sequence
    // runs, just after its window shows; the failed version check says it has.
    ASSERT_TRUE(AnswerMessageBox("^バージョンの確認に失敗しました$"));

    // A refused start must not consume the one-shot flag.
    WriteRegValue("SkipUpdate", "SkipUpdate");
    ChildProcess& second = StartLauncher();
    ASSERT_TRUE(second.Started());
    EXPECT_TRUE(AnswerMessageBox("^すでにクライアントは起動しています$"));
    ASSERT_TRUE(WaitForLauncherEnd(second));
    // A refused start fails its initialisation, but it ends on its own.
    EXPECT_NE(second.ExitCode(), -1) << "the second launcher was ended by a signal";

    EXPECT_FALSE(first.HasEnded());
    EXPECT_EQ(MainWindows(), std::vector<std::string>{mainWindow})
        << "exactly the first window remains\n"
        << Diagnostics();
    EXPECT_EQ(StoredValue("SkipUpdate"), "SkipUpdate");
    EXPECT_EQ(CountOf(StatusLog(), "====START APPLICATION===="), 1) << StatusLog();
}

TEST_F(LauncherStartTest, BrokenInstallationEndsTheProgramAfterItsMessage) {
    sr_test::InstallPieces pieces;
    pieces.updater = false;
    LayOutInstallation(pieces);
    PointAtClosedPorts();
    WriteRegValue("SkipUpdate", "SkipUpdate");
    ChildProcess& launcher = StartLauncher();
    ASSERT_TRUE(launcher.Started());

    EXPECT_TRUE(AnswerMessageBox("^正常にゲームがインストールされていません$"));
    ASSERT_TRUE(WaitForLauncherEnd(launcher));
    EXPECT_EQ(launcher.ExitCode(), 0);
    // The library clean-up ran although no window was ever shown.
    const std::string log = StatusLog();
    EXPECT_EQ(CountOf(log, "====START APPLICATION===="), 1) << log;
    EXPECT_EQ(CountOf(log, "====EXIT APPLICATION===="), 1) << log;
    // The flag serves one start, a broken one too.
    EXPECT_EQ(StoredValue("SkipUpdate"), "<absent>");
}

} // namespace
} // namespace sr_e2e
