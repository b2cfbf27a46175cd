// The hand-over to the updater: direct for an installation the player may
// write, elevated through the installation's elevated entry otherwise.
#include "launcher/src/core/startup/updater_hand_over.h"

#include "platform/config.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Converts each argument to UTF-8 so a whole command compares against a row's expected vector in
// one EXPECT_EQ and prints as readable text when it fails.
std::vector<std::string> Utf8(const std::vector<wxString>& args) {
    std::vector<std::string> out;
    for (const wxString& arg : args) {
        out.push_back(arg.utf8_string());
    }
    return out;
}

// A writable installation runs its updater.exe directly with the launcher path as the one
// argument; a non-writable one runs only the installation's update-installation entry, with no
// further arguments.
TEST(UpdaterHandOver, CommandFollowsWhetherTheInstallationIsWritable) {
    struct Row {
        const char* name;
        const char* installFolder;
        bool writable;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"the player's own installation",
         "/home/p/.local/lib/stonereach",
         true,
         {"/home/p/.local/lib/stonereach/updater.exe", "/home/p/.local/lib/stonereach/launcher"}},
        {"a system-wide installation",
         "/usr/lib/stonereach",
         false,
         {"/usr/lib/stonereach/update-installation"}},
        {"a system-wide installation given with a trailing slash",
         "/opt/stonereach/",
         false,
         {"/opt/stonereach/update-installation"}},
    };
    for (const Row& row : rows) {
        const wxString install = wxString::FromUTF8(row.installFolder);
        // The updater and launcher paths get exactly one slash after the folder, so
        // "/opt/stonereach/" yields "/opt/stonereach/updater.exe"; the third row then checks that
        // UpdaterCommand copes with the trailing slash left in `install`.
        wxString folder = install;
        if (!folder.EndsWith("/")) {
            folder += "/";
        }
        EXPECT_EQ(Utf8(UpdaterCommand(install, folder + "updater.exe", folder + "launcher",
                                      row.writable)),
                  row.expected)
            << row.name;
    }
}

// Each row builds its own tree: an installation holding updater.exe, optionally a game folder, and
// a registry folder whose machine-wide key either holds a Version value or is missing below an
// existing hive.
TEST(UpdaterHandOver, AnyPartOfTheUpdateThatCantBeWrittenMeansElevated) {
    struct Row {
        const char* name;
        bool gameFolder;      // the installation has a "game" folder
        bool machineKey;      // the machine-wide key exists
        const char* readOnly; // below the case's folder; empty: nothing
        bool expected;
    };
    const Row rows[] = {
        {"everything the player's", true, true, "", true},
        {"no game folder yet", false, true, "", true},
        {"no machine-wide key yet", true, false, "", true},
        {"installation folder read-only", true, true, "install", false},
        {"game folder read-only", true, true, "install/game", false},
        {"machine-wide key read-only", true, true,
         "registry/HKEY_LOCAL_MACHINE/SOFTWARE/Hollowpeak/Stonereach", false},
        {"machine-wide key missing, its hive read-only", true, false, "registry/HKEY_LOCAL_MACHINE",
         false},
    };
    int index = 0;
    for (const Row& row : rows) {
        // A separate case folder per row keeps one row's chmod from reaching the next.
        const std::string root = sr_test::TestDir() + "/case" + std::to_string(index++);
        const std::string install = root + "/install";
        sr_test::WriteFile(install + "/updater.exe", "");
        if (row.gameFolder) {
            sr_test::WriteFile(install + "/game/game.exe", "");
        }
        const std::string key =
            root + "/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Hollowpeak/Stonereach";
        if (row.machineKey) {
            sr_test::WriteFile(key + "/Version", "1.0.0");
        } else {
            // The .keep file makes the hive folder exist without the key, so the "missing key"
            // rows ask whether the key could be created there.
            sr_test::WriteFile(root + "/registry/HKEY_LOCAL_MACHINE/.keep", "");
        }
        // The check runs without root and on a tree owned by the unprivileged user, because root
        // bypasses file permissions and would make the read-only rows come out writable.
        sr_test::GiveToUnprivileged(root);
        // An empty readOnly means no chmod; otherwise the named folder becomes 0555, which can
        // still be read and entered but not written.
        if (*row.readOnly) {
            ASSERT_EQ(::chmod((root + "/" + row.readOnly).c_str(), 0555), 0) << row.name;
        }
        platform::Config config = platform::CurrentConfig();
        // Pointing the registry root at the case folder makes InstallationWritable look at this
        // row's registry tree.
        config.registryRoot = root + "/registry";
        platform::Configure(config);

        const bool writable = sr_test::RunWithoutRoot(
            [&] { return InstallationWritable(wxString::FromUTF8(install)); });
        EXPECT_EQ(writable, row.expected) << row.name;
    }
}

} // namespace
