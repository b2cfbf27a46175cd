// The one-shot "SkipUpdate" flag: only the exact text skips the version
// check, and every start removes the value, whatever it held.
#include "common/registry_store.h"
#include "launcher/src/core/startup/skip_update.h"

#include "tests/support/test_env.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>

namespace {

struct SkipCase {
    const char* name;
    bool stored;       // whether a value is written before the start
    const char* value; // UTF-8
    bool expected;
};

const SkipCase kCases[] = {
    {"exact word", true, "SkipUpdate", true},
    {"other letter case", true, "skipupdate", false},
    {"digit", true, "1", false},
    {"word with trailing space", true, "SkipUpdate ", false},
    {"empty text", true, "", false},
    {"missing", false, "", false},
};

TEST(SkipUpdateFlag, OnlyTheExactWordSkipsAndEveryStartRemovesIt) {
    for (const SkipCase& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteRegValue("SkipUpdate", wxString());
        if (c.stored) {
            WriteRegValue("SkipUpdate", wxString::FromUTF8(c.value));
        }
        // Another value of the store must survive the clean-up.
        WriteRegValue("LastSignInUser", "alice");

        EXPECT_EQ(TakeSkipUpdateFlag(), c.expected)
            << "stored: " << (c.stored ? c.value : "(nothing)");

        wxString left;
        EXPECT_FALSE(ReadRegValue("SkipUpdate", left)) << "still stored: " << left.utf8_str();
        wxString user;
        EXPECT_TRUE(ReadRegValue("LastSignInUser", user));
        EXPECT_EQ(user, "alice");
        // The next start runs the version check again.
        EXPECT_FALSE(TakeSkipUpdateFlag());
    }
}

// Each file of the store's folder with its inode: a rewrite is a new file
// renamed into place, even when the bytes come out the same.
std::map<std::string, ino_t> StoreFiles() {
    const std::string folder =
        sr_test::TestDir() + "/registry/HKEY_CURRENT_USER/SOFTWARE/Hollowpeak/Stonereach";
    std::map<std::string, ino_t> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        struct stat info {};
        if (::stat(entry.path().c_str(), &info) == 0) {
            files[entry.path().filename().string()] = info.st_ino;
        }
    }
    return files;
}

TEST(SkipUpdateFlag, AStartWithoutTheFlagLeavesTheStoreUntouched) {
    WriteRegValue("SkipUpdate", wxString());
    WriteRegValue("LastSignInUser", "alice");
    const std::map<std::string, ino_t> before = StoreFiles();
    ASSERT_FALSE(before.empty());

    EXPECT_FALSE(TakeSkipUpdateFlag());

    EXPECT_EQ(StoreFiles(), before) << "the store was rewritten";
}

} // namespace
