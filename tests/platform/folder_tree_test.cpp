/*
 * Exercises the folder-tree helpers on real folders under the test directory. For CopyFolder it
 * covers the overwrite switch, failure on any file/folder clash inside the tree, and link
 * handling. For DeleteFolder it covers removing a tree without touching link targets. It also
 * checks the 0700 mode that MakeParentFolders and CopyFolder give the folders they create. Some
 * calls add a trailing slash to show it changes nothing.
 */
#include "platform/folder_tree.h"
#include "tests/support/test_env.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Dir(const std::string& leaf) {
    return sr_test::TestDir() + "/" + leaf;
}

bool IsLink(const std::string& path) {
    return fs::is_symlink(fs::symlink_status(path));
}

// Keeps only the permission bits, including setuid, setgid and sticky. A failed stat gives 0, so a
// missing path never matches an expected mode.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

using platform::CopyFolder;
using platform::DeleteFolder;
using platform::MakeParentFolders;

TEST(CopyFolder, CopiesTheTreeAndOverwritesOnlyWhenAsked) {
    const std::string src = Dir("src"), dst = Dir("deep/dst");
    sr_test::WriteFile(src + "/a.sav", "new a");
    sr_test::WriteFile(src + "/.hidden", "hidden");
    sr_test::WriteFile(src + "/sub/b.sav", "new b");
    fs::create_directories(src + "/empty");
    ::chmod((src + "/a.sav").c_str(), 0640);
    sr_test::WriteFile(dst + "/a.sav", "old a");

    // With overwrite false, a file already at the destination wins. New entries, hidden files and
    // empty folders are still copied, and the trailing slash on dst makes no difference.
    ASSERT_TRUE(CopyFolder(src, dst + "/", false));
    EXPECT_EQ(sr_test::ReadFile(dst + "/a.sav"), "old a") << "an existing file is kept";
    EXPECT_EQ(sr_test::ReadFile(dst + "/.hidden"), "hidden");
    EXPECT_EQ(sr_test::ReadFile(dst + "/sub/b.sav"), "new b");
    EXPECT_TRUE(fs::is_directory(dst + "/empty"));

    // Overwrite true replaces both the old contents and the mode with the source's. This time the
    // slash is on the source side.
    ASSERT_TRUE(CopyFolder(src + "/", dst, true));
    EXPECT_EQ(sr_test::ReadFile(dst + "/a.sav"), "new a");
    EXPECT_EQ(fs::status(dst + "/a.sav").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(sr_test::ReadFile(src + "/a.sav"), "new a") << "the source is untouched";

    // A missing source fails before anything is made at the destination.
    EXPECT_FALSE(CopyFolder(Dir("missing"), Dir("never"), true));
    EXPECT_FALSE(fs::exists(Dir("never"))) << "no destination for a missing source";
}

// A backup is trusted once CopyFolder says yes (the original is deleted next),
// so a failure inside a sub-folder must fail the whole copy.
TEST(CopyFolder, FailsWhenASubFolderCannotBeCopied) {
    const std::string src = Dir("src"), dst = Dir("dst");
    sr_test::WriteFile(src + "/sub/b.sav", "b");
    // A plain file sits where the copy needs the folder sub, so the whole call must fail.
    sr_test::WriteFile(dst + "/sub", "a file where the folder must go");
    EXPECT_FALSE(CopyFolder(src, dst, true));

    fs::remove(dst + "/sub");
    // The opposite clash: a folder stands where the source has a file.
    fs::create_directories(dst + "/x.sav");
    sr_test::WriteFile(src + "/x.sav", "file over a folder");
    EXPECT_FALSE(CopyFolder(src, dst, true));
}

TEST(CopyFolder, NeverFollowsLinksOutOfTheTree) {
    const std::string src = Dir("src"), dst = Dir("dst"), outside = Dir("outside");
    sr_test::WriteFile(outside + "/secret.txt", "outside data");
    sr_test::WriteFile(src + "/victim.txt", "from the source");
    sr_test::WriteFile(src + "/linked/x.sav", "x");
    fs::create_directory_symlink(outside, src + "/to_outside");
    fs::create_directories(dst);
    // dst/victim.txt is a link to a file outside both trees. The overwriting copy must replace the
    // link itself, not write into its target.
    fs::create_symlink(outside + "/secret.txt", dst + "/victim.txt");

    ASSERT_TRUE(CopyFolder(src, dst, true));
    ASSERT_TRUE(IsLink(dst + "/to_outside")) << "a link is copied as a link";
    EXPECT_EQ(fs::read_symlink(dst + "/to_outside"), outside);
    EXPECT_FALSE(IsLink(dst + "/victim.txt")) << "the link in the destination is replaced";
    EXPECT_EQ(sr_test::ReadFile(dst + "/victim.txt"), "from the source");
    EXPECT_EQ(sr_test::ReadFile(outside + "/secret.txt"), "outside data");

    // A destination sub-folder that is a link to elsewhere is not written through.
    fs::remove_all(dst + "/linked");
    // dst/linked now points outside the tree, and the copy must fail rather than create x.sav
    // there.
    fs::create_directory_symlink(outside, dst + "/linked");
    EXPECT_FALSE(CopyFolder(src, dst, true));
    EXPECT_FALSE(fs::exists(outside + "/x.sav"));
}

TEST(DeleteFolder, RemovesTheTreeButNothingALinkPointsTo) {
    // A missing folder counts as a failed deletion, not as one already done.
    EXPECT_FALSE(DeleteFolder(Dir("missing")));

    fs::create_directories(Dir("empty"));
    EXPECT_TRUE(DeleteFolder(Dir("empty") + "/"));
    EXPECT_FALSE(fs::exists(Dir("empty")));

    const std::string tree = Dir("tree"), outside = Dir("outside");
    sr_test::WriteFile(outside + "/keep.txt", "keep");
    sr_test::WriteFile(tree + "/.hidden", "h");
    sr_test::WriteFile(tree + "/a/b/c.sav", "c");
    fs::create_directory_symlink(outside, tree + "/a/to_outside");
    fs::create_symlink(outside + "/keep.txt", tree + "/file_link");
    EXPECT_TRUE(DeleteFolder(tree));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(sr_test::ReadFile(outside + "/keep.txt"), "keep");

    // The named folder itself is a link: only the link goes.
    fs::create_directory_symlink(outside, Dir("folder_link"));
    EXPECT_TRUE(DeleteFolder(Dir("folder_link")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Dir("folder_link"))));
    EXPECT_EQ(sr_test::ReadFile(outside + "/keep.txt"), "keep");

    sr_test::WriteFile(Dir("plain_file"), "not a folder");
    // Only folders are removed; a plain file is refused and kept.
    EXPECT_FALSE(DeleteFolder(Dir("plain_file")));
    EXPECT_TRUE(fs::exists(Dir("plain_file")));
}

TEST(DeleteFolder, ReportsAFolderThatIsStillThere) {
    const std::string tree = Dir("tree");
    sr_test::WriteFile(tree + "/locked/a.sav", "a");
    sr_test::WriteFile(tree + "/z.sav", "z");
    // The tree goes to an unprivileged account because root ignores the 0500 mode that keeps
    // locked/a.sav from being removed.
    sr_test::GiveToUnprivileged(tree);
    ::chmod((tree + "/locked").c_str(), 0500);
    EXPECT_TRUE(sr_test::RunWithoutRoot([&] { return !DeleteFolder(tree); }))
        << "a file that can't be removed makes the deletion fail";
    EXPECT_TRUE(fs::exists(tree + "/locked/a.sav"));
    ::chmod((tree + "/locked").c_str(), 0700);
}

TEST(MakeParentFolders, CreatesTheFolderPartOnlyAndPrivate) {
    fs::create_directories(Dir("a"));
    ::chmod(Dir("a").c_str(), 0755);
    MakeParentFolders(Dir("a/b/c/file.txt"));
    EXPECT_TRUE(fs::is_directory(Dir("a/b/c")));
    EXPECT_FALSE(fs::exists(Dir("a/b/c/file.txt")));
    EXPECT_EQ(ModeOf(Dir("a")), 0755u) << "a folder that was there keeps its mode";
    EXPECT_EQ(ModeOf(Dir("a/b")), 0700u);
    EXPECT_EQ(ModeOf(Dir("a/b/c")), 0700u);

    // With a trailing slash every part is a folder, so y itself is created, also with mode 0700.
    MakeParentFolders(Dir("x/y/"));
    EXPECT_TRUE(fs::is_directory(Dir("x/y")));
    EXPECT_EQ(ModeOf(Dir("x/y")), 0700u);

    sr_test::WriteFile(Dir("src/sub/f"), "f");
    // The folders CopyFolder creates on the way, dst's parent included, get the same private mode.
    ASSERT_TRUE(CopyFolder(Dir("src"), Dir("copies/dst"), false));
    for (const char* made : {"copies", "copies/dst", "copies/dst/sub"}) {
        EXPECT_EQ(ModeOf(Dir(made)), 0700u) << made;
    }
}
