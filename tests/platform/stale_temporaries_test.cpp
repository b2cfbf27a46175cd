/*
 * Checks RemoveStaleTemporaries, which deletes the leftover temporaries of one file in a folder
 * and returns how many it removed. The files are built so that only regular files we own, named as
 * that file's temporaries and not locked by a live writer, are taken.
 */
#include "platform/atomic_file.h"

#include "tests/support/test_env.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(RemoveStaleTemporaries, RemovesOnlyTheLeftOversOfThatFile) {
    const std::string folder = sr_test::TestDir() + "/key";
    const std::string outside = sr_test::TestDir() + "/outside.txt";
    sr_test::WriteFile(outside, "outside");

    // A stale name is the base, ".tmp.", and exactly six letters or digits; the kept names fail on
    // the suffix's length, a hyphen, an extra ending, another base or the case of "tmp".
    const char* stale[] = {"value.tmp.a1B2c3", "value.tmp.XXXXXX", "value.tmp.000000"};
    const char* kept[] = {
        "value",
        "value.tmp.a1B2c",
        "value.tmp.a1B2c3d",
        "value.tmp.a1-2c3",
        "value.tmp.a1B2c3.old",
        "other.tmp.a1B2c3",
        "xvalue.tmp.a1B2c3",
        "value.TMP.a1B2c3",
        "value.tmp.",
        "gamestatus.bin",
        "value.bak",
    };
    for (const char* name : stale) {
        sr_test::WriteFile(folder + "/" + name, "left over");
    }
    for (const char* name : kept) {
        sr_test::WriteFile(folder + "/" + name, name);
    }
    // Named like a temporary, but a link, a folder, in use by a live writer, or
    // (when we can make one) another user's file.
    fs::create_symlink(outside, folder + "/value.tmp.Link01");
    fs::create_directories(folder + "/value.tmp.Fold01");
    sr_test::WriteFile(folder + "/value.tmp.Busy01", "being written");
    const int busy = ::open((folder + "/value.tmp.Busy01").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    // The exclusive flock stands for a writer still at work; it is held until after the removal.
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    sr_test::WriteFile(folder + "/value.tmp.Forgn1", "another user's");
    // The chown to 65534 only works as root; otherwise the file stays ours and counts as stale.
    const bool foreign =
        ::geteuid() == 0 && ::chown((folder + "/value.tmp.Forgn1").c_str(), 65534, 65534) == 0;

    // Three stale names are removed always, and the fourth is the Forgn1 file when it still
    // belongs to us.
    EXPECT_EQ(platform::RemoveStaleTemporaries(folder, "value"), foreign ? 3 : 4);
    ::close(busy);

    for (const char* name : stale) {
        // symlink_status checks the entry itself, so even a dangling link of that name would count
        // as still there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/" + name))) << name;
    }
    for (const char* name : kept) {
        EXPECT_EQ(sr_test::ReadFile(folder + "/" + name), name) << name;
    }
    EXPECT_TRUE(fs::is_symlink(folder + "/value.tmp.Link01"));
    EXPECT_EQ(sr_test::ReadFile(outside), "outside");
    EXPECT_TRUE(fs::is_directory(folder + "/value.tmp.Fold01"));
    EXPECT_EQ(sr_test::ReadFile(folder + "/value.tmp.Busy01"), "being written");
    EXPECT_EQ(fs::exists(folder + "/value.tmp.Forgn1"), foreign);

    // A missing folder and an empty base name both remove nothing and return 0.
    EXPECT_EQ(platform::RemoveStaleTemporaries(sr_test::TestDir() + "/missing", "value"), 0);
    EXPECT_EQ(platform::RemoveStaleTemporaries(folder, ""), 0);
}
