// The pipe stand-in's listener: one per name, a stale socket replaced and
// nothing else touched, and no way in for another user.
#include "platform/pipe_listener.h"
#include "platform/runtime_dir.h"
#include "tests/platform/pipe_test_util.h"
#include "tests/support/test_env.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using platform::PipeConnection;
using platform::PipeListener;
using platform::PipeResult;

// Where the listener must put its socket: inside the runtime folder under the test directory,
// named after the pipe.
std::string SocketPath() {
    return sr_test::TestDir() + "/run/stonereach/Stonereach";
}

// Uses lstat, so a link at the path reports itself and not its target. A failed call leaves st
// zeroed, giving mode 0.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode;
}

// Leaves a socket file at `path` with nobody listening, as a killed listener does.
void LeaveDeadSocket(const std::string& path) {
    // Binding creates the socket file, and closing without listen or unlink leaves it behind with
    // nothing accepting.
    const sockaddr_un address = sr_test::AddressOf(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST(PipeListener, HoldsItsNameAloneUntilItCloses) {
    std::string error;
    auto first = PipeListener::Create("Stonereach", &error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(first->Path(), SocketPath());

    EXPECT_FALSE(PipeListener::Create("Stonereach", &error));
    EXPECT_NE(error.find("another listener already holds the pipe"), std::string::npos) << error;
    // S_ISSOCK tests the file-type bits, showing the refused call neither removed nor replaced the
    // socket.
    EXPECT_TRUE(S_ISSOCK(ModeOf(SocketPath()))) << "the refused listener left the socket alone";

    first.reset();
    EXPECT_FALSE(sr_test::FileExists(SocketPath())) << "closing removes the socket file";
    EXPECT_TRUE(PipeListener::Create("Stonereach", &error)) << error;
}

TEST(PipeListener, RefusesNamesThatAreNotPlainFileNames) {
    // Empty and dot names, names with a slash, and one with an embedded NUL are all refused. The
    // NUL survives only because std::string is given the length 3.
    const std::string names[] = {"", ".", "..", "../Stonereach", "a/b", std::string("a\0b", 3)};
    for (const std::string& name : names) {
        std::string error;
        EXPECT_FALSE(PipeListener::Create(name, &error)) << name;
        EXPECT_NE(error.find("not a plain file name"), std::string::npos) << error;
    }
}

TEST(PipeListener, ReplacesTheStaleSocketOfAKilledListener) {
    std::string folder;
    // The runtime folder must exist before the dead socket can be bound inside it.
    ASSERT_TRUE(platform::GetRuntimeFolder(folder));
    LeaveDeadSocket(SocketPath());

    std::string error;
    auto listener = PipeListener::Create("Stonereach", &error);
    ASSERT_TRUE(listener) << error;
    PipeConnection game, launcher;
    ASSERT_EQ(platform::ConnectToPipe("Stonereach", 1000, game), PipeResult::kOk);
    // A connect and accept that both succeed show that a live socket took the stale file's place.
    EXPECT_EQ(listener->WaitForClient(1000, launcher), PipeResult::kOk);
}

TEST(PipeListener, LeavesAnythingButAStaleSocketOfOursAlone) {
    std::string folder;
    ASSERT_TRUE(platform::GetRuntimeFolder(folder));
    const std::string elsewhere = sr_test::TestDir() + "/elsewhere";
    sr_test::WriteFile(elsewhere, "keep");

    struct Row {
        const char* name;
        std::function<void(const std::string& path)> place;
    };
    std::vector<Row> rows = {
        {"a file", [](const std::string& path) { sr_test::WriteFile(path, "keep"); }},
        {"a folder", [](const std::string& path) { ::mkdir(path.c_str(), 0700); }},
        {"a link to a file",
         [&](const std::string& path) {
             ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
         }},
    };
    // Only root can give the socket another owner, so that row is added only when running as root.
    if (::geteuid() == 0) {
        rows.push_back({"a socket of another user", [](const std::string& path) {
                            LeaveDeadSocket(path);
                            // lchown changes the socket itself. 65534 is used only as an owner id
                            // other than ours.
                            ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
                        }});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.place(SocketPath());
        // The mode, type bits included, is taken before Create, so any change to what sits at the
        // path shows.
        const mode_t before = ModeOf(SocketPath());
        std::string error;
        EXPECT_FALSE(PipeListener::Create("Stonereach", &error));
        EXPECT_NE(error.find("is not a socket of ours; it was left alone"), std::string::npos)
            << error;
        EXPECT_EQ(ModeOf(SocketPath()), before);
        // The linked-to file outside keeps its contents, so Create did not write through the link.
        EXPECT_EQ(sr_test::ReadFile(elsewhere), "keep");
        std::error_code ignored;
        // Clears the path for the next row; errors are ignored since a row may leave a folder or a
        // link.
        std::filesystem::remove_all(SocketPath(), ignored);
    }
}

TEST(PipeListener, OtherUsersCanNeitherReachNorUseThePipe) {
    std::string error;
    auto listener = PipeListener::Create("Stonereach", &error);
    ASSERT_TRUE(listener) << error;
    EXPECT_EQ(ModeOf(SocketPath()) & 07777, 0600u);
    EXPECT_EQ(ModeOf(sr_test::TestDir() + "/run/stonereach") & 07777, 0700u);
    if (::geteuid() != 0) {
        return; // another user's process needs root to make
    }

    // Up to the runtime folder, everything lets the other account pass.
    sr_test::GiveToUnprivileged(sr_test::TestDir() + "/elsewhere");
    // 0711 lets other accounts pass through run without listing it, so only the runtime folder's
    // own mode can stop them.
    ASSERT_EQ(::chmod((sr_test::TestDir() + "/run").c_str(), 0711), 0);
    EXPECT_TRUE(sr_test::RunWithoutRoot([] {
        // EACCES on connect shows that the 0700 runtime folder is what keeps the other account
        // out.
        return sr_test::RawConnect(SocketPath()) < 0 && errno == EACCES;
    })) << "the runtime folder keeps others out";

    // Even when the folder and the socket are opened, the listener refuses a
    // client of another user and goes on serving our own.
    ASSERT_EQ(::chmod((sr_test::TestDir() + "/run/stonereach").c_str(), 0711), 0);
    ASSERT_EQ(::chmod(SocketPath().c_str(), 0666), 0);
    EXPECT_TRUE(sr_test::RunWithoutRoot([] {
        const int fd = sr_test::RawConnect(SocketPath());
        // A full write of the 18 bytes shows the other account did get a connection once the modes
        // were opened.
        return fd >= 0 && ::write(fd, "ReceiveServiceName", 18) == 18;
    }));
    PipeConnection client;
    // The listener accepts that connection but answers kRefused for the other user, leaving client
    // closed.
    EXPECT_EQ(listener->WaitForClient(1000, client), PipeResult::kRefused);
    EXPECT_FALSE(client.IsOpen());

    PipeConnection game;
    ASSERT_EQ(platform::ConnectToPipe("Stonereach", 1000, game), PipeResult::kOk);
    // Our own client is still accepted by the same listener afterwards.
    EXPECT_EQ(listener->WaitForClient(1000, client), PipeResult::kOk);
}

} // namespace
