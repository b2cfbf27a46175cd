// The patch cache: made private on first use (also when it was there with
// looser rights), refused when it is a link, rid of week-old entries at the
// start, and partial patches named only by a plain digest.
#include "tests/support/test_env.h"
#include "updater/src/core/patch_cache.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Returns only the permission bits of `path`, read with lstat so that a symbolic link reports its
// own mode, not its target's. On a path lstat cannot read, the zero-initialised struct gives 0.
unsigned Mode(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

} // namespace

TEST(PatchCacheTest, PreparedFolderIsPrivateAndLosesOldEntriesOnly) {
    const std::string folder = sr_test::TestDir() + "/cache/app/patches";
    // The folder exists beforehand and is opened to 0755, so the test shows PreparePatchCache
    // tightening a folder that is already there, not only making a new one private.
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0755);
    sr_test::WriteFile(folder + "/old.part", "x");
    sr_test::WriteFile(folder + "/new.part", "y");
    // Eight days back puts old.part past kPatchCacheMaxAge, while new.part, written moments ago,
    // stays inside it.
    fs::last_write_time(folder + "/old.part",
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * 8));
    ASSERT_TRUE(PreparePatchCache(folder, kPatchCacheMaxAge));
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_FALSE(fs::exists(folder + "/old.part"));
    EXPECT_TRUE(fs::exists(folder + "/new.part"));

    // None of these levels exist yet, so every level must be created.
    const std::string fresh = sr_test::TestDir() + "/other/a/b";
    ASSERT_TRUE(PreparePatchCache(fresh, kPatchCacheMaxAge));
    EXPECT_EQ(Mode(fresh), 0700u);
    // Masking with 077 asks only that group and other bits be clear on the created intermediate
    // level.
    EXPECT_EQ(Mode(sr_test::TestDir() + "/other/a") & 077, 0u) << "made levels are private";
}

TEST(PatchCacheTest, LinkIsNoPrivateFolder) {
    const std::string target = sr_test::TestDir() + "/elsewhere";
    // The target is itself private, so the refusal of the link can only come from the path being a
    // link.
    fs::create_directories(target);
    ::chmod(target.c_str(), 0700);
    const std::string link = sr_test::TestDir() + "/link";
    fs::create_directory_symlink(target, link);
    EXPECT_TRUE(IsPrivateFolder(target));
    EXPECT_FALSE(IsPrivateFolder(link));
    EXPECT_FALSE(PreparePatchCache(link, kPatchCacheMaxAge));
}

TEST(PatchCacheTest, PartialPathTakesOnlyAPlainDigest) {
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(PartialPatchPath("/c", md5), "/c/" + md5 + ".part");
    // Refused names: an empty string, a path that climbs out of the folder, upper-case hex, and 33
    // hex digits. Only exactly 32 lower-case hex digits form a name.
    for (const std::string& bad : {std::string(), std::string("../../etc/x"),
                                   std::string("0123456789ABCDEF0123456789ABCDEF"), md5 + "0"}) {
        EXPECT_EQ(PartialPatchPath("/c", bad), "") << bad;
    }
    // An empty cache folder gives the empty result even with a valid digest.
    EXPECT_EQ(PartialPatchPath("", md5), "");
}
