/*
 * Tests SaveSnapshots. Take copies a save folder under a new name. Adopt moves a folder in by
 * rename. Restore puts a snapshot back and keeps the folder it replaced as a "-restore" snapshot.
 * The count and byte caps decide which snapshots List keeps. Trees are compared with
 * TreeWithTimes, so contents and modification times must both match. The last test kills the
 * process while it takes or restores a snapshot, then runs RecoverSaveFolderSwap and CleanUp as
 * start-up does, and requires every folder to be one whole version.
 */
#include "launcher/src/core/savedata/save_archive.h"
#include "launcher/src/core/savedata/save_snapshots.h"
#include "tests/launcher/folder_names.h"
#include "tests/support/kill_loop.h"
#include "tests/support/test_env.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// Paths, contents and modification times: equal trees are byte-identical folders.
Tree TreeWithTimes(const std::string& folder) {
    // Each file's contents are prefixed with its mtime in seconds, so a copy that doesn't carry
    // times over compares unequal.
    Tree tree = sr_test::FileTree(folder);
    for (auto& [path, contents] : tree) {
        struct stat st {};
        ::stat((folder + "/" + path).c_str(), &st);
        contents = std::to_string(st.st_mtime) + " " + contents;
    }
    return tree;
}

using sr_test::Names;

class SaveSnapshotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        save_ = sr_test::TestDir() + "/data/0123/save";
        // Where a swap keeps the folder it replaces.
        root_ = SaveSnapshots::ForSaveFolder(wxString::FromUTF8(save_)).Root();
        // Every test starts from version "a": three files and an empty folder.
        Fill(save_, "a");
    }

    // A save folder of `files` files whose contents all name `version`.
    static void Fill(const std::string& folder, const std::string& version, int files = 3) {
        // Removes the folder first, so a smaller fill leaves no files from a bigger one. Each file
        // is 101 bytes, and the empty folder checks that copies keep empty folders.
        fs::remove_all(folder);
        for (int i = 0; i < files; ++i) {
            sr_test::WriteFile(folder + "/sub" + std::to_string(i % 3) + "/s" + std::to_string(i) +
                                   ".sav",
                               version + std::string(100, 'x'));
        }
        fs::create_directories(folder + "/empty");
    }

    // By default ten snapshots and 1 MiB, which nothing here reaches.
    SaveSnapshots Snapshots(std::uint32_t count = 10, std::uint64_t bytes = 1 << 20) const {
        return SaveSnapshots(root_, {count, bytes});
    }

    std::string save_, root_;
};

TEST_F(SaveSnapshotsTest, ATakenSnapshotIsAByteIdenticalCopyUnderItsOwnName) {
    const Tree before = TreeWithTimes(save_);
    SaveSnapshots snapshots = Snapshots();
    std::string name, why;
    ASSERT_TRUE(snapshots.Take(save_, "reset", name, why)) << why;
    EXPECT_NE(name.find("-reset"), std::string::npos) << name;
    EXPECT_EQ(TreeWithTimes(root_ + "/" + name), before);
    EXPECT_TRUE(fs::is_directory(root_ + "/" + name + "/empty"));
    // The only name in the root is the snapshot's, so no temporary folder was left.
    EXPECT_EQ(Names(root_), std::set<std::string>{name}); // no temporary left

    // A copy, not a link: the game rewriting a save in place leaves it alone.
    sr_test::WriteFile(save_ + "/sub0/s0.sav", "rewritten");
    EXPECT_EQ(TreeWithTimes(root_ + "/" + name), before);

    // Nothing to keep: no snapshot, no failure.
    fs::remove_all(save_);
    ASSERT_TRUE(snapshots.Take(save_, "reset", name, why)) << why;
    // An empty name marks that no snapshot was made, and List still holds one.
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(snapshots.List().size(), 1u);
}

// Five snapshots op1 to op5 of 303 bytes each. A cap of 700 bytes holds two (606) but not three
// (909), so op5 and op4 stay. A count of 3 keeps the three newest.
TEST_F(SaveSnapshotsTest, TheNewestAreKeptWithinTheCountAndTheByteCap) {
    struct Row {
        const char* name;
        std::uint32_t count;
        std::uint64_t bytes;
        std::vector<std::string> kept; // operations, newest first
    };
    // Each snapshot holds 3 files of 101 bytes.
    const Row rows[] = {
        {"count", 3, 1 << 20, {"op5", "op4", "op3"}},
        {"bytes", 10, 700, {"op5", "op4"}},
        {"both generous", 10, 1 << 20, {"op5", "op4", "op3", "op2", "op1"}},
    };
    for (const Row& row : rows) {
        fs::remove_all(root_);
        SaveSnapshots snapshots = Snapshots(row.count, row.bytes);
        for (int i = 1; i <= 5; ++i) {
            std::string name, why;
            ASSERT_TRUE(snapshots.Take(save_, "op" + std::to_string(i), name, why)) << why;
        }
        std::vector<std::string> kept;
        for (const SaveSnapshotInfo& info : snapshots.List()) {
            // The operation is the part of the name after its last '-'.
            kept.push_back(info.name.substr(info.name.rfind('-') + 1));
            EXPECT_EQ(info.bytes, 303u) << row.name;
        }
        EXPECT_EQ(kept, row.kept) << row.name;
        EXPECT_EQ(Names(root_).size(), row.kept.size()) << row.name << ": nothing else left";
    }
}

TEST_F(SaveSnapshotsTest, AnAdoptedFolderMovesInWholeWithoutACopy) {
    // The aside folder is a sibling of save, created by renaming it.
    const std::string aside = save_ + ".old.abcdef";
    fs::rename(save_, aside);
    const Tree before = TreeWithTimes(aside);
    struct stat original {};
    ::stat((aside + "/sub0/s0.sav").c_str(), &original);
    SaveSnapshots snapshots = Snapshots();
    std::string name, why;
    ASSERT_TRUE(snapshots.Adopt(aside, "download", name, why)) << why;
    EXPECT_FALSE(fs::exists(aside));
    EXPECT_EQ(TreeWithTimes(root_ + "/" + name), before);
    struct stat kept {};
    ::stat((root_ + "/" + name + "/sub0/s0.sav").c_str(), &kept);
    // The same inode proves the files were renamed, not copied.
    EXPECT_EQ(kept.st_ino, original.st_ino); // the same file, renamed
}

TEST_F(SaveSnapshotsTest, ARestorePutsTheSnapshotBackAndKeepsTheFolderItReplaces) {
    SaveSnapshots snapshots = Snapshots();
    std::string name, why;
    ASSERT_TRUE(snapshots.Take(save_, "download", name, why)) << why;
    // Taken before the fill, so "a" is both the snapshot and what a restore must bring back.
    const Tree a = TreeWithTimes(save_);
    Fill(save_, "b", 5);
    const Tree b = TreeWithTimes(save_);

    ASSERT_TRUE(snapshots.Restore(name, save_, why)) << why;
    EXPECT_EQ(TreeWithTimes(save_), a);
    EXPECT_EQ(Names(fs::path(save_).parent_path().string()), std::set<std::string>{"save"});
    // Newest first: the "-restore" snapshot holding b, then the original, which the restore left
    // in place.
    const std::vector<SaveSnapshotInfo> list = snapshots.List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NE(list[0].name.find("-restore"), std::string::npos) << list[0].name;
    EXPECT_EQ(TreeWithTimes(root_ + "/" + list[0].name), b);
    EXPECT_EQ(list[1].name, name);
    EXPECT_EQ(TreeWithTimes(root_ + "/" + name), a);

    // Also into a save folder that is gone; never a name outside the folder.
    fs::remove_all(save_);
    ASSERT_TRUE(snapshots.Restore(name, save_, why)) << why;
    EXPECT_EQ(TreeWithTimes(save_), a);
    // Empty, parent, dot-prefixed, escaping and unknown names are all refused, and the folder
    // stays as it was.
    for (const char* bad : {"", "..", ".incoming.x", "../0123", "none"}) {
        EXPECT_FALSE(snapshots.Restore(bad, save_, why)) << bad;
        EXPECT_EQ(TreeWithTimes(save_), a) << bad;
    }
}

// A launcher killed at any moment while it takes or restores a snapshot
// leaves, once start-up has repaired what it finds, a save folder that is one
// whole version and snapshots that are each one whole version or absent.
TEST_F(SaveSnapshotsTest, KilledAtAnyMomentNothingIsEverHalfMade) {
    fs::remove_all(save_);
    // Twelve files each, so a take or restore lasts long enough to be killed part way.
    Fill(save_, "a", 12);
    const Tree a = TreeWithTimes(save_);
    const std::string spare = sr_test::TestDir() + "/spare";
    Fill(spare, "b", 12);
    const Tree b = TreeWithTimes(spare);
    // The restores' sources live apart, so the kept ones' cap never takes them.
    const std::string sourceRoot = sr_test::TestDir() + "/sources";
    SaveSnapshots sources(sourceRoot, {10, 1 << 30});
    std::string nameA, nameB, why;
    ASSERT_TRUE(sources.Take(save_, "a", nameA, why)) << why;
    // Adopt moves spare into the sources, so version b exists only there.
    ASSERT_TRUE(sources.Adopt(spare, "b", nameB, why)) << why;
    SaveSnapshots kept = Snapshots();

    struct Phase {
        const char* name;
        std::function<void(unsigned)> work;
    };
    const Phase phases[] = {
        {"taking",
         [&](unsigned) {
             std::string name, ignored;
             Snapshots().Take(save_, "kill", name, ignored);
         }},
        {"restoring",
         [&](unsigned i) {
             std::string ignored;
             // Restores alternate between the two sources, so a kill may fall in a swap from
             // either version to the other.
             SaveSnapshots(sourceRoot, {10, 1 << 30})
                 .Restore(i % 2 ? nameA : nameB, save_, ignored);
         }},
    };
    for (const Phase& phase : phases) {
        int kills = 0;
        // KillWhileWriting returns whether it killed the work; the sum must reach 200, so every
        // round was cut off mid-work.
        for (unsigned round = 0; round < 200; ++round) {
            kills += sr_test::KillWhileWriting(phase.work, 1 + round % 3, (round * 397) % 4000);
            // What start-up does before anything else touches the folders.
            EXPECT_TRUE(RecoverSaveFolderSwap(wxString::FromUTF8(save_))) << phase.name << round;
            // CleanUp on the kept root runs after recovery, as at start-up, before anything is
            // checked.
            kept.CleanUp();
            const std::string at = std::string(phase.name) + " round " + std::to_string(round);
            const Tree now = TreeWithTimes(save_);
            ASSERT_TRUE(now == a || now == b) << at;
            EXPECT_EQ(Names(fs::path(save_).parent_path().string()), std::set<std::string>{"save"})
                << at;
            for (const SaveSnapshotInfo& info : kept.List()) {
                const Tree copy = TreeWithTimes(root_ + "/" + info.name);
                ASSERT_TRUE(copy == a || copy == b) << at << " " << info.name;
            }
            if (fs::exists(root_)) {
                for (const std::string& name : Names(root_)) {
                    // A dot-prefixed name would be a temporary that recovery and CleanUp failed to
                    // remove.
                    EXPECT_NE(name[0], '.') << at << ": " << name;
                }
            }
            // The sources must never change, whatever a kill interrupted.
            ASSERT_EQ(TreeWithTimes(sourceRoot + "/" + nameA), a) << at;
            ASSERT_EQ(TreeWithTimes(sourceRoot + "/" + nameB), b) << at;
        }
        EXPECT_EQ(kills, 200) << phase.name;
    }
}

} // namespace
