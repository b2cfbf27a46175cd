// What the updater clears at its start: the run folders that killed
// updaters left in the patch cache (only when no other updater runs), never
// a kept partial patch younger than a week, and the installed version's
// temporaries.
#include "common/installed_version.h"
#include "platform/registry.h"
#include "tests/support/install_fixture.h"
#include "tests/support/kill_loop.h"
#include "tests/support/test_env.h"
#include "updater/src/core/patch_file.h"
#include "updater/src/core/run_start.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The run folders in `cache`.
std::vector<std::string> RunFolders(const std::string& cache) {
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(cache, ignored)) {
        if (entry.path().filename().string().rfind(kRunFolderPrefix, 0) == 0) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

std::string Cache() {
    return sr_test::TestDir() + "/cache/app/patches";
}

} // namespace

TEST(RunStartTest, EarlierRunsGoUnlessAnotherUpdaterRuns) {
    PatchCacheLock otherLock;
    DownloadFolder other;
    ASSERT_TRUE(StartRunFolder(Cache(), sr_test::TestDir(), otherLock, other));
    ASSERT_TRUE(otherLock.Held());
    const std::string part = Cache() + "/0123456789abcdef0123456789abcdef.part";
    sr_test::WriteFile(part, "kept");
    fs::create_directory(Cache() + "/" + kRunFolderPrefix + "dead01");

    {
        // Another updater runs: nothing of the runs goes, and this one's
        // folder is made all the same.
        PatchCacheLock lock;
        DownloadFolder folder;
        ASSERT_TRUE(StartRunFolder(Cache(), sr_test::TestDir(), lock, folder));
        EXPECT_FALSE(lock.Held());
        EXPECT_EQ(RunFolders(Cache()).size(), 3u);
    }
    otherLock = PatchCacheLock(); // the other updater ends, killed: its folder stays
    PatchCacheLock lock;
    DownloadFolder folder;
    ASSERT_TRUE(StartRunFolder(Cache(), sr_test::TestDir(), lock, folder));
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(RunFolders(Cache()), std::vector<std::string>{folder.Path()});
    EXPECT_EQ(sr_test::ReadFile(part), "kept") << "a partial patch keeps its age rule";
}

TEST(RunStartTest, UpdatersKilledAtAnyMomentLeaveNoRunFolderAfterTheNextStart) {
    // Each child is an updater's life in the cache, again and again: its
    // start, a download (a kept partial patch completed and moved into the
    // run's folder), its end; it is killed at a random moment of it. The
    // next start leaves only its own folder.
    std::mt19937 random(20261217);
    int leftBehind = 0;
    for (int round = 0; round < 200; ++round) {
        ASSERT_TRUE(sr_test::KillWhileWriting(
            [](unsigned) {
                PatchCacheLock lock;
                DownloadFolder folder;
                if (!StartRunFolder(Cache(), sr_test::TestDir(), lock, folder)) {
                    return;
                }
                // The download's file work: the kept partial patch grows and,
                // complete, moves into the run's folder.
                PatchFile file;
                if (!file.Resume(PartialPatchPath(Cache(), "0123456789abcdef0123456789abcdef"))) {
                    return;
                }
                for (int chunk = 0; chunk < 4; ++chunk) {
                    std::size_t room = 0;
                    char* space = file.Space(room);
                    std::fill(space, space + room, 'p');
                    file.Added(room);
                }
                if (file.Finish()) {
                    file.Commit(folder.Path() + "/patch.exe");
                }
            },
            1 + random() % 3, static_cast<unsigned>(random() % 3000)))
            << "round " << round;
        leftBehind += RunFolders(Cache()).empty() ? 0 : 1;

        PatchCacheLock lock;
        DownloadFolder folder;
        ASSERT_TRUE(StartRunFolder(Cache(), sr_test::TestDir(), lock, folder));
        ASSERT_EQ(RunFolders(Cache()), std::vector<std::string>{folder.Path()})
            << "round " << round;
    }
    EXPECT_TRUE(RunFolders(Cache()).empty());
    EXPECT_GT(leftBehind, 0) << "no kill left a folder behind: the loop showed nothing";
}

TEST(RunStartTest, TemporariesOfTheInstalledVersionGo) {
    sr_test::LayOutInstallation(sr_test::TestDir() + "/install", {}, "1.0.0");
    const std::string key =
        platform::RegKey(platform::RegHive::kLocalMachine, "SOFTWARE\\Hollowpeak\\Stonereach\\")
            .FolderPath();
    sr_test::WriteFile(key + "/Version.tmp.a1B2c3", "1.1");
    sr_test::WriteFile(key + "/Version.tmp.Zz9yY8", "");
    EXPECT_EQ(RemoveVersionLeftovers(), 2);
    EXPECT_EQ(sr_test::CountTemporaries(key), 0);
    wxString version;
    ASSERT_TRUE(ReadInstalledVersion(version));
    EXPECT_EQ(version.utf8_string(), "1.0.0");
}
