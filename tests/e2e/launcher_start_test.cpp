// The real launcher program on the virtual display: one launcher per user, and
// a broken installation that ends the program after its message. Message boxes
// are found by their caption with xdotool and answered with the Return key.
#include "common/registry_store.h"
#include "tests/support/install_fixture.h"
#include "tests/support/test_env.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char kLauncher[] = SR_BINARY_DIR "/launcher/launcher";
const char kMainWindow[] = "^Kestrelmark -Umbravale- Ver\\.1\\.2\\.3$";

// Starts the launcher in `folder` with `args` after its own path.
pid_t StartLauncher(const std::string& folder, const std::vector<std::string>& args = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(kLauncher));
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        if (::chdir(folder.c_str()) == 0) {
            ::execv(kLauncher, argv.data());
        }
        ::_exit(127);
    }
    return pid;
}

// Window ids whose title matches the regular expression `title`.
std::string FindWindows(const std::string& title) {
    const std::string command = "xdotool search --name '" + title + "' 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return std::string();
    }
    std::string ids;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        ids += buffer;
    }
    ::pclose(pipe);
    return ids;
}

// The first matching window's id, waiting up to 30 s for it to appear.
std::string WaitForWindow(const std::string& title) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string ids = FindWindows(title);
        if (!ids.empty()) {
            return ids.substr(0, ids.find('\n'));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::string();
}

// Waits for the message box with this caption (a regular expression) and
// answers it with its default button; false when it never appeared.
bool AnswerMessageBox(const std::string& caption) {
    const std::string window = WaitForWindow(caption);
    if (window.empty()) {
        return false;
    }
    const std::string command = "xdotool windowfocus --sync " + window + " key Return";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return true;
}

// True and the wait status once `pid` has ended, waiting up to 30 s.
bool WaitForExit(pid_t pid, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool StillRunning(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

void Stop(pid_t pid) {
    int status = 0;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &status, 0);
}

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class LauncherStartTest : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || std::system("command -v xdotool >/dev/null") != 0) {
            GTEST_SKIP() << "needs a display and xdotool (run under xvfb-run)";
        }
        m_install = sr_test::TestDir() + "/install";
        m_log = sr_test::TestDir() + "/launcher.log";
        // The launchers inherit the per-test HOME, registry and runtime
        // folder, so both of a pair are the same user in the same session.
        ::setenv("STONEREACH_LOG", m_log.c_str(), 1);
        // Nothing listens there: the notice page falls back at once.
        ::setenv("STONEREACH_SERVICE_HOST", "127.0.0.1", 1);
        ::setenv("STONEREACH_HTTP_PORT", "9", 1);
        ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    }

    std::string m_install;
    std::string m_log;
};

TEST_F(LauncherStartTest, SecondLauncherOfTheSameUserIsRefusedAndTheFirstRunsOn) {
    sr_test::LayOutInstallation(m_install);
    // Extra arguments, with or without a leading "/", change nothing.
    const pid_t first = StartLauncher(m_install, {"/startgame", "--extra"});
    ASSERT_GT(first, 0);
    const std::string mainWindow = WaitForWindow(kMainWindow);
    ASSERT_FALSE(mainWindow.empty()) << "the first launcher's window did not appear";

    // A refused start must not consume the one-shot flag.
    WriteRegValue("SkipUpdate", "SkipUpdate");
    const pid_t second = StartLauncher(m_install);
    ASSERT_GT(second, 0);
    EXPECT_TRUE(AnswerMessageBox("^すでにクライアントは起動しています$"))
        << "the refusal message did not appear";
    int status = 0;
    ASSERT_TRUE(WaitForExit(second, status)) << "the second launcher did not end";
    EXPECT_TRUE(WIFEXITED(status)) << "wait status " << status;

    EXPECT_TRUE(StillRunning(first));
    EXPECT_EQ(FindWindows(kMainWindow), mainWindow + "\n") << "exactly the first window remains";
    wxString skip;
    EXPECT_TRUE(ReadRegValue("SkipUpdate", skip));
    EXPECT_EQ(skip, "SkipUpdate");
    EXPECT_EQ(CountOf(sr_test::ReadFile(m_log), "====START APPLICATION===="), 1)
        << sr_test::ReadFile(m_log);
    Stop(first);
}

TEST_F(LauncherStartTest, BrokenInstallationEndsTheProgramAfterItsMessage) {
    sr_test::InstallPieces pieces;
    pieces.updater = false;
    sr_test::LayOutInstallation(m_install, pieces);
    const pid_t launcher = StartLauncher(m_install);
    ASSERT_GT(launcher, 0);

    EXPECT_TRUE(AnswerMessageBox("^正常にゲームがインストールされていません$"))
        << "the installation message did not appear";
    int status = 0;
    if (!WaitForExit(launcher, status)) {
        Stop(launcher);
        FAIL() << "the launcher did not end after the message";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    // The library clean-up ran although no window was ever shown.
    const std::string log = sr_test::ReadFile(m_log);
    EXPECT_EQ(CountOf(log, "====START APPLICATION===="), 1) << log;
    EXPECT_EQ(CountOf(log, "====EXIT APPLICATION===="), 1) << log;
}

} // namespace
