// The updater's bounds with the real programs: a service whose chain of
// patches leads back to a version already installed in the run is stopped
// after one lap, without running the way back, and a service that trickles
// the patch below the rate floor has the download end at the rate window,
// not at some silence that never comes (and, after the retries, the
// download fails, with its cause).
#include "tests/e2e/updater_fixture.h"
#include "tests/support/test_env.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace sr_e2e {
namespace {

TEST_F(UpdaterE2eTest, LoopingChainStopsAfterOneLapAndHandsBack) {
    PrepareVersionOne();
    AddPatch("1.0.0", "1.1.0");
    AddPatch("1.1.0", "1.0.0"); // and back again
    ASSERT_TRUE(StartService());
    std::string updater;
    HandOver(&updater);
    CloseWhenEnded(updater, "更新を中断しました。");

    EXPECT_TRUE(Logged("更新が循環しています（バージョン 1.0.0）。更新を打ち切ります。"))
        << StatusLog();
    EXPECT_EQ(TimesLogged(kApplyLine), 1);
    EXPECT_EQ(m_service->RequestCount("GET /patches/" + m_md5.at("1.0.0") + "/patch-1.0.0.exe"), 0)
        << "the way back is never fetched\n"
        << m_service->RequestLog();
    // The launcher's check and the updater's two; none at the second start.
    ExpectHandedBackSkippingTheCheck("1.1.0", 3);
    EXPECT_EQ(Md5OfFile(InstallDir() + "/game/game.exe"), m_md5.at("1.1.0"));
}

TEST_F(UpdaterE2eTest, TricklingServiceEndsTheDownloadAtTheRateWindow) {
    PrepareVersionOne();
    // 200 KiB at 300 bytes a second would take over ten minutes.
    AddPatchProgram("1.0.0", "1.1.0", "#!/bin/sh\n#" + std::string(200 * 1024, 'x') + "\nexit 0\n");
    ASSERT_TRUE(StartSlowService(300));
    ::setenv("STONEREACH_TEST_TIMINGS", "patchRateWindowSeconds=3", 1);
    std::string updater;
    HandOver(&updater);
    ::unsetenv("STONEREACH_TEST_TIMINGS");
    ASSERT_TRUE(WaitFor("the download to start", [&] { return Logged(kDownloadLine); }));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor("the transfer to fall under the floor", [&] {
        return StatusLog().find("the transfer brought less than") != std::string::npos;
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6))
        << "the window's end, not a silence, ends the transfer";
    // Each of the three retries ends the same way, then the download fails.
    CloseWhenEnded(updater, "更新に失敗しました。 ERROR : 0x64");
    EXPECT_NE(StatusLog().find("retry 3 of 3"), std::string::npos) << StatusLog();
    // The player is told why, below the failure.
    EXPECT_TRUE(Logged("原因: サーバーの応答が時間内にありませんでした（localhost:" +
                       std::to_string(m_service->HttpPort()) + "）"))
        << StatusLog();
    EXPECT_EQ(TimesLogged(kApplyLine), 0);
    EXPECT_EQ(InstalledVersion(), "1.0.0");
    EXPECT_EQ(Md5OfFile(InstallDir() + "/game/game.exe"), m_md5.at("1.0.0"));
}

} // namespace
} // namespace sr_e2e
