// The patch program as the toolkit runs it: started without waiting, its
// end (with its exit status) reported on the GUI thread as the event loop
// runs, and a stop that reaches the program and everything it started, also
// a program that ignores the polite signal.
#include "tests/support/gui_helpers.h"
#include "tests/support/test_env.h"
#include "updater/src/core/patch_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <wx/thread.h>

namespace {

using namespace std::chrono_literals;

std::string Program(const std::string& name, const std::string& body) {
    const std::string path = sr_test::TestDir() + "/" + name;
    sr_test::WriteFile(path, "#!/bin/sh\n" + body);
    return path;
}

pid_t PidIn(const std::string& path) {
    const std::string text = sr_test::ReadFile(path);
    return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
}

bool Gone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

TEST(PatchProcessTest, EndsWithItsStatusOnTheGuiThreadWithoutBlockingIt) {
    ToolkitPatchProcess process;
    std::optional<int> status;
    bool onGuiThread = false;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        process.Start(wxString::FromUTF8(Program("p", "sleep 0.3\nexit 3\n")), [&](int ended) {
            status = ended;
            onGuiThread = wxThread::IsMain();
        }));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 200ms) << "Start doesn't wait";
    EXPECT_FALSE(status.has_value());
    ASSERT_TRUE(sr_test::RunEventsUntil([&] { return status.has_value(); }, 10));
    EXPECT_EQ(*status, 3);
    EXPECT_TRUE(onGuiThread);
}

TEST(PatchProcessTest, AProgramThatCantRunIsNotStarted) {
    ToolkitPatchProcess process;
    bool ended = false;
    EXPECT_FALSE(process.Start(wxString::FromUTF8(sr_test::TestDir() + "/missing"),
                               [&](int) { ended = true; }));
    EXPECT_FALSE(ended);
}

TEST(PatchProcessTest, StopEndsTheProgramAndWhatItStarted) {
    struct Row {
        const char* name;
        const char* ignore; // what the programs do with SIGTERM
    };
    for (const Row& row : {Row{"polite", ""}, Row{"ignores SIGTERM", "trap '' TERM\n"}}) {
        const std::string dir = sr_test::TestDir();
        std::filesystem::remove(dir + "/child.pid");
        const std::string body = std::string(row.ignore) + "sh -c \"" + row.ignore +
                                 "exec sleep 300\" &\n"
                                 "echo $! > '" +
                                 dir +
                                 "/child.pid.part'\n"
                                 "mv '" +
                                 dir + "/child.pid.part' '" + dir +
                                 "/child.pid'\n"
                                 "while :; do sleep 0.05; done\n";
        ToolkitPatchProcess process(300ms);
        bool ended = false;
        ASSERT_TRUE(process.Start(wxString::FromUTF8(Program("p", body)), [&](int) {
            ended = true;
        })) << row.name;
        ASSERT_TRUE(
            sr_test::RunEventsUntil([&] { return sr_test::FileExists(dir + "/child.pid"); }, 10))
            << row.name;
        const pid_t child = PidIn(dir + "/child.pid");
        ASSERT_GT(child, 0) << row.name;

        process.Stop();
        EXPECT_FALSE(ended) << row.name << ": the end still comes as an event";
        ASSERT_TRUE(sr_test::RunEventsUntil([&] { return ended; }, 10)) << row.name;
        EXPECT_TRUE(sr_test::RunEventsUntil([&] { return Gone(child); }, 5)) << row.name;
    }
}
