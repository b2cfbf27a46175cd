// The player gives an update up, with the real updater (started as the
// launcher starts it, its status log on), the reference service and the real
// launcher that comes back: a cancel in the middle of a slow download, one
// during the second round's (slow) version check, and the window manager's close
// while a patch runs. Each time the updater ends cleanly (exit status 0,
// code 0x61), the game and its recorded version are as the last completed
// round left them, and the launcher comes back at that version and skips
// its version check once.
#include "tests/e2e/updater_fixture.h"
#include "tests/e2e/x_windows.h"
#include "tests/support/test_env.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

namespace sr_e2e {
namespace {

// Gone, or a zombie that nobody has reaped yet.
bool ProcessGone(const std::string& pidText) {
    if (pidText.empty()) {
        return false;
    }
    const pid_t pid = static_cast<pid_t>(std::stol(pidText));
    if (::kill(pid, 0) != 0 && errno == ESRCH) {
        return true;
    }
    const std::string stat = sr_test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && stat.compare(end + 1, 3, " Z ") == 0;
}

class UpdaterCancelE2eTest : public UpdaterE2eTest {
protected:
    // The updater has ended by itself, cleanly.
    void ExpectCleanExit() {
        ASSERT_TRUE(WaitFor("the updater to end", [this] { return Updater().HasEnded(); }));
        EXPECT_EQ(Updater().ExitCode(), 0)
            << "its output: " << sr_test::ReadFile(sr_test::TestDir() + "/updater.out");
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

TEST_F(UpdaterCancelE2eTest, WindowManagerCloseWhileAPatchRunsStopsItAndWhatItStarted) {
    const std::string dir = sr_test::TestDir();
    PrepareVersionOne();
    // A patch that would run until the test lets it end, with a child of its
    // own.
    AddPatchProgram("1.0.0", "1.1.0",
                    "#!/bin/sh\n"
                    "echo $$ > '" +
                        dir +
                        "/patch.pid'\n"
                        "sleep 300 &\n"
                        "echo $! > '" +
                        dir + "/child.part' && mv '" + dir + "/child.part' '" + dir +
                        "/child.pid'\n"
                        "while [ ! -f '" +
                        dir + "/go' ]; do sleep 0.1; done\n");
    ASSERT_TRUE(StartService());
    std::string updater;
    StartUpdater(&updater);
    ASSERT_TRUE(WaitFor("the patch and its child to run",
                        [&] { return sr_test::FileExists(dir + "/child.pid"); }));

    ASSERT_TRUE(CloseWindow(updater));
    ASSERT_TRUE(AnswerMessageBox("^更新のキャンセル$"));
    ExpectCleanExit();
    EXPECT_TRUE(ProcessGone(sr_test::ReadFile(dir + "/patch.pid")));
    EXPECT_TRUE(WaitFor("the patch's child to go",
                        [&] { return ProcessGone(sr_test::ReadFile(dir + "/child.pid")); }));
    EXPECT_EQ(Md5OfFile(InstallDir() + "/game/game.exe"), m_md5.at("1.0.0"));
    ExpectHandedBackSkippingTheCheck("1.0.0", 1);
}

} // namespace
} // namespace sr_e2e
