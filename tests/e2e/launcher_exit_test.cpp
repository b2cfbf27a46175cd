// A sign-in that a silent server holds: the player gives up waiting, goes
// offline and closes the launcher, which ends at once instead of waiting for
// the abandoned request to time out.
#include "common/registry_store.h"
#include "tests/e2e/launcher_fixture.h"
#include "tests/e2e/x_windows.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace sr_e2e {
namespace {

using LauncherExitTest = LauncherE2eTest;

TEST_F(LauncherExitTest, AbortedSignInAgainstASilentServerLetsTheLauncherEndAtOnce) {
    // The service's CA as the bundle, so that the request gets as far as the
    // handshake; the service itself doesn't run.
    ASSERT_TRUE(PrepareServiceAndInstallation());
    PointAtSilentSecurePort();
    RememberCredentials(kPlayerEmail, kPlayerName, kPlayerPassword);
    WriteRegValue("SkipUpdate", "SkipUpdate"); // straight to the automatic sign-in
    ChildProcess& launcher = StartLauncher();
    ASSERT_TRUE(launcher.Started());

    std::string wait;
    ASSERT_TRUE(WaitForWindow("^サインイン中です$", &wait));
    ASSERT_TRUE(PressKeys(wait, {"Escape"})); // the wait's abort
    std::string dialog;
    ASSERT_TRUE(WaitForWindow("^サインイン$", &dialog));
    ASSERT_TRUE(CloseWindow(dialog)); // closed: offline
    ASSERT_TRUE(WaitForMainWindowTitle("Kestrelmark -Umbravale- Ver.1.2.3 (オフライン)"));
    // The abandoned request has stopped by now, and says so in the log.
    ASSERT_TRUE(WaitFor(
        "the abandoned request to stop",
        [&] { return StatusLog().find("request cancelled") != std::string::npos; },
        std::chrono::seconds(5)))
        << Diagnostics();

    const std::vector<std::string> mains = MainWindows();
    ASSERT_EQ(mains.size(), 1u) << Diagnostics();
    const auto closed = std::chrono::steady_clock::now();
    ASSERT_TRUE(CloseWindow(mains.front()));
    ASSERT_TRUE(launcher.WaitForEnd(std::chrono::seconds(10))) << Diagnostics();
    const auto took = std::chrono::steady_clock::now() - closed;
    EXPECT_LE(took, std::chrono::seconds(2))
        << "the launcher took "
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
        << " ms to end after its window closed";
    EXPECT_EQ(launcher.ExitCode(), 0);
}

} // namespace
} // namespace sr_e2e
