// The folder walker and the steps below an open folder: links are reported and
// never followed, nothing is created or written through a link, and a folder
// that can't be read ends the walk with the path that failed.
#include "platform/folder_walker.h"

#include "tests/support/test_env.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Path(const std::string& leaf) {
    return sr_test::TestDir() + "/" + leaf;
}

// Joins parts with slashes, so {"b", "c.sav"} becomes "b/c.sav" and an empty vector gives an empty
// string.
std::string Joined(const std::vector<std::string>& path) {
    std::string joined;
    for (const std::string& part : path) {
        joined += (joined.empty() ? "" : "/") + part;
    }
    return joined;
}

// Records every report as one line.
class Recorder : public platform::FolderVisitor {
public:
    // One line per report, in the order the walker makes them; the tests compare the whole vector.
    std::vector<std::string> lines;

    bool OnFolder(const std::vector<std::string>& path, const platform::EntryInfo&) override {
        lines.push_back("folder " + Joined(path));
        return true;
    }
    bool OnFile(const std::vector<std::string>& path, const platform::EntryInfo& info,
                const platform::File& file) override {
        // Reads at most 64 bytes through the handle the walker passes. A negative result counts as
        // nothing read, which leaves the data part empty.
        std::string data(64, '\0');
        const long got = file.ReadSome(&data[0], data.size());
        data.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        // For example "file a.sav 2 aa": the size from EntryInfo, then the bytes actually read.
        lines.push_back("file " + Joined(path) + " " + std::to_string(info.size) + " " + data);
        return true;
    }
    bool OnOther(const std::vector<std::string>& path, const platform::EntryInfo& info) override {
        // Links and entries that are neither files nor folders arrive here; the kind tells the two
        // apart.
        lines.push_back(std::string(info.kind == platform::EntryKind::kLink ? "link " : "other ") +
                        Joined(path));
        return true;
    }
    // The message is dropped; the failing path alone shows where the walk stopped.
    void OnError(const std::vector<std::string>& path, const std::string&) override {
        lines.push_back("error " + Joined(path));
    }
};

} // namespace

TEST(FolderWalker, ReportsEveryEntryInOrderAndNeverFollowsALink) {
    sr_test::WriteFile(Path("outside/secret"), "outside");
    sr_test::WriteFile(Path("tree/b/c.sav"), "c");
    sr_test::WriteFile(Path("tree/a.sav"), "aa");
    fs::create_directories(Path("tree/b/empty"));
    fs::create_directory_symlink(Path("outside"), Path("tree/b/folder link"));
    fs::create_symlink(Path("outside/secret"), Path("tree/file link"));
    ASSERT_EQ(::mkfifo(Path("tree/pipe").c_str(), 0600), 0);

    Recorder recorder;
    const platform::FolderHandle root = platform::FolderHandle::Open(Path("tree"), false);
    ASSERT_TRUE(root.IsOpen());
    EXPECT_TRUE(platform::WalkFolder(root, recorder));
    // Entries come in name order, with each folder's contents right after the folder itself. Links
    // are reported under their own names, and outside/secret never appears.
    const std::vector<std::string> expected = {
        "file a.sav 2 aa",    "folder b",       "file b/c.sav 1 c", "folder b/empty",
        "link b/folder link", "link file link", "other pipe",
    };
    EXPECT_EQ(recorder.lines, expected);
}

TEST(FolderWalker, AFolderThatCantBeEnteredEndsTheWalk) {
    sr_test::WriteFile(Path("tree/a/locked/x"), "x");
    sr_test::WriteFile(Path("tree/b.sav"), "b");
    ::chmod(Path("tree/a/locked").c_str(), 0);
    sr_test::GiveToUnprivileged(Path("tree"));
    EXPECT_TRUE(sr_test::RunWithoutRoot([] {
        Recorder recorder;
        const bool complete =
            platform::WalkFolder(platform::FolderHandle::Open(Path("tree"), false), recorder);
        // The walk stops at the first failure: b.sav, which sorts after a, is never reported.
        const std::vector<std::string> expected = {"folder a", "error a/locked"};
        return !complete && recorder.lines == expected;
    }));
}

TEST(FolderHandle, NothingIsCreatedOrWrittenThroughALink) {
    fs::create_directories(Path("outside"));
    fs::create_directories(Path("root"));
    fs::create_directory_symlink(Path("outside"), Path("root/folder link"));
    // A dangling link: a create that followed it would make outside/planted.
    fs::create_symlink(Path("outside/planted"), Path("root/dangling"));
    sr_test::WriteFile(Path("root/taken"), "old");
    const platform::FolderHandle root = platform::FolderHandle::Open(Path("root"), false);
    ASSERT_TRUE(root.IsOpen());
    // Opening a path whose last part is a link fails instead of following it.
    EXPECT_FALSE(platform::FolderHandle::Open(Path("root/folder link"), false).IsOpen());

    platform::FolderHandle child;
    // Even with create set, EnterFolder refuses a link to a folder and an existing file, and makes
    // nothing in their place.
    EXPECT_EQ(root.EnterFolder("folder link", true, child),
              platform::FolderHandle::Enter::kNotAFolder);
    EXPECT_EQ(root.EnterFolder("taken", true, child), platform::FolderHandle::Enter::kNotAFolder);
    for (const char* name : {"dangling", "taken"}) {
        // errno is cleared first, so the EEXIST checked below can only come from this CreateFile.
        errno = 0;
        // A dangling link and an existing file both count as a taken name. Nothing appears
        // outside, and the old contents stay.
        EXPECT_FALSE(root.CreateFile(name).IsOpen()) << name;
        EXPECT_EQ(errno, EEXIST) << name;
    }
    EXPECT_TRUE(fs::is_empty(Path("outside")));
    EXPECT_EQ(sr_test::ReadFile(Path("root/taken")), "old");

    // A new sub-folder is private; a new file gets its contents and time.
    ASSERT_EQ(root.EnterFolder("made", true, child), platform::FolderHandle::Enter::kOpened);
    // owner_all is 0700, so a folder made by EnterFolder is private to its owner.
    EXPECT_EQ(fs::status(Path("root/made")).permissions(), fs::perms::owner_all);
    const platform::File file = child.CreateFile("new.sav");
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.WriteAll("fresh", 5));
    EXPECT_TRUE(file.SetModified(1700000000));
    EXPECT_TRUE(file.Sync());
    EXPECT_EQ(sr_test::ReadFile(Path("root/made/new.sav")), "fresh");
    platform::EntryInfo info;
    ASSERT_TRUE(platform::LookAt(Path("root/made/new.sav"), info));
    EXPECT_EQ(info.modified, 1700000000);
    EXPECT_EQ(info.kind, platform::EntryKind::kFile);
}

// A reader that looked at a name and found a file may meet something else by
// the time it opens it: a FIFO in its place must neither hold the open (no
// writer will come) nor be read, and a device must not be read either.
TEST(FolderHandle, OpenFileOpensOnlyAPlainFileAndNeverWaits) {
    fs::create_directories(Path("root"));
    sr_test::WriteFile(Path("root/plain"), "plain");
    ASSERT_EQ(::mkfifo(Path("root/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", Path("root/device link").c_str()), 0);
    const platform::FolderHandle root = platform::FolderHandle::Open(Path("root"), false);
    ASSERT_TRUE(root.IsOpen());
    const platform::File plain = root.OpenFile("plain");
    ASSERT_TRUE(plain.IsOpen());
    char buffer[8] = {};
    EXPECT_EQ(plain.ReadSome(buffer, sizeof buffer), 5); // blocking again
    for (const char* name : {"pipe", "device link"}) {
        // The FIFO must fail without hanging the test, and the link to a device must fail as well.
        EXPECT_FALSE(root.OpenFile(name).IsOpen()) << name;
    }
    const platform::FolderHandle dev = platform::FolderHandle::Open("/dev", false);
    errno = 0;
    EXPECT_FALSE(dev.OpenFile("null").IsOpen());
    // Opening the device directly, not through a link, fails with EINVAL.
    EXPECT_EQ(errno, EINVAL);
    platform::EntryInfo info;
    ASSERT_TRUE(root.Look("pipe", info));
    // Look describes the kind of entry in words, here for the pipe.
    EXPECT_STREQ(info.what, "a FIFO");
}
