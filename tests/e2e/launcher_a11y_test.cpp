// The launcher and the updater driven through the accessibility bus only: a
// screen reader's user closes them with the buttons' accessibility action (no
// pointer or key event reaches the program, so nothing else wakes its event
// loop) and each process must end at once. Each test starts a private session
// bus; the programs' toolkit brings the accessibility bus up on it.
#include "common/registry_store.h"
#include "tests/e2e/launcher_fixture.h"
#include "tests/e2e/x_windows.h"
#include "tests/support/test_env.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace sr_e2e {
namespace {

const char kA11yTool[] = SR_SOURCE_DIR "/tests/a11y/a11y_tool.py";
const char kUpdaterPath[] = SR_BINARY_DIR "/updater/updater";

// A session bus of the test's own, named in DBUS_SESSION_BUS_ADDRESS for the
// programs the test starts; ended with the test.
class SessionBus {
public:
    SessionBus() {
        std::FILE* out = ::popen("dbus-daemon --session --fork --nopidfile "
                                 "--print-address=1 --print-pid=1",
                                 "r");
        char address[512] = {};
        char pid[32] = {};
        if (out && std::fgets(address, sizeof address, out) && std::fgets(pid, sizeof pid, out)) {
            std::string text(address);
            text.erase(text.find_last_not_of("\n") + 1);
            m_oldAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS")
                               ? std::getenv("DBUS_SESSION_BUS_ADDRESS")
                               : "";
            ::setenv("DBUS_SESSION_BUS_ADDRESS", text.c_str(), 1);
            m_pid = std::atoi(pid);
        }
        if (out) {
            ::pclose(out);
        }
    }
    ~SessionBus() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
        }
        if (m_oldAddress.empty()) {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        } else {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", m_oldAddress.c_str(), 1);
        }
    }
    bool Up() const { return m_pid > 0; }

private:
    int m_pid = 0;
    std::string m_oldAddress;
};

// Runs the accessibility tool; its exit status, its output in `output`.
int RunA11yTool(const std::string& args, std::string* output = nullptr) {
    const std::string command = std::string(kA11yTool) + " " + args + " 2>&1";
    std::FILE* out = ::popen(command.c_str(), "r");
    if (!out) {
        return -1;
    }
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out)) {
        text += buffer;
    }
    const int status = ::pclose(out);
    if (output) {
        *output = text;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
    // Without the launcher's path the updater has nothing to do: it shows its
    // end at once, with "閉じる".
    LayOutInstallation();
    PointAtClosedPorts();
    ChildProcess updater;
    ChildProcess::Options options;
    options.workingDirectory = InstallDir();
    ASSERT_TRUE(updater.Start({kUpdaterPath}, options));
    std::string window;
    ASSERT_TRUE(WaitForWindow("^Kestrelmark -Umbravale-のアップデート$", &window)) << Diagnostics();
    EXPECT_TRUE(EndsSoonAfterPressing(updater, "閉じる")) << Diagnostics();
}

} // namespace
} // namespace sr_e2e
