// Downloads that go on where they stopped, with the real programs: a
// transfer the service cuts at 60 % is taken up with a "Range" request and
// the patch runs once; an updater killed in the middle of a download leaves
// its partial patch in the cache, and the next updater completes it (and
// removes the killed run's folder); a kept partial longer than the patch is
// refused by the server (416) and the patch fetched again.
#include "tests/e2e/updater_fixture.h"
#include "tests/support/test_env.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace sr_e2e {
namespace {

namespace fs = std::filesystem;

// The requests of the service's log that asked for a range of `path`.
int RangedRequests(const std::string& log, const std::string& path) {
    int count = 0;
    std::size_t at = 0;
    while ((at = log.find("GET " + path + " ", at)) != std::string::npos) {
        const std::size_t end = log.find('\n', at);
        count += log.substr(at, end - at).find(" range bytes=") != std::string::npos ? 1 : 0;
        at = end;
    }
    return count;
}

// The updater removes its run's folder as it ends, which is just after its
// window goes: the cache is looked at until then.
testing::AssertionResult CacheEmptied(const std::string& cache) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::error_code ignored;
    while (!fs::is_empty(cache, ignored) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (fs::is_empty(cache, ignored)) {
        return testing::AssertionSuccess();
    }
    testing::AssertionResult left = testing::AssertionFailure();
    left << "left in the cache:";
    for (const auto& entry : fs::directory_iterator(cache, ignored)) {
        left << " " << entry.path().filename().string();
    }
    return left;
}

std::size_t CachedBytes(const std::string& cache) {
    std::size_t bytes = 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(cache, ignored)) {
        bytes += entry.is_regular_file() ? entry.file_size() : 0;
    }
    return bytes;
}

TEST_F(UpdaterE2eTest, TransferCutAt60PercentResumesAndThePatchRunsOnce) {
    PrepareVersionOne();
    AddPatch("1.0.0", "1.1.0");
    MakeCurrent("1.1.0");
    ASSERT_TRUE(StartCuttingService(60));
    std::string updater;
    HandOver(&updater);
    CloseWhenEnded(updater, "更新が終了しました。");

    const std::string path =
        "/patches/" + Md5OfFile(sr_test::TestDir() + "/patch-1.1.0.exe") + "/patch-1.1.0.exe";
    EXPECT_EQ(m_service->RequestCount("GET " + path), 2) << m_service->RequestLog();
    EXPECT_EQ(RangedRequests(m_service->RequestLog(), path), 1) << m_service->RequestLog();
    EXPECT_EQ(TimesLogged(kApplyLine), 1);
    EXPECT_EQ(InstalledVersion(), "1.1.0");
    EXPECT_EQ(Md5OfFile(InstallDir() + "/game/game.exe"), m_md5.at("1.1.0"));
    EXPECT_TRUE(CacheEmptied(PatchCache()));
}

TEST_F(UpdaterE2eTest, KilledUpdaterLeavesThePartForTheNextOne) {
    PrepareVersionOne();
    // 600 KiB at 100 KiB a second: the updater is killed well before the
    // end. The patch changes nothing, so the run that completes it ends
    // interrupted.
    const std::string program = "#!/bin/sh\n#" + std::string(600 * 1024, 'x') + "\nexit 0\n";
    AddPatchProgram("1.0.0", "1.1.0", program);
    ASSERT_TRUE(StartSlowService(100 * 1024));
    std::string window;
    StartUpdater(&window);
    ASSERT_TRUE(WaitFor("part of the patch in the cache",
                        [] { return CachedBytes(PatchCache()) >= 128 * 1024; }));
    Updater().Stop();
    const std::size_t kept = CachedBytes(PatchCache());
    EXPECT_LT(kept, program.size());

    StartUpdater(&window);
    CloseWhenEnded(window, "更新を中断しました。");
    const std::string path =
        "/patches/" + Md5OfFile(sr_test::TestDir() + "/patch-1.1.0.exe") + "/patch-1.1.0.exe";
    EXPECT_EQ(RangedRequests(m_service->RequestLog(), path), 1) << m_service->RequestLog();
    EXPECT_EQ(TimesLogged(kApplyLine), 1);
    // The killed run's own folder went at the next start; no partial patch
    // is left.
    EXPECT_TRUE(CacheEmptied(PatchCache()));
}

TEST_F(UpdaterE2eTest, KeptPartialLongerThanThePatchIsRefusedAndFetchedAgain) {
    // A partial patch longer than the file (a patch replaced on the server,
    // say): its range starts beyond the file's end, which the server refuses
    // with 416, as nginx does. The updater drops it and fetches the patch
    // from its first byte.
    PrepareVersionOne();
    AddPatch("1.0.0", "1.1.0");
    MakeCurrent("1.1.0");
    ASSERT_TRUE(StartService());
    const std::string patch = sr_test::ReadFile(sr_test::TestDir() + "/patch-1.1.0.exe");
    const std::string md5 = Md5OfFile(sr_test::TestDir() + "/patch-1.1.0.exe");
    fs::create_directories(PatchCache());
    fs::permissions(PatchCache(), fs::perms::owner_all);
    sr_test::WriteFile(PatchCache() + "/" + md5 + ".part", patch + "left over from before");
    std::string window;
    StartUpdater(&window);
    CloseWhenEnded(window, "更新が終了しました。");

    const std::string path = "/patches/" + md5 + "/patch-1.1.0.exe";
    const std::string log = m_service->RequestLog();
    EXPECT_NE(
        log.find("GET " + path + " 416 range bytes=" + std::to_string(patch.size() + 20) + "-"),
        std::string::npos)
        << log;
    EXPECT_EQ(m_service->RequestCount("GET " + path), 2) << log;
    EXPECT_EQ(RangedRequests(log, path), 1) << log;
    EXPECT_EQ(InstalledVersion(), "1.1.0");
    EXPECT_EQ(Md5OfFile(InstallDir() + "/game/game.exe"), m_md5.at("1.1.0"));
    EXPECT_TRUE(CacheEmptied(PatchCache()));
}

} // namespace
} // namespace sr_e2e
