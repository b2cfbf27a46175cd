#include "common/registry_store.h"
#include "launcher/src/core/stale_temporaries.h"
#include "tests/support/test_env.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;

// What killed writers leave beside the store and the current user's pool file
// goes at start-up; everything else, another user's pool folder included, stays.
TEST(StaleTemporaryFiles, AreRemovedBesideTheStoreAndTheCurrentUsersPool) {
    WriteRegValue("LastSignInUser", "abc");
    const std::string store =
        sr_test::TestDir() + "/registry/HKEY_CURRENT_USER/SOFTWARE/Hollowpeak/Stonereach";
    const std::string state = sr_test::TestDir() + "/home/.local/state/Hollowpeak/Stonereach";
    const std::string pool = state + "/900150983cd24fb0d6963f7d28e17f72";
    const std::string otherPool = state + "/902fbdd2b1df0c4f70b4a5d23525e932"; // "ABC"

    const std::string stale[] = {store + "/value.tmp.Q1w2E3", store + "/value.tmp.zzzzzz",
                                 pool + "/gamestatus.bin.tmp.a0b1c2"};
    const std::string kept[] = {store + "/value", store + "/value.tmp.short",
                                pool + "/gamestatus.bin", pool + "/value.tmp.Q1w2E3",
                                otherPool + "/gamestatus.bin.tmp.a0b1c2"};
    for (const std::string& path : stale) {
        sr_test::WriteFile(path, "left over");
    }
    const std::string storeValue = sr_test::ReadFile(store + "/value");
    for (const std::string& path : kept) {
        if (!sr_test::FileExists(path)) {
            sr_test::WriteFile(path, "kept");
        }
    }

    RemoveStaleTemporaryFiles();
    for (const std::string& path : stale) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    for (const std::string& path : kept) {
        EXPECT_TRUE(fs::exists(path)) << path;
    }
    EXPECT_EQ(sr_test::ReadFile(store + "/value"), storeValue);
    wxString user;
    EXPECT_TRUE(ReadRegValue("LastSignInUser", user)) << "the store still reads";

    // Without a current user the store is still cleaned.
    WriteRegValue("LastSignInUser", "");
    sr_test::WriteFile(stale[0], "left over");
    sr_test::WriteFile(stale[2], "left over");
    RemoveStaleTemporaryFiles();
    EXPECT_FALSE(fs::exists(stale[0]));
    EXPECT_TRUE(fs::exists(stale[2]));
}

// A download killed between its two renames left the old save folder aside
// and the new one unfinished beside it: the start puts the old one back and
// drops the rest, with a take-over's half-written "t00.sav".
TEST(StaleTemporaryFiles, TheStartPutsAnInterruptedDownloadRight) {
    WriteRegValue("LastSignInUser", "abc");
    const std::string user = sr_test::TestDir() + "/home/.local/share/Hollowpeak/Stonereach/"
                                                  "900150983cd24fb0d6963f7d28e17f72";
    sr_test::WriteFile(user + "/save.old.k3J9aa/g00.sav", "the old save");
    sr_test::WriteFile(user + "/save.old.k3J9aa/t00.sav.tmp.Zx81qq", "half written");
    sr_test::WriteFile(user + "/save.new.k3J9aa/g00.sav", "half downloaded");
    RemoveStaleTemporaryFiles();
    EXPECT_EQ(sr_test::ReadFile(user + "/save/g00.sav"), "the old save");
    EXPECT_FALSE(fs::exists(user + "/save/t00.sav.tmp.Zx81qq"));
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(user)) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::set<std::string>{"save"});
}
