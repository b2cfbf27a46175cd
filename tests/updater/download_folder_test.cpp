// The run's private download folder: only its owner can enter it, each run
// gets a new one, and it goes with everything in it.
#include "tests/support/test_env.h"
#include "updater/src/core/download_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(DownloadFolder, FreshPrivateFolderPerRunRemovedAtTheEnd) {
    std::string first;
    {
        DownloadFolder folder;
        DownloadFolder other;
        ASSERT_TRUE(folder.Create(sr_test::TestDir()));
        ASSERT_TRUE(other.Create(sr_test::TestDir()));
        first = folder.Path();
        EXPECT_NE(first, other.Path());
        EXPECT_EQ(std::filesystem::path(first).parent_path(), sr_test::TestDir());
        struct stat info {};
        ASSERT_EQ(::stat(first.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        sr_test::WriteFile(first + "/patch.exe", "x");
    }
    EXPECT_FALSE(std::filesystem::exists(first));
}

TEST(DownloadFolder, NoFolderInAMissingParent) {
    DownloadFolder folder;
    EXPECT_FALSE(folder.Create(sr_test::TestDir() + "/missing"));
    EXPECT_EQ(folder.Path(), "");
}
