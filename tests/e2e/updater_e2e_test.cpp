// The updater as a real program between the real launcher and the reference
// service: the installation starts at 1.0.0 with patches on the service; the
// launcher hands over, the updater applies what the service offers, records
// the version and starts the launcher again. Also what a patch that changes
// nothing and a cancel while a patch runs (waited for) leave for the
// launcher, the exit status without a restart path, and the
// updater on its own.
#include "tests/e2e/updater_fixture.h"
#include "tests/e2e/x_windows.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

namespace sr_e2e {
namespace {

TEST_F(UpdaterE2eTest, TwoPatchesBringTheGameUpAndTheLauncherBack) {
    PrepareVersionOne();
    AddPatch("1.0.0", "1.1.0");
    AddPatch("1.1.0", "1.2.0");
    MakeCurrent("1.2.0");
    ASSERT_TRUE(StartService());

    std::string updater;
    HandOver(&updater);
    CloseWhenEnded(updater, "更新が終了しました。");

    EXPECT_EQ(LogBoxLines(),
              (std::vector<std::string>{
                  kStartLine, kCheckLine, "現在のバージョン : 1.0.0", kCheckingLine, kNewerLine,
                  kDownloadLine, kApplyLine, kCheckLine, "現在のバージョン : 1.1.0", kCheckingLine,
                  kNewerLine, kDownloadLine, kApplyLine, kCheckLine, "現在のバージョン : 1.2.0",
                  kCheckingLine, "ゲームは最新の状態です。", "更新が終了しました。"}));
    EXPECT_EQ(InstalledVersion(), "1.2.0");
    EXPECT_EQ(Md5OfFile(InstallDir() + "/game/game.exe"), m_md5.at("1.2.0"));

    // The launcher again, checking the version (the flag is stored empty).
    std::string launcher;
    ASSERT_TRUE(WaitForWindow(
        "^Kestrelmark -Umbravale- Ver\\.1\\.2\\.0 \\(プレイヤーでサインイン\\)$", &launcher));
    EXPECT_EQ(StoredValue("SkipUpdate"), "<absent>");
    // Launcher, three rounds of the updater, the launcher again.
    EXPECT_EQ(m_service->RequestCount(kVersionRequest), 5) << m_service->RequestLog();
    EXPECT_EQ(m_service->RequestCount("GET /patches/" +
                                      Md5OfFile(sr_test::TestDir() + "/patch-1.1.0.exe") +
                                      "/patch-1.1.0.exe"),
              1)
        << m_service->RequestLog();
}

TEST_F(UpdaterE2eTest, PatchThatChangesNothingInterruptsAndHandsBack) {
    PrepareVersionOne();
    AddPatchProgram("1.0.0", "1.1.0", "#!/bin/sh\nexit 0\n");
    ASSERT_TRUE(StartService());
    std::string updater;
    HandOver(&updater);
    CloseWhenEnded(updater, "更新を中断しました。");
    // The launcher's check and the updater's; none at the second start.
    ExpectHandedBackSkippingTheCheck("1.0.0", 2);
}

TEST_F(UpdaterE2eTest, CancelWhileThePatchRunsWaitsForItAndHandsBack) {
    const std::string go = sr_test::TestDir() + "/go";
    PrepareVersionOne();
    // A patch that runs until the test lets it end, and changes nothing.
    AddPatchProgram("1.0.0", "1.1.0", "#!/bin/sh\nwhile [ ! -f " + go + " ]; do sleep 0.1; done\n");
    ASSERT_TRUE(StartService());
    std::string updater;
    HandOver(&updater);
    ASSERT_TRUE(WaitFor("the patch to start", [&] { return Logged(kApplyLine); }));
    CancelWithYes(updater);
    // The updater waits for the patch's end rather than stopping it.
    ASSERT_TRUE(WaitFor("the wait for the patch",
                        [this] { return Logged("実行中の更新ファイルの終了を待っています。"); }));
    sr_test::WriteFile(go, "");
    ASSERT_TRUE(WaitForWindowGone(updater, "the updater to close"));
    ExpectHandedBackSkippingTheCheck("1.0.0", 2);
}

TEST_F(UpdaterE2eTest, WithoutARestartPathTheExitStatusTellsTheOutcome) {
    // As the launcher runs it through pkexec: no argument, and it waits for
    // the status. A patch that changes nothing: 1, come back skipping the
    // check once.
    PrepareVersionOne();
    AddPatchProgram("1.0.0", "1.1.0", "#!/bin/sh\nexit 0\n");
    ASSERT_TRUE(StartService());
    ChildProcess::Options options;
    options.workingDirectory = InstallDir();
    ChildProcess updater;
    ASSERT_TRUE(updater.Start({InstallDir() + "/updater.exe"}, options));
    std::string window;
    ASSERT_TRUE(WaitForWindow(kUpdaterWindow, &window));
    CloseWhenEnded(window, "更新を中断しました。");
    ASSERT_TRUE(WaitFor("the updater to end", [&] { return updater.HasEnded(); }));
    EXPECT_EQ(updater.ExitCode(), 1);
    EXPECT_NE(StatusLog().find("====EXIT UPDATER==== code 0x61, restart 0, status 1"),
              std::string::npos)
        << StatusLog();
}

TEST_F(UpdaterE2eTest, SecondUpdaterRefusesAndOneWithoutArgumentStartsNothing) {
    PrepareVersionOne();
    MakeCurrent("1.0.0");
    ASSERT_TRUE(StartService());
    ChildProcess::Options options;
    options.workingDirectory = InstallDir();
    ChildProcess first;
    ASSERT_TRUE(first.Start({InstallDir() + "/updater.exe"}, options));
    std::string updater;
    ASSERT_TRUE(WaitForWindow(kUpdaterWindow, &updater));

    ChildProcess second;
    ASSERT_TRUE(second.Start({InstallDir() + "/updater.exe", kLauncherPath}, options));
    ASSERT_TRUE(AnswerMessageBox("^すでにクライアントは起動しています$"));
    ASSERT_TRUE(WaitFor("the second updater to end", [&] { return second.HasEnded(); }));

    CloseWhenEnded(updater, "更新が終了しました。");
    ASSERT_TRUE(WaitFor("the updater to end", [&] { return first.HasEnded(); }));
    EXPECT_EQ(first.ExitCode(), 0);
    EXPECT_NE(StatusLog().find("====EXIT UPDATER==== code 0x0, restart 0"), std::string::npos)
        << StatusLog();
    EXPECT_EQ(StatusLog().find("START APPLICATION"), std::string::npos) << StatusLog();
}

} // namespace
} // namespace sr_e2e
