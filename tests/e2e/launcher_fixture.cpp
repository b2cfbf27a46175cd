/*
 * Runs the real launcher and updater end to end against the reference service, or against loopback
 * ports that refuse or never answer. SetUp makes per-test folders and the status-log variable, and
 * skips the test when there is no display. The Prepare, Point and Lay-out helpers set up the
 * service, the ports the launcher is told about (through environment variables its children
 * inherit) and the installation; they must run before StartLauncher. Every wait polls under a
 * deadline and, on failure, attaches Diagnostics. TearDown stops the launchers, then the service,
 * and only then releases the held ports.
 */
#include "tests/e2e/launcher_fixture.h"

#include "common/crypt/crypt.h"
#include "common/registry_store.h"
#include "common/settings.h"
#include "tests/e2e/deadline.h"
#include "tests/e2e/x_windows.h"
#include "tests/support/closed_port.h"
#include "tests/support/test_env.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace sr_e2e {

// The same account is registered with the service by PrepareServiceAndInstallation and stored
// locally by RememberCredentials, so the automatic sign-in matches.
const char kPlayerEmail[] = "player@example.com";
const char kPlayerName[] = "プレイヤー";
const char kPlayerPassword[] = "correct-horse-7";
const char kLauncherPath[] = SR_BINARY_DIR "/launcher/launcher";
const char kUpdaterPath[] = SR_BINARY_DIR "/updater/updater";

namespace {

const char kRefServiceBinary[] = SR_BINARY_DIR "/tools/refservice/refservice";

// The main window's title up to the installed version; the sign-in state
// follows it.
const char kMainWindowPattern[] = "^Kestrelmark -Umbravale- Ver\\.1\\.2\\.3";

// The last `count` lines of `text`.
std::string Tail(const std::string& text, int count) {
    size_t at = text.size();
    // A final line terminator is skipped so it isn't counted as an empty last line.
    if (at > 0 && text[at - 1] == '\n') {
        --at;
    }
    // Walks back one newline per line: for "a\nb\nc\n" and count 2, `at` goes 5, 3, 1 and the
    // result is "b\nc\n".
    while (count-- > 0 && at != std::string::npos && at > 0) {
        at = text.rfind('\n', at - 1);
    }
    // npos or 0 means the text has no more than `count` lines, so all of it is returned.
    return at == std::string::npos || at == 0 ? text : text.substr(at + 1);
}

// Only launchers started after this call see the new values; the third argument overwrites earlier
// ones.
void PointLauncherAt(int httpPort, int httpsPort) {
    // The server certificate names localhost and 127.0.0.1.
    ::setenv("STONEREACH_SERVICE_HOST", "localhost", 1);
    ::setenv("STONEREACH_HTTP_PORT", std::to_string(httpPort).c_str(), 1);
    ::setenv("STONEREACH_HTTPS_PORT", std::to_string(httpsPort).c_str(), 1);
}

} // namespace

void LauncherE2eTest::SetUp() {
    // GTEST_SKIP in SetUp keeps the test body from running; TearDown still runs.
    if (!DisplayUsable()) {
        GTEST_SKIP() << "needs a display and xdotool (run under xvfb-run)";
    }
    ASSERT_TRUE(sr_test::FileExists(kLauncherPath)) << kLauncherPath << " is not built";
    ASSERT_TRUE(sr_test::FileExists(kRefServiceBinary)) << kRefServiceBinary << " is not built";
    // Each test gets its own root, so the install folder, status log and launcher output never mix
    // between tests.
    m_root = sr_test::TestDir();
    m_install = m_root + "/install";
    m_statusLog = m_root + "/launcher.log";
    // The launchers inherit the per-test HOME, registry and runtime folder.
    ::setenv("STONEREACH_LOG", m_statusLog.c_str(), 1);
    // See tests/support/webview_env.sh.
    ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
}

// gtest calls this after failed assertions too, so no child process or held socket outlives its
// test.
void LauncherE2eTest::TearDown() {
    for (auto& launcher : m_launchers) {
        launcher->Stop();
    }
    if (m_service) {
        m_service->Stop();
    }
    for (int fd : m_heldPorts) {
        ::close(fd);
    }
    m_heldPorts.clear();
}

// Stops at the first failure. m_service is set before LayOutInstallation, which copies the
// service's CA into the installation only when a service exists.
testing::AssertionResult LauncherE2eTest::PrepareServiceAndInstallation() {
    m_service = std::make_unique<RefServiceProcess>(m_root + "/service");
    testing::AssertionResult done = m_service->Init();
    if (done) {
        done = m_service->AddAccount(kPlayerEmail, kPlayerName, kPlayerPassword);
    }
    if (!done) {
        return done;
    }
    LayOutInstallation();
    return m_service->AddExecutable(m_install + "/game/game.exe", "1.2.3");
}

// Fails unless PrepareServiceAndInstallation ran first. The launcher's ports are set only once the
// service serves, so a failed start leaves the earlier ones.
testing::AssertionResult LauncherE2eTest::StartService() {
    if (!m_service) {
        return testing::AssertionFailure() << "the service was not prepared";
    }
    testing::AssertionResult started = m_service->Serve();
    if (started) {
        PointLauncherAt(m_service->HttpPort(), m_service->HttpsPort());
    }
    return started;
}

void LauncherE2eTest::PointAtClosedPorts() {
    // Each port starts at 0 and goes to BindLoopbackPort by reference; the values it leaves are
    // what the launcher is pointed at. The sockets are bound but never listen, so connections to
    // them are refused.
    int ports[2] = {0, 0};
    for (int& port : ports) {
        const int fd = sr_test::BindLoopbackPort(port);
        // A failed ASSERT only returns from this function. The sockets already held stay in
        // m_heldPorts for TearDown to close.
        ASSERT_GE(fd, 0) << "no port of 127.0.0.1 could be held";
        m_heldPorts.push_back(fd);
    }
    PointLauncherAt(ports[0], ports[1]);
}

void LauncherE2eTest::PointAtSilentSecurePort() {
    int closed = 0;
    const int closedFd = sr_test::BindLoopbackPort(closed);
    ASSERT_GE(closedFd, 0) << "no port of 127.0.0.1 could be held";
    m_heldPorts.push_back(closedFd);
    // Listening, never accepting: the system completes the connections in the
    // backlog, and nobody ever answers on them.
    int silent = 0;
    const int silentFd = sr_test::BindLoopbackPort(silent);
    ASSERT_GE(silentFd, 0) << "no port of 127.0.0.1 could be held";
    m_heldPorts.push_back(silentFd);
    // A backlog of 8 is enough for the launcher's connections. Unlike PointAtClosedPorts, this
    // socket does listen, so the connection succeeds and the TLS handshake then waits.
    ASSERT_EQ(::listen(silentFd, 8), 0);
    PointLauncherAt(closed, silent);
}

void LauncherE2eTest::LayOutInstallation(const sr_test::InstallPieces& pieces) {
    sr_test::LayOutInstallation(m_install, pieces);
    // The bundle is copied only when the piece is wanted and a service was prepared.
    if (pieces.caBundle && m_service) {
        sr_test::WriteFile(m_install + "/doc/cacert.pem", sr_test::ReadFile(m_service->CaPath()));
    }
    if (pieces.updater) {
        // Written whole under another name first, so the test never reads half
        // of it.
        const std::string args = UpdaterArgsPath();
        // The script writes to a ".part" file and then renames it within one folder, so the args
        // file appears whole or not at all.
        sr_test::WriteFile(m_install + "/updater.exe",
                           "#!/bin/sh\n"
                           "for arg in \"$@\"; do printf '%s\\n' \"$arg\"; done > '" +
                               args +
                               ".part'\n"
                               "mv '" +
                               args + ".part' '" + args + "'\n");
        // With the default replace option this leaves exactly rwx for the owner, which makes the
        // script runnable.
        std::filesystem::permissions(m_install + "/updater.exe", std::filesystem::perms::owner_all);
    }
}

std::string LauncherE2eTest::UpdaterArgsPath() const {
    return m_root + "/updater-args.txt";
}

void LauncherE2eTest::RememberCredentials(const std::string& email, const std::string& userName,
                                          const std::string& password) {
    wxString encrypted;
    // Encrypted with the settings' pass phrase, the form the launcher reads back. If the
    // encryption fails, the ASSERT returns before any value is written.
    ASSERT_TRUE(CryptPBKDF1(wxString::FromUTF8(password), encrypted,
                            sr::Settings::Get().passwordPassPhrase));
    WriteRegValue("Email", wxString::FromUTF8(email));
    WriteRegValue("UserName", wxString::FromUTF8(userName));
    WriteRegValue("Password", encrypted);
}

std::string LauncherE2eTest::StoredValue(const char* name) {
    wxString value;
    return ReadRegValue(name, value) ? value.utf8_string() : std::string("<absent>");
}

ChildProcess& LauncherE2eTest::StartLauncher(const std::vector<std::string>& args) {
    // Each process is held by unique_ptr, so the reference returned stays valid when m_launchers
    // grows.
    m_launchers.push_back(std::make_unique<ChildProcess>());
    ChildProcess& launcher = *m_launchers.back();
    std::vector<std::string> argv = {kLauncherPath};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess::Options options;
    options.workingDirectory = m_install;
    // The toolkit's and the web view's own complaints, for a failing test.
    options.stdoutPath = m_root + "/launcher.out";
    options.stderrPath = m_root + "/launcher.out";
    // EXPECT rather than ASSERT, because this function must still return a reference; callers
    // check Started().
    EXPECT_TRUE(launcher.Start(argv, options)) << "the launcher could not be started";
    return launcher;
}

testing::AssertionResult LauncherE2eTest::StartUpdaterWithNothingToDo(ChildProcess& updater,
                                                                      std::string* window) {
    LayOutInstallation();
    // With the ports refused, the updater cannot reach a service.
    PointAtClosedPorts();
    ChildProcess::Options options;
    options.workingDirectory = m_install;
    if (!updater.Start({kUpdaterPath}, options)) {
        return testing::AssertionFailure() << "the updater could not be started";
    }
    return WaitForWindow("^Kestrelmark -Umbravale-のアップデート$", window);
}

testing::AssertionResult LauncherE2eTest::WaitFor(const std::string& what,
                                                  const std::function<bool()>& done,
                                                  std::chrono::seconds limit) {
    if (WaitUntil(limit, done)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "waited " << limit.count() << " s for " << what << "\n"
                                       << Diagnostics();
}

testing::AssertionResult LauncherE2eTest::WaitForWindow(const std::string& titlePattern,
                                                        std::string* id) {
    std::vector<std::string> found;
    // `found` keeps the last poll's matches. If several windows match, the first one's id is
    // given.
    testing::AssertionResult shown = WaitFor("a window titled /" + titlePattern + "/", [&] {
        found = VisibleWindows(titlePattern);
        return !found.empty();
    });
    if (shown && id) {
        *id = found.front();
    }
    return shown;
}

testing::AssertionResult LauncherE2eTest::AnswerMessageBox(const std::string& caption) {
    std::string box;
    // The caption is used as a title pattern, so the caller may anchor it.
    testing::AssertionResult shown = WaitForWindow(caption, &box);
    if (!shown) {
        return shown;
    }
    if (!PressKeys(box, {"Return"})) {
        return testing::AssertionFailure() << "xdotool could not answer /" << caption << "/";
    }
    return WaitForWindowGone(box, "the message box /" + caption + "/ to close after Return");
}

testing::AssertionResult LauncherE2eTest::WaitForWindowGone(const std::string& id,
                                                            const std::string& what) {
    return WaitFor(what, [&] {
        // The id is looked up among all visible windows, whatever their titles.
        for (const std::string& shown : VisibleWindows(".*")) {
            if (shown == id) {
                return false;
            }
        }
        return true;
    });
}

testing::AssertionResult LauncherE2eTest::WaitForLauncherEnd(ChildProcess& launcher) {
    return WaitFor("the launcher process to end", [&] { return launcher.HasEnded(); });
}

testing::AssertionResult
LauncherE2eTest::WaitForMainWindowTitle(const std::string& title,
                                        const std::function<void()>& meanwhile) {
    return WaitFor("the main window's title \"" + title + "\"", [&] {
        // `meanwhile` runs before each title check, including the one that succeeds.
        if (meanwhile) {
            meanwhile();
        }
        return MainWindowTitle() == title;
    });
}

std::string LauncherE2eTest::MainWindowTitle() {
    const std::vector<std::string> windows = MainWindows();
    // With no main window the result is empty and never equals an expected title.
    return windows.empty() ? std::string() : WindowTitle(windows.front());
}

std::vector<std::string> LauncherE2eTest::MainWindows() {
    return VisibleWindows(kMainWindowPattern);
}

std::string LauncherE2eTest::StatusLog() const {
    return sr_test::ReadFile(m_statusLog);
}

std::string LauncherE2eTest::Diagnostics() const {
    std::ostringstream text;
    text << "visible windows:";
    for (const std::string& title : VisibleTitles()) {
        text << " [" << title << "]";
    }
    for (const auto& launcher : m_launchers) {
        // An exit code is shown only for launchers that have ended.
        text << "\nlauncher " << launcher->Pid() << ": "
             << (!launcher->HasEnded()
                     ? std::string("running")
                     : "ended, exit code " + std::to_string(launcher->ExitCode()));
    }
    // Only the last 15 lines of the status log and 8 of the other outputs are shown, to keep
    // failure messages short.
    text << "\nthe launcher's status log ends with:\n" << Tail(StatusLog(), 15);
    text << "\nthe launcher's own output ends with:\n"
         << Tail(sr_test::ReadFile(m_root + "/launcher.out"), 8);
    if (m_service) {
        text << "\nthe service's request log ends with:\n" << Tail(m_service->RequestLog(), 8);
    }
    return text.str();
}

} // namespace sr_e2e
