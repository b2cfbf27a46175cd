/*
 * Runs the command-line snapshot handler on argument lists and checks whether it claimed them, its
 * exit code and its output. RunCommand gathers the output stream into an Outcome. The test goes
 * from no signed-in user, which gives exit 2, through an empty list that says "(none)", to a
 * snapshot taken with KeepSaveSnapshot, listed and then restored by name. At the end the save
 * folder is back to its earlier tree, and the folder that the restore replaced is listed as a
 * "-restore" snapshot.
 */
#include "common/registry_store.h"
#include "launcher/src/core/savedata/save_snapshot_command.h"
#include "launcher/src/core/savedata/save_snapshots.h"
#include "launcher/src/core/user_folders.h"
#include "tests/support/test_env.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// ran is false when the arguments aren't for this command; exitCode stays -1 unless the command
// sets it.
struct Outcome {
    bool ran = false;
    int exitCode = -1;
    std::string said;
};

Outcome RunCommand(const std::vector<std::string>& arguments) {
    Outcome outcome;
    std::ostringstream out;
    outcome.ran = RunSaveSnapshotCommand(arguments, out, outcome.exitCode);
    outcome.said = out.str();
    return outcome;
}

TEST(SaveSnapshotCommand, ListsAndRestoresTheCurrentUsersSnapshots) {
    // Empty or unrelated arguments aren't claimed, so normal start-up goes on.
    EXPECT_FALSE(RunCommand({}).ran);
    EXPECT_FALSE(RunCommand({"--display", ":9"}).ran); // not ours: the launcher starts
    Outcome noUser = RunCommand({"--list-save-snapshots"});
    EXPECT_TRUE(noUser.ran);
    // Exit 2 when the command runs before LastSignInUser is written.
    EXPECT_EQ(noUser.exitCode, 2);

    WriteRegValue("LastSignInUser", "abc");
    wxString folder;
    GetSaveFolder(folder);
    const std::string save = folder.utf8_string();
    sr_test::WriteFile(save + "g00.sav", "before the download");
    const auto before = sr_test::FileTree(save);
    const Outcome none = RunCommand({"--list-save-snapshots"});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_NE(none.said.find("(none)"), std::string::npos) << none.said;

    EXPECT_TRUE(KeepSaveSnapshot(folder, "download"));
    sr_test::WriteFile(save + "g00.sav", "downloaded");
    const SaveSnapshots snapshots = SaveSnapshots::ForSaveFolder(folder);
    // The only snapshot, so at(0) is the one just taken.
    const std::string name = snapshots.List().at(0).name;
    const Outcome listed = RunCommand({"--list-save-snapshots"});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_NE(listed.said.find(name), std::string::npos) << listed.said;
    EXPECT_NE(listed.said.find(snapshots.Root()), std::string::npos) << listed.said;

    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        const char* said;
    };
    // A missing name is a usage error (2). An unknown name, or one that reaches outside the
    // snapshot folder, is refused (1). A real name restores (0).
    const Row rows[] = {
        {"no name", {"--restore-save-snapshot"}, 2, "Usage"},
        {"unknown name", {"--restore-save-snapshot", "20000101-000000-none"}, 1, "Not restored"},
        {"outside the folder", {"--restore-save-snapshot", "../save_snapshots"}, 1, "Not restored"},
        {"a snapshot", {"--restore-save-snapshot", name}, 0, "Restored"},
    };
    for (const Row& row : rows) {
        const Outcome outcome = RunCommand(row.arguments);
        EXPECT_TRUE(outcome.ran) << row.name;
        EXPECT_EQ(outcome.exitCode, row.exitCode) << row.name;
        EXPECT_NE(outcome.said.find(row.said), std::string::npos)
            << row.name << ": " << outcome.said;
    }
    // The restore brought back the tree from before the overwrite.
    EXPECT_EQ(sr_test::FileTree(save), before);
    // The downloaded folder it replaced is kept too.
    const Outcome after = RunCommand({"--list-save-snapshots"});
    EXPECT_NE(after.said.find("-restore"), std::string::npos) << after.said;
}

} // namespace
