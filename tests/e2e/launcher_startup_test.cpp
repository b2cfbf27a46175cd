// The launcher's start-up sequence against the reference service as a real
// process: the version check, then the automatic sign-in with remembered
// credentials, the offline state when the service is down, the hand-over to
// the updater when the service knows a newer version, and the one-shot flag
// that skips the check.
#include "common/registry_store.h"
#include "tests/e2e/launcher_fixture.h"
#include "tests/e2e/x_windows.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <string>

namespace sr_e2e {
namespace {

// The titles the main window must reach when signed in as the player and when offline.
const char kSignedInTitle[] = "Kestrelmark -Umbravale- Ver.1.2.3 (プレイヤーでサインイン)";
const char kOfflineTitle[] = "Kestrelmark -Umbravale- Ver.1.2.3 (オフライン)";

// Keys for RequestCount. It skips the scheme, so a request over http or https counts the same.
const char kVersionRequest[] = "GET /products/27/patches/next.mpac";
const char kSignInRequest[] = "POST /products/27/sign_in.mpac";

// Which of the launcher's passing dialogs were seen while a wait ran.
struct SeenDialogs {
    // Each flag only ever goes from false to true, so a dialog seen once stays counted after it
    // closes.
    bool versionWait = false; // "最新バージョンの確認"
    bool signInWait = false;  // "サインイン中です"
    bool signInDialog = false;

    // Called on each poll of a wait. A dialog that opens and closes between two polls is never
    // seen.
    void Look() {
        versionWait = versionWait || IsShown("^最新バージョンの確認$");
        signInWait = signInWait || IsShown("^サインイン中です$");
        signInDialog = signInDialog || IsShown("^サインイン$");
    }
};

using LauncherStartupTest = LauncherE2eTest;

// A current version and remembered credentials: the version check, then a sign-in without the
// dialog, then the user name is stored.
TEST_F(LauncherStartupTest, CurrentVersionLeadsToTheAutomaticSignInWithRememberedCredentials) {
    ASSERT_TRUE(PrepareServiceAndInstallation());
    ASSERT_TRUE(StartService());
    RememberCredentials(kPlayerEmail, kPlayerName, kPlayerPassword);
    ASSERT_TRUE(StartLauncher().Started());

    SeenDialogs seen;
    // Look runs while the title is awaited, catching the short-lived wait dialogs on the way.
    ASSERT_TRUE(WaitForMainWindowTitle(kSignedInTitle, [&] { seen.Look(); }));
    EXPECT_TRUE(seen.versionWait) << "the version check's wait dialog was never seen";
    EXPECT_TRUE(seen.signInWait) << "the sign-in's wait dialog was never seen";
    EXPECT_FALSE(seen.signInDialog) << "remembered credentials still opened the sign-in dialog";

    const std::string requests = m_service->RequestLog();
    EXPECT_EQ(m_service->RequestCount(kVersionRequest), 1) << requests;
    EXPECT_EQ(m_service->RequestCount(kSignInRequest), 1) << requests;
    // find returns the first occurrence. With each request counted once, this compares the
    // positions of the two single requests.
    EXPECT_LT(requests.find(kVersionRequest), requests.find(kSignInRequest))
        << "the version check comes first:\n"
        << requests;
    EXPECT_EQ(StoredValue("LastSignInUser"), kPlayerName);
}

TEST_F(LauncherStartupTest, ServiceDownMeansAFailedVersionCheckAndOfflineWithoutSignIn) {
    ASSERT_TRUE(PrepareServiceAndInstallation());
    // The launcher's service addresses lead nowhere, so the version check fails.
    PointAtClosedPorts();
    // Credentials that would sign in at once, were a sign-in attempted.
    RememberCredentials(kPlayerEmail, kPlayerName, kPlayerPassword);
    ASSERT_TRUE(StartLauncher().Started());

    // The failure box must be answered before the launcher moves on to the offline title.
    ASSERT_TRUE(AnswerMessageBox("^バージョンの確認に失敗しました$"));
    SeenDialogs seen;
    ASSERT_TRUE(WaitForMainWindowTitle(kOfflineTitle, [&] { seen.Look(); }));
    EXPECT_FALSE(seen.signInWait) << "a sign-in was attempted";
    EXPECT_FALSE(seen.signInDialog) << "the sign-in dialog opened";
    // This status log entry marks the sign-in worker's start. Its absence shows no sign-in was
    // even begun, not only that none reached the service.
    EXPECT_EQ(StatusLog().find("StartAccountCheckHttps"), std::string::npos)
        << "the sign-in worker ran:\n"
        << StatusLog();
    // StoredValue gives "<absent>" for a value never written.
    EXPECT_EQ(StoredValue("LastSignInUser"), "<absent>");
}

TEST_F(LauncherStartupTest, NewerVersionStartsTheUpdaterWithTheLauncherPathAndEnds) {
    ASSERT_TRUE(PrepareServiceAndInstallation());
    // The patch is keyed by the installed executable's MD5, so the service offers it to this
    // installation. Md5OfFile returns "" on failure, so a length of 32 means it succeeded.
    const std::string installedMd5 = Md5OfFile(InstallDir() + "/game/game.exe");
    ASSERT_EQ(installedMd5.size(), 32u);
    const std::string patch = sr_test::TestDir() + "/patch-1.2.4.exe";
    // The patch file is a shell script that exits 0.
    sr_test::WriteFile(patch, "#!/bin/sh\nexit 0\n# 1.2.3 -> 1.2.4\n");
    ASSERT_TRUE(m_service->AddPatch(installedMd5, patch, "1.2.4"));
    ASSERT_TRUE(StartService());
    RememberCredentials(kPlayerEmail, kPlayerName, kPlayerPassword);
    ChildProcess& launcher = StartLauncher();
    ASSERT_TRUE(launcher.Started());

    ASSERT_TRUE(AnswerMessageBox("^新しいバージョンが見つかりました$"));
    ASSERT_TRUE(WaitFor("the updater stand-in to record its arguments",
                        [&] { return sr_test::FileExists(UpdaterArgsPath()); }));
    // The updater received exactly one argument, the launcher's path.
    EXPECT_EQ(sr_test::ReadFile(UpdaterArgsPath()), std::string(kLauncherPath) + "\n")
        << "the updater's arguments, one a line";
    ASSERT_TRUE(WaitForLauncherEnd(launcher));
    EXPECT_EQ(launcher.ExitCode(), 0);
    EXPECT_EQ(m_service->RequestCount(kVersionRequest), 1) << m_service->RequestLog();
    // Once the updater is started the launcher ends without signing in.
    EXPECT_EQ(m_service->RequestCount(kSignInRequest), 0) << m_service->RequestLog();
}

TEST_F(LauncherStartupTest, SkipUpdateFlagGoesStraightToTheSignInAndIsUsedOnce) {
    ASSERT_TRUE(PrepareServiceAndInstallation());
    ASSERT_TRUE(StartService());
    RememberCredentials(kPlayerEmail, kPlayerName, kPlayerPassword);
    // The one-shot flag is written before the start.
    WriteRegValue("SkipUpdate", "SkipUpdate");
    ASSERT_TRUE(StartLauncher().Started());

    SeenDialogs seen;
    ASSERT_TRUE(WaitForMainWindowTitle(kSignedInTitle, [&] { seen.Look(); }));
    EXPECT_FALSE(seen.versionWait) << "the version check's wait dialog was shown";
    EXPECT_EQ(m_service->RequestCount(kVersionRequest), 0) << m_service->RequestLog();
    EXPECT_EQ(m_service->RequestCount(kSignInRequest), 1) << m_service->RequestLog();
    // The start consumed the flag, so the next start checks the version again.
    EXPECT_EQ(StoredValue("SkipUpdate"), "<absent>");
}

} // namespace
} // namespace sr_e2e
