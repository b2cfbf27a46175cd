#include "common/registry_store.h"
#include "launcher/src/core/savedata/save_snapshots.h"
#include "launcher/src/core/stale_temporaries.h"
#include "tests/support/test_env.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

// What killed writers leave beside the store and beside every user's pool and
// settings file goes at start-up, the current user or not; everything else,
// and a temporary that a running writer still holds, stays.
TEST(StaleTemporaryFiles, AreRemovedBesideTheStoreAndEveryUsersFiles) {
    WriteRegValue("LastSignInUser", "abc");
    const std::string store =
        sr_test::TestDir() + "/registry/HKEY_CURRENT_USER/SOFTWARE/Hollowpeak/Stonereach";
    const std::string state = sr_test::TestDir() + "/home/.local/state/Hollowpeak/Stonereach";
    const std::string data = sr_test::TestDir() + "/home/.local/share/Hollowpeak/Stonereach";
    const std::string current = "/900150983cd24fb0d6963f7d28e17f72";
    const std::string other = "/902fbdd2b1df0c4f70b4a5d23525e932"; // "ABC"

    const std::string stale[] = {store + "/value.tmp.Q1w2E3",
                                 store + "/value.tmp.zzzzzz",
                                 state + current + "/gamestatus.bin.tmp.a0b1c2",
                                 state + other + "/gamestatus.bin.tmp.a0b1c2",
                                 data + current + "/config.ini.tmp.Kq81zA",
                                 data + other + "/config.ini.tmp.000000"};
    const std::string kept[] = {store + "/value",
                                store + "/value.tmp.short",
                                state + current + "/gamestatus.bin",
                                state + current + "/value.tmp.Q1w2E3",
                                data + current + "/config.ini",
                                data + current + "/config.ini.tmp.toolong",
                                data + current + "/save/config.ini.tmp.Kq81zA",
                                data + other + "/gamestatus.bin.tmp.a0b1c2",
                                data + "/config.ini.tmp.Kq81zA"};
    for (const std::string& path : stale) {
        sr_test::WriteFile(path, "left over");
    }
    const std::string storeValue = sr_test::ReadFile(store + "/value");
    for (const std::string& path : kept) {
        if (!sr_test::FileExists(path)) {
            sr_test::WriteFile(path, "kept");
        }
    }
    // A writer still at work holds its temporary locked.
    const std::string held = data + other + "/config.ini.tmp.HeLd00";
    sr_test::WriteFile(held, "being written");
    const int heldFd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(heldFd, 0);
    ASSERT_EQ(::flock(heldFd, LOCK_EX), 0);

    RemoveStaleTemporaryFiles();
    ::close(heldFd);
    for (const std::string& path : stale) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    for (const std::string& path : kept) {
        EXPECT_TRUE(fs::exists(path)) << path;
    }
    EXPECT_TRUE(fs::exists(held));
    EXPECT_EQ(sr_test::ReadFile(store + "/value"), storeValue);
    wxString user;
    EXPECT_TRUE(ReadRegValue("LastSignInUser", user)) << "the store still reads";

    // Without a current user everything is still cleaned.
    WriteRegValue("LastSignInUser", "");
    for (const std::string& path : stale) {
        sr_test::WriteFile(path, "left over");
    }
    RemoveStaleTemporaryFiles();
    for (const std::string& path : stale) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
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
