// The log's file never passes its bound: it is rotated into a few older files
// (the oldest dropped), or, without older files, starts again empty.
#include "common/log/log_file.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Uses lstat, so a symlink's own mode is read; only the permission bits are compared, and a failed
// lstat fails the test.
mode_t Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A missing file counts as size 0, so the size bound passes for it.
std::uint64_t Size(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

TEST(LogFile, RotatesIntoOlderFilesWithinTheBound) {
    const std::string dir = sr_test::TestDir() + "/logs";
    std::string reason;
    ASSERT_TRUE(sr::MakePrivateFolder(dir, reason)) << reason;
    EXPECT_EQ(Mode(dir), 0700u);
    const std::string path = dir + "/launcher.log";
    // Bound of 100 bytes per file, with two older files kept.
    sr::LogFileOptions options{path, 100, 2};
    auto file = sr::LogFile::Open(options, reason);
    ASSERT_TRUE(file) << reason;
    // Lines of 40 bytes with their line feed: two fit into 100 bytes.
    for (char c = 'a'; c <= 'h'; ++c) {
        // Eight 40-byte lines, two per file: after h the current file holds g and h, .1 holds e
        // and f, .2 holds c and d, and a and b were dropped.
        file->WriteLine(std::string(39, c));
    }
    // Closing first makes every write visible to the reads below.
    file.reset();
    const std::string line = std::string(39, 'g') + "\n" + std::string(39, 'h') + "\n";
    EXPECT_EQ(sr_test::ReadFile(path), line);
    EXPECT_EQ(sr_test::ReadFile(dir + "/launcher.1.log").substr(0, 39), std::string(39, 'e'));
    EXPECT_EQ(sr_test::ReadFile(dir + "/launcher.2.log").substr(0, 39), std::string(39, 'c'));
    EXPECT_FALSE(sr_test::FileExists(dir + "/launcher.3.log")) << "only two older files";
    for (const char* name : {"/launcher.log", "/launcher.1.log", "/launcher.2.log"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Mode(dir + name), 0600u);
        EXPECT_LE(Size(dir + name), 100u);
    }

    // A later run appends, and rotates as soon as its first line would pass.
    file = sr::LogFile::Open(options, reason);
    ASSERT_TRUE(file) << reason;
    // The current file already holds 80 bytes, and 40 more would reach 120, so it rotates first: g
    // and h move to .1, and the new file holds only i.
    file->WriteLine(std::string(39, 'i'));
    EXPECT_EQ(sr_test::ReadFile(path), std::string(39, 'i') + "\n");
    EXPECT_EQ(sr_test::ReadFile(dir + "/launcher.1.log"), line);
}

TEST(LogFile, WithoutOlderFilesStartsAgainAndCutsAnOverlongLine) {
    const std::string path = sr_test::TestDir() + "/chosen.log";
    std::string reason;
    // Bound of 20 bytes with no older files: "second line\n" would bring the 11 bytes of the first
    // line to 23, so the file starts again; the 51-byte line is then cut to 19 characters plus its
    // line feed.
    auto file = sr::LogFile::Open({path, 20, 0}, reason);
    ASSERT_TRUE(file) << reason;
    file->WriteLine("first line");
    file->WriteLine("second line");
    file->WriteLine(std::string(50, 'x'));
    EXPECT_EQ(sr_test::ReadFile(path), std::string(19, 'x') + "\n");
    EXPECT_FALSE(sr_test::FileExists(sr_test::TestDir() + "/chosen.1.log"));
}

// Four threads each write 500 lines of 35 bytes, 70000 bytes in all, far more than four 4096-byte
// files hold, so rotations happen while the threads are writing.
TEST(LogFile, LinesFromManyThreadsStayWholeAcrossRotations) {
    const std::string path = sr_test::TestDir() + "/threads.log";
    std::string reason;
    auto file = sr::LogFile::Open({path, 4096, 3}, reason);
    ASSERT_TRUE(file) << reason;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&file, t] {
            for (int i = 0; i < 500; ++i) {
                file->WriteLine("thread " + std::to_string(t) + " line " + std::string(20, 'z'));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    file.reset();
    for (const std::string& name :
         {path, sr::LogFile::OlderFilePath(path, 1), sr::LogFile::OlderFilePath(path, 2),
          sr::LogFile::OlderFilePath(path, 3)}) {
        SCOPED_TRACE(name);
        const std::string text = sr_test::ReadFile(name);
        EXPECT_LE(text.size(), 4096u);
        std::size_t at = 0;
        // Each line must start with "thread " and end with the 20 z's, so a line torn by a
        // rotation or mixed with another thread's line fails.
        for (std::size_t end = text.find('\n'); end != std::string::npos;
             at = end + 1, end = text.find('\n', at)) {
            EXPECT_EQ(text.compare(at, 7, "thread "), 0) << text.substr(at, end - at);
            EXPECT_EQ(text.compare(end - 20, 20, std::string(20, 'z')), 0);
        }
        EXPECT_EQ(at, text.size()) << "ends with a whole line";
    }
}

} // namespace
