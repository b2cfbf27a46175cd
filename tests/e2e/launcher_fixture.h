// Fixture of the end-to-end suite: the real launcher program in an
// installation folder of the test's own, talking to the reference service as
// a real process (or to ports where nothing answers), on the X display that
// xvfb-run provides. Every process a test starts is ended when the test ends,
// also when it fails; every wait has a deadline and, when it passes, says
// what it waited for, which windows were up and how the launcher's status log
// ends.
#pragma once

#include "tests/e2e/child_process.h"
#include "tests/e2e/ref_service_process.h"
#include "tests/support/install_fixture.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace sr_e2e {

// The demo account of the service.
extern const char kPlayerEmail[];
extern const char kPlayerName[];
extern const char kPlayerPassword[];

// The built launcher; tests expect it as the updater's argument.
extern const char kLauncherPath[];

class LauncherE2eTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The service's data folder with the demo account, the installation laid
    // out with the service's CA as its bundle, and the installed game.exe
    // registered as the current version "1.2.3". The service is not started.
    testing::AssertionResult PrepareServiceAndInstallation();
    // Starts the service and points the launcher at it.
    testing::AssertionResult StartService();
    // Points the launcher at two ports of this machine where nothing listens
    // (held by the test, so that nothing else takes them meanwhile).
    void PointAtClosedPorts();
    // Points the plain transport at a closed port and the secure one at a
    // port that takes connections and never says a word (a server that never
    // answers the TLS handshake).
    void PointAtSilentSecurePort();

    // Lays out the installation: install_fixture's pieces, the service's CA
    // when the service was prepared, and an updater stand-in that writes its
    // arguments, one a line, to UpdaterArgsPath().
    void LayOutInstallation(const sr_test::InstallPieces& pieces = {});
    const std::string& InstallDir() const { return m_install; }
    std::string UpdaterArgsPath() const;

    // "Email", "UserName" and the encrypted "Password" as a sign-in with the
    // remember box ticked leaves them.
    void RememberCredentials(const std::string& email, const std::string& userName,
                             const std::string& password);
    // A value of the per-user store; "<absent>" when it can't be read.
    static std::string StoredValue(const char* name);

    // Starts the launcher in the installation folder with `args` after its
    // own path. The process belongs to the fixture; Started() tells whether
    // it could be started.
    ChildProcess& StartLauncher(const std::vector<std::string>& args = {});
    // Lays out the installation and starts the updater in it without the
    // launcher's path: it has nothing to do and shows its end at once, with
    // "閉じる". Gives its window's id.
    testing::AssertionResult StartUpdaterWithNothingToDo(ChildProcess& updater,
                                                         std::string* window);

    // Polls `done` until it holds or `limit` passes.
    testing::AssertionResult WaitFor(const std::string& what, const std::function<bool()>& done,
                                     std::chrono::seconds limit = std::chrono::seconds(30));
    // Waits for a mapped window whose title matches `titlePattern` (extended
    // regular expression) and gives its id.
    testing::AssertionResult WaitForWindow(const std::string& titlePattern, std::string* id);
    // Waits for the message box with this caption, presses Return (its
    // default button) and waits until it has gone.
    testing::AssertionResult AnswerMessageBox(const std::string& caption);
    // Waits until `id` is no longer mapped.
    testing::AssertionResult WaitForWindowGone(const std::string& id, const std::string& what);
    testing::AssertionResult WaitForLauncherEnd(ChildProcess& launcher);

    // Waits until the main window's title is exactly `title`, running
    // `meanwhile` at every poll (to watch the dialogs that come and go).
    testing::AssertionResult WaitForMainWindowTitle(const std::string& title,
                                                    const std::function<void()>& meanwhile = {});

    // The full title of the launcher's main window; empty while there is none.
    static std::string MainWindowTitle();
    // Ids of the main windows on the display.
    static std::vector<std::string> MainWindows();

    std::string StatusLog() const;
    // What a failed expectation should show: the visible windows and the end
    // of the status log.
    std::string Diagnostics() const;

    std::unique_ptr<RefServiceProcess> m_service;

private:
    std::string m_root;
    std::string m_install;
    std::string m_statusLog;
    std::vector<std::unique_ptr<ChildProcess>> m_launchers;
    std::vector<int> m_heldPorts; // sockets bound without listening
};

} // namespace sr_e2e
