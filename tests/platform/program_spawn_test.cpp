// Starting a program so that its exec failure reaches the caller, and
// watching its end through the process descriptor: files that are no program
// are refused and never handed to a shell, and each way a child can end is
// read back as it happened.
#include "platform/program_spawn.h"

#include "platform/posix/child_descriptor.h"
#include "tests/support/test_env.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mode is set with chmod after the stream has created the file, so the file ends with exactly
// `mode` and not with whatever the umask left of the stream's default.
std::string WriteFile(const std::string& name, const std::string& text, mode_t mode) {
    const std::string path = sr_test::TestDir() + "/" + name;
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
}

// Waits on the child's descriptor, then reaps it.
platform::ChildExit WaitForEnd(long pid) {
    // The descriptor is opened while the child is still unreaped, and polling it only waits for
    // the end; the status is collected afterwards by ReapChild. A poll that times out after 10
    // seconds fails the test, but the reap is still attempted.
    const int fd = platform::OpenChildWatch(pid);
    EXPECT_GE(fd, 0) << "no process descriptor";
    pollfd watch{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&watch, 1, 10000), 1) << "the descriptor never became readable";
    ::close(fd);
    platform::ChildExit exit;
    EXPECT_TRUE(platform::ReapChild(pid, exit));
    return exit;
}

TEST(ProgramSpawnTest, WhatIsNoProgramIsRefusedWithItsReasonAndNoShellRunsIt) {
    const std::string marker = sr_test::TestDir() + "/shell-ran";
    struct Row {
        const char* name;
        std::string path;
        int error;
    };
    // Each row must make SpawnProgram return 0 and report its own errno; the split literal keeps
    // the hex escape from also taking the letters after it, since E and F are hex digits.
    const Row rows[] = {
        {"missing", sr_test::TestDir() + "/nothing-here", ENOENT},
        {"not executable",
         WriteFile("plain",
                   "\x7f"
                   "ELF",
                   0644),
         EACCES},
        // A shell would run this and leave the marker.
        {"text with the execute bit", WriteFile("text", "touch " + marker + "\n", 0755), ENOEXEC},
        {"a folder", sr_test::TestDir(), EACCES},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int error = 0;
        EXPECT_EQ(platform::SpawnProgram(row.path, {"/startgame"}, error), 0);
        // The errno is the exec's own, carried back to the caller, so a missing file and a refused
        // one are told apart.
        EXPECT_EQ(error, row.error);
    }
    ::usleep(200000);
    // The 200 ms pause gives a shell that was started anyway time to create the marker before its
    // absence is checked.
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a shell ran the text";
}

TEST(ProgramSpawnTest, TheWatchTellsHowTheChildEnded) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        platform::ChildExit exit;
        const char* described;
    };
    // `kill -9 $$` makes the shell kill itself, so that row ends by SIGKILL rather than by an exit
    // status.
    const Row rows[] = {
        {"success", {"-c", "exit 0"}, {false, 0}, "exit status 0"},
        {"exit status 3", {"-c", "exit 3"}, {false, 3}, "exit status 3"},
        {"killed", {"-c", "kill -9 $$"}, {true, SIGKILL}, "signal 9 (Killed)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // It starts at -1 so that the check below proves SpawnProgram writes 0 on success.
        int error = -1;
        const long pid = platform::SpawnProgram("/bin/sh", row.args, error);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(error, 0);
        const platform::ChildExit exit = WaitForEnd(pid);
        EXPECT_EQ(exit.signalled, row.exit.signalled);
        // For a signalled end, `code` holds the signal number, as the killed row expects.
        EXPECT_EQ(exit.code, row.exit.code);
        EXPECT_EQ(platform::DescribeChildExit(exit), row.described);
        // Failed holds for any signal and for any nonzero exit status.
        EXPECT_EQ(exit.Failed(), row.exit.signalled || row.exit.code != 0);
    }
}

TEST(ProgramSpawnTest, NoDescriptorOfOursReachesTheChild) {
    // The descriptor is opened without close-on-exec, and the check that it is at least 3 keeps it
    // from being one of the standard streams.
    const int fd = ::open("/dev/null", O_RDONLY); // inheritable on purpose
    ASSERT_GE(fd, 3);
    int error = 0;
    // test is a shell builtin, so /proc/self is the shell itself, and it exits 1 exactly when it
    // inherited the descriptor.
    const std::string probe = "test -e /proc/self/fd/" + std::to_string(fd) + " && exit 1; exit 0";
    const long pid = platform::SpawnProgram("/bin/sh", {"-c", probe}, error);
    ::close(fd);
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(WaitForEnd(pid).Failed()) << "the child saw descriptor " << fd;
}

TEST(ProgramSpawnTest, ARunningChildIsNotReaped) {
    int error = 0;
    const long pid = platform::SpawnProgram("/bin/sleep", {"5"}, error);
    ASSERT_GT(pid, 0);
    platform::ChildExit exit;
    // A running child is left alone: ReapChild reports false instead of a status.
    EXPECT_FALSE(platform::ReapChild(pid, exit));
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // The child ended by SIGTERM, so the signal number comes back in `code`.
    EXPECT_EQ(WaitForEnd(pid).code, SIGTERM);
}

TEST(ProgramSpawnTest, AChildOfItsOwnGroupLeadsItsSessionAndGroup) {
    struct Row {
        const char* name;
        bool ownProcessGroup;
    };
    for (const Row& row : {Row{"ours", false}, Row{"its own", true}}) {
        SCOPED_TRACE(row.name);
        platform::SpawnOptions options;
        options.ownProcessGroup = row.ownProcessGroup;
        int error = 0;
        const long pid = platform::SpawnProgram("/bin/sleep", {"5"}, error, options);
        ASSERT_GT(pid, 0);
        const pid_t child = static_cast<pid_t>(pid);
        // With its own group the child leads both a new process group and a new session; otherwise
        // it shares ours.
        EXPECT_EQ(::getpgid(child), row.ownProcessGroup ? child : ::getpgrp());
        EXPECT_EQ(::getsid(child), row.ownProcessGroup ? child : ::getsid(0));
        ::kill(child, SIGTERM);
        EXPECT_EQ(WaitForEnd(pid).code, SIGTERM);
    }
}

} // namespace
