// The player gives an update up, with the real updater (started as the
// launcher starts it, its status log on), the reference service and the real
// launcher that comes back: a cancel in the middle of a slow download, one
// during the second round's (slow) version check, and a cancel (button or
// window manager's close) while a patch has written half of the game. Each
// time the updater ends cleanly (exit status 0, code 0x61), the game is
// whole, its recorded version names it, and the launcher comes back at that
// version and skips its version check once.
#include "tests/e2e/updater_fixture.h"
#include "tests/e2e/x_windows.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

namespace sr_e2e {
namespace {

class UpdaterCancelE2eTest : public UpdaterE2eTest {
protected:
    // The updater has ended by itself, cleanly.
    void ExpectCleanExit() {
        ASSERT_TRUE(WaitFor("the updater to end", [this] { return Updater().HasEnded(); }));
        EXPECT_EQ(Updater().ExitCode(), 0)
            << "its output: " << sr_test::ReadFile(sr_test::TestDir() + "/updater.out");
    }

    // A patch that has written half of the game and waits before the rest:
    // the cancel, by the button or by the window manager's close, waits for
    // its end. The game is whole afterwards, its version recorded, and the
    // launcher comes back skipping its check once.
    void CancelWhileAPatchWaitsHalfWay(bool byWindowManager) {
        const std::string go = sr_test::TestDir() + "/go";
        PrepareVersionOne();
        AddTwoStepPatch("1.0.0", "1.1.0", go);
        ASSERT_TRUE(StartService());
        std::string updater;
        StartUpdater(&updater);
        ASSERT_TRUE(WaitFor("the patch to wait half-way",
                            [&] { return sr_test::FileExists(go + ".waiting"); }));
        EXPECT_NE(Md5OfFile(InstallDir() + "/game/game.exe"), m_md5.at("1.0.0"));

        if (byWindowManager) {
            ASSERT_TRUE(CloseWindow(updater));
            ASSERT_TRUE(AnswerMessageBox("^更新のキャンセル$"));
        } else {
            CancelWithYes(updater);
        }
        ASSERT_TRUE(WaitFor("the wait for the patch", [this] {
            return Logged("実行中の更新ファイルの終了を待っています。");
        }));
        EXPECT_FALSE(Updater().HasEnded()) << "the updater waits for the patch";
        EXPECT_EQ(InstalledVersion(), "1.0.0");

        sr_test::WriteFile(go, "");
        ExpectCleanExit();
        EXPECT_EQ(Md5OfFile(InstallDir() + "/game/game.exe"), m_md5.at("1.1.0"));
        ExpectHandedBackSkippingTheCheck("1.1.0", 1);
    }
};

TEST_F(UpdaterCancelE2eTest, CancelInTheMiddleOfASlowDownload) {
    PrepareVersionOne();
    // About 24 KiB at 1 KiB/s: the download runs far longer than the test
    // needs to cancel it.
    std::string program = "#!/bin/sh\nexit 0\n";
    while (program.size() < 24 * 1024) {
        program += "# padding of a patch that is served slowly\n";
    }
    AddPatchProgram("1.0.0", "1.1.0", program);
    ASSERT_TRUE(StartSlowService(1024));
    std::string updater;
    StartUpdater(&updater);
    ASSERT_TRUE(WaitFor("the download to run", [this] {
        return Logged(kDownloadLine) && StatusLog().find("Start Download") != std::string::npos;
    }));

    CancelWithYes(updater);
    ExpectCleanExit();
    EXPECT_FALSE(Logged(kApplyLine));
    // What the stopped download logged on its thread reached the status log.
    EXPECT_NE(StatusLog().find("request cancelled"), std::string::npos);
    EXPECT_EQ(Md5OfFile(InstallDir() + "/game/game.exe"), m_md5.at("1.0.0"));
    // Only the updater's own check: the launcher that comes back skips its.
    ExpectHandedBackSkippingTheCheck("1.0.0", 1);
}

TEST_F(UpdaterCancelE2eTest, CancelDuringTheSecondRoundsVersionCheck) {
    PrepareVersionOne();
    AddPatch("1.0.0", "1.1.0");
    AddPatch("1.1.0", "1.2.0");
    MakeCurrent("1.2.0");
    // The service answers each check after 6 s, so the cancel falls while
    // the second round's request is under way: the check fails as a cut
    // request does, after the cancel.
    ASSERT_TRUE(StartSlowService(0, 6000));
    std::string updater;
    StartUpdater(&updater);
    ASSERT_TRUE(
        WaitFor("the second round's check", [this] { return TimesLogged(kCheckingLine) == 2; }));

    CancelWithYes(updater);
    ExpectCleanExit();
    EXPECT_NE(StatusLog().find("request cancelled"), std::string::npos)
        << "the cancel cut the request";
    EXPECT_EQ(TimesLogged(kDownloadLine), 1) << "no second download";
    EXPECT_EQ(Md5OfFile(InstallDir() + "/game/game.exe"), m_md5.at("1.1.0"));
    ExpectHandedBackSkippingTheCheck("1.1.0", 2);
}

TEST_F(UpdaterCancelE2eTest, ButtonCancelWhileAPatchWaitsHalfWayLetsItFinish) {
    CancelWhileAPatchWaitsHalfWay(false);
}

TEST_F(UpdaterCancelE2eTest, WindowManagerCloseWhileAPatchWaitsHalfWayLetsItFinish) {
    CancelWhileAPatchWaitsHalfWay(true);
}

} // namespace
} // namespace sr_e2e
