// The launcher and the updater driven through the accessibility bus only: a
// screen reader's user closes them with the buttons' accessibility action (no
// pointer or key event reaches the program, so nothing else wakes its event
// loop) and each process must end at once. Each test starts a private session
// bus; the programs' toolkit brings the accessibility bus up on it.
#include "common/registry_store.h"
#include "tests/e2e/a11y_bus.h"
#include "tests/e2e/launcher_fixture.h"
#include "tests/e2e/x_windows.h"
#include "tests/support/test_env.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace sr_e2e {
namespace {

class LauncherA11yTest : public LauncherE2eTest {
protected:
    // The time from the action until the process has ended.
    testing::AssertionResult EndsSoonAfterPressing(ChildProcess& process, const char* button) {
        std::string said;
        if (RunA11yTool("press " + std::to_string(process.Pid()) + " " + button, &said) != 0) {
            return testing::AssertionFailure() << "could not press " << button << ": " << said;
        }
        const auto pressed = std::chrono::steady_clock::now();
        testing::AssertionResult ended = WaitFor(
            "the process to end", [&] { return process.HasEnded(); }, std::chrono::seconds(10));
        const auto took = std::chrono::steady_clock::now() - pressed;
        if (ended && took > std::chrono::seconds(2)) {
            return testing::AssertionFailure()
                   << "ended only after "
                   << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        }
        return ended;
    }

    SessionBus m_bus;
};

TEST_F(LauncherA11yTest, TheExitButtonsAccessibilityActionEndsTheLauncherAtOnce) {
    ASSERT_TRUE(m_bus.Up()) << "no session bus (dbus-daemon)";
    LayOutInstallation();
    PointAtClosedPorts();
    WriteRegValue("LastSignInUser", wxString::FromUTF8(kPlayerName));
    WriteRegValue("SkipUpdate", "SkipUpdate");
    ChildProcess& launcher = StartLauncher();
    std::string dialog;
    ASSERT_TRUE(WaitForWindow("^サインイン$", &dialog));
    ASSERT_TRUE(CloseWindow(dialog));
    ASSERT_TRUE(WaitForMainWindowTitle("Kestrelmark -Umbravale- Ver.1.2.3 (オフライン)"));
    EXPECT_TRUE(EndsSoonAfterPressing(launcher, "終了")) << Diagnostics();
}

TEST_F(LauncherA11yTest, TheUpdatersCloseButtonsAccessibilityActionEndsItAtOnce) {
    ASSERT_TRUE(m_bus.Up()) << "no session bus (dbus-daemon)";
    ChildProcess updater;
    std::string window;
    ASSERT_TRUE(StartUpdaterWithNothingToDo(updater, &window));
    EXPECT_TRUE(EndsSoonAfterPressing(updater, "閉じる")) << Diagnostics();
}

} // namespace
} // namespace sr_e2e
