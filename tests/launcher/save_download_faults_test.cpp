// Faults in the middle of a download's unpack that only a real process shows:
// a file size limit that stops the third entry, a full disk, and the launcher
// killed at arbitrary moments. The save folder must come out whole every time.
#include "launcher/src/core/savedata/save_archive.h"
#include "tests/support/small_disk.h"
#include "tests/support/kill_loop.h"
#include "tests/support/test_env.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Tree = std::map<std::string, std::string>; // relative path -> contents

// Names directly under a folder; tests use it to prove nothing but "save" is left beside the save
// folder. directory_iterator throws if the folder is missing.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class SaveDownloadFaultsTest : public ::testing::Test {
protected:
    // save_ sits one level under base_, so any temporary or aside folder made beside it shows up
    // in Names(base_).
    void SetUp() override {
        base_ = sr_test::TestDir() + "/user";
        save_ = base_ + "/save";
    }

    // Packs `tree` into an archive (through a scratch folder).
    std::string ArchiveOf(const Tree& tree) {
        // The scratch source is cleared on each call so trees never mix. The bytes come back as a
        // string for use in forked children and kill loops.
        const std::string source = sr_test::TestDir() + "/source";
        fs::remove_all(source);
        fs::create_directories(source);
        for (const auto& [name, contents] : tree) {
            sr_test::WriteFile(source + "/" + name, contents);
        }
        wxMemoryBuffer archive;
        std::string why;
        EXPECT_EQ(PackSaveFolder(wxString::FromUTF8(source), archive, why), SaveArchiveResult::kOk);
        return std::string(static_cast<const char*>(archive.GetData()), archive.GetDataLen());
    }

    SaveArchiveResult Unpack(const std::string& archive) {
        std::string why;
        return UnpackSaveArchive(archive.data(), archive.size(), wxString::FromUTF8(save_),
                                 {std::uint64_t{1} << 30, 100000}, why);
    }

    // Spreads files over sub0 to sub3, each 16384 + i bytes of one letter. Two generations differ
    // in letter and in file count (40 against 41), so any mix of them shows.
    static Tree Generation(char letter, int files) {
        Tree tree;
        for (int i = 0; i < files; ++i) {
            tree["sub" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".sav"] =
                std::string(16384 + i, letter);
        }
        return tree;
    }

    std::string base_;
    std::string save_;
};

TEST_F(SaveDownloadFaultsTest, AThirdEntryThatCantBeWrittenLeavesTheOldFolder) {
    sr_test::WriteFile(save_ + "/g00.sav", "old save");
    // A dot file must come through the failed unpack unchanged too.
    sr_test::WriteFile(save_ + "/.hidden", "old hidden");
    const Tree before = sr_test::FileTree(save_);
    const std::string archive = ArchiveOf({{"a.sav", std::string(1000, 'a')},
                                           {"b.sav", std::string(1000, 'b')},
                                           {"c.sav", std::string(300000, 'c')}});
    // Flushed before fork so buffered output isn't written twice, once by each process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Files may grow to 64 KiB: the third entry fails part way.
        std::signal(SIGXFSZ, SIG_IGN);
        // Ignoring SIGXFSZ makes a write past the 64 KiB limit fail with an error instead of
        // killing the child. a.sav and b.sav (1000 bytes each) fit, while c.sav (300000) fails
        // part way.
        const rlimit limit{65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(Unpack(archive) == SaveArchiveResult::kWriteFailed ? 0 : 1);
    }
    // The child exits 0 only when Unpack returned kWriteFailed.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Same tree as before, including the dot file, and no leftover beside save.
    EXPECT_EQ(sr_test::FileTree(save_), before);
    EXPECT_EQ(Names(base_), std::set<std::string>{"save"});
}

// A full disk is told apart from other failed writes, and leaves the folder
// as it was: the user folder lives on a file system of 64 KiB.
TEST_F(SaveDownloadFaultsTest, AFullDiskIsToldApartAndLeavesTheOldFolder) {
    const sr_test::SmallDisk disk(base_, 64 * 1024);
    ASSERT_TRUE(disk.Mounted()) << disk.Why();
    sr_test::WriteFile(save_ + "/g00.sav", "old save");
    const Tree before = sr_test::FileTree(save_);
    const std::string noise = sr_test::Incompressible(200000);
    // a.sav is tiny, while sub/b.sav can't fit, so the failure lands on the second entry.
    const std::string archive = ArchiveOf({{"a.sav", "a"}, {"sub/b.sav", noise}});

    std::string why;
    EXPECT_EQ(UnpackSaveArchive(archive.data(), archive.size(), wxString::FromUTF8(save_),
                                {std::uint64_t{1} << 30, 100000}, why),
              SaveArchiveResult::kDiskFull)
        << why;
    // why names the entry that failed.
    EXPECT_NE(why.find("sub/b.sav"), std::string::npos) << why;
    EXPECT_EQ(sr_test::FileTree(save_), before);
    EXPECT_EQ(Names(base_), std::set<std::string>{"save"});
}

TEST_F(SaveDownloadFaultsTest, KilledDuringUnpacksTheFolderIsAlwaysOneWholeGeneration) {
    const Tree first = Generation('A', 40);
    const Tree second = Generation('B', 41);
    const std::string archives[] = {ArchiveOf(first), ArchiveOf(second)};
    // The folder starts as the first generation, unpacked normally.
    ASSERT_EQ(Unpack(archives[0]), SaveArchiveResult::kOk);
    for (unsigned round = 0; round < 12; ++round) {
        ASSERT_TRUE(sr_test::KillWhileWriting(
            [&archives](unsigned i) {
                std::string why;
                const std::string& archive = archives[i % 2];
                UnpackSaveArchive(archive.data(), archive.size(),
                                  wxString::FromUTF8(sr_test::TestDir() + "/user/save"),
                                  {std::uint64_t{1} << 30, 100000}, why);
            },
            1 + round % 3, round * 900))
            << round;
        // What the next start does.
        EXPECT_TRUE(RecoverSaveFolderSwap(wxString::FromUTF8(save_))) << round;
        // After recovery the folder must equal one generation exactly, never a mix of the two.
        const Tree now = sr_test::FileTree(save_);
        EXPECT_TRUE(now == first || now == second) << "a mixed save folder after round " << round;
        EXPECT_EQ(Names(base_), std::set<std::string>{"save"}) << round;
    }
}

} // namespace
