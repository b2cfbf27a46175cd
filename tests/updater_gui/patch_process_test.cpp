// The patch program as the toolkit runs it: started without waiting, its
// end (with its exit status) reported on the GUI thread as the event loop
// runs; a program that outlives the object that started it is left to
// finish.
#include "tests/support/gui_helpers.h"
#include "tests/support/test_env.h"
#include "updater/src/core/patch_process.h"

#include <chrono>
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

void RunEventsFor(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    sr_test::RunEventsUntil([until] { return std::chrono::steady_clock::now() > until; });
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

TEST(PatchProcessTest, AProgramStillRunningWhenTheObjectGoesFinishesItsWork) {
    // A patch is never cut short: it ends its work in its own time, and its
    // end, now nobody's, is no fault.
    const std::string dir = sr_test::TestDir();
    const std::string body = "while [ ! -f '" + dir + "/go' ]; do sleep 0.05; done\n" +
                             "echo done > '" + dir + "/done'\n";
    bool ended = false;
    {
        ToolkitPatchProcess process;
        ASSERT_TRUE(
            process.Start(wxString::FromUTF8(Program("p", body)), [&](int) { ended = true; }));
        RunEventsFor(200ms);
    }
    sr_test::WriteFile(dir + "/go", "");
    EXPECT_TRUE(sr_test::RunEventsUntil([&] { return sr_test::FileExists(dir + "/done"); }, 10));
    RunEventsFor(300ms); // its end comes in
    EXPECT_FALSE(ended);
}
