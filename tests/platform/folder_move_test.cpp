/*
 * Checks that MoveFolderNoReplace moves a folder only onto a free name. An existing target, even
 * an empty one, gives kTargetExists and leaves both folders as they were. A free name receives the
 * whole tree. A missing source gives kFailed and nothing is created.
 */
#include "platform/folder_move.h"

#include "tests/support/test_env.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

using platform::FolderMoveResult;

namespace {

platform::Path Dir(const std::string& leaf) {
    return platform::Path(sr_test::TestDir()) / leaf;
}

std::string Path(const std::string& leaf) {
    return sr_test::TestDir() + "/" + leaf;
}

} // namespace

TEST(MoveFolderNoReplace, MovesOnlyOntoAFreeName) {
    sr_test::WriteFile(Path("from/a.sav"), "a");
    fs::create_directories(Path("taken"));
    EXPECT_EQ(platform::MoveFolderNoReplace(Dir("from"), Dir("taken")),
              FolderMoveResult::kTargetExists)
        << "an empty folder is not replaced either";
    EXPECT_TRUE(fs::is_empty(Path("taken")));
    EXPECT_EQ(sr_test::ReadFile(Path("from/a.sav")), "a");

    EXPECT_EQ(platform::MoveFolderNoReplace(Dir("from"), Dir("moved")), FolderMoveResult::kMoved);
    EXPECT_EQ(sr_test::ReadFile(Path("moved/a.sav")), "a");
    EXPECT_FALSE(fs::exists(Path("from")));

    // The previous step moved the source away, so this call has nothing left to move.
    EXPECT_EQ(platform::MoveFolderNoReplace(Dir("from"), Dir("again")), FolderMoveResult::kFailed)
        << "no source";
    EXPECT_FALSE(fs::exists(Path("again")));
}
