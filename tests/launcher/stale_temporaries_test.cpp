#include "common/registry_store.h"
#include "launcher/src/core/savedata/save_snapshots.h"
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
// drops the rest, with a take-over's half-written "t00.sav". It does so for
// every user's folder, not only the current user's, and a state that would
// block every later download (a new save folder beside both) is resolved
// with nothing lost: the two folders aside become snapshots.
TEST(StaleTemporaryFiles, TheStartPutsEveryUsersInterruptedDownloadRight) {
    WriteRegValue("LastSignInUser", "abc");
    const std::string base = sr_test::TestDir() + "/home/.local/share/Hollowpeak/Stonereach/";
    struct Row {
        const char* name;
        std::string user;
        bool blocking;
        const char* expected;            // "save/g00.sav" afterwards
        std::multiset<std::string> kept; // "g00.sav" of each snapshot afterwards
    };
    const Row rows[] = {
        {"current user", base + "900150983cd24fb0d6963f7d28e17f72", false, "the old save", {}},
        {"another user", base + "902fbdd2b1df0c4f70b4a5d23525e932", false, "the old save", {}},
        {"new save folder beside both",
         base + "0cc175b9c0f1b6a831c399e269772661",
         true,
         "made since",
         {"the old save", "downloaded"}},
    };
    for (const Row& row : rows) {
        sr_test::WriteFile(row.user + "/save.old.k3J9aa/g00.sav", "the old save");
        sr_test::WriteFile(row.user + "/save.old.k3J9aa/t00.sav.tmp.Zx81qq", "half written");
        sr_test::WriteFile(row.user + "/save.new.k3J9aa/g00.sav",
                           row.blocking ? "downloaded" : "half downloaded");
        if (row.blocking) {
            sr_test::WriteFile(row.user + "/save/g00.sav", "made since");
        }
        const SaveSnapshots snapshots =
            SaveSnapshots::ForSaveFolder(wxString::FromUTF8(row.user + "/save"));
        sr_test::WriteFile(snapshots.Root() + "/.incoming.Qx81aa/g00.sav", "half a snapshot");
    }
    RemoveStaleTemporaryFiles();
    for (const Row& row : rows) {
        EXPECT_EQ(sr_test::ReadFile(row.user + "/save/g00.sav"), row.expected) << row.name;
        EXPECT_FALSE(fs::exists(row.user + "/save/t00.sav.tmp.Zx81qq")) << row.name;
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(row.user)) {
            names.insert(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::set<std::string>{"save"}) << row.name;
        const SaveSnapshots snapshots =
            SaveSnapshots::ForSaveFolder(wxString::FromUTF8(row.user + "/save"));
        std::multiset<std::string> kept;
        for (const SaveSnapshotInfo& info : snapshots.List()) {
            kept.insert(sr_test::ReadFile(snapshots.Root() + "/" + info.name + "/g00.sav"));
        }
        EXPECT_EQ(kept, row.kept) << row.name;
        EXPECT_FALSE(fs::exists(snapshots.Root() + "/.incoming.Qx81aa")) << row.name;
    }
}
