// A player's own installation of a shared one: made whole from it at the
// first start, left alone afterwards (the updater patches it), made again
// when the shared installation ships another version.
#include "common/player_installation.h"

#include "tests/support/test_env.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using sr::PlayerInstallation;

// A version file under the installation's registry folder. The tests write it in the shared
// installation and read it back from the player's copy, where the updater would change it.
const char kVersionFile[] = "registry/HKEY_LOCAL_MACHINE/SOFTWARE/Hollowpeak/Stonereach/Version";

// Both installations live in the test folder. `SetUp` ships version 1.0.0 and adds the files that
// get linked, copied or left out.
class PlayerInstallationTest : public testing::Test {
protected:
    void SetUp() override {
        m_shared = sr_test::TestDir() + "/usr/lib/stonereach";
        m_own = sr_test::TestDir() + "/data/installation";
        Ship("1.0.0", "game 1.0.0");
        sr_test::WriteFile(m_shared + "/launcher", "launcher");
        sr_test::WriteFile(m_shared + "/updater.exe", "updater");
        sr_test::WriteFile(m_shared + "/update-installation", "elevated entry");
        sr_test::WriteFile(m_shared + "/doc/cacert.pem", "bundle");
        sr_test::WriteFile(m_shared + "/game/data/default/testword.bin", "words");
    }

    // The shared installation ships `version` with this game.
    void Ship(const std::string& version, const std::string& game) {
        // The earlier game file was made read-only (0555), so it is removed instead of written
        // over.
        fs::remove(m_shared + "/game/game.exe");
        sr_test::WriteFile(m_shared + "/game/game.exe", game);
        ::chmod((m_shared + "/game/game.exe").c_str(), 0555); // nobody may write the package's
        sr_test::WriteFile(m_shared + "/" + kVersionFile, version);
        // The marker holds the shipped version as well, and the player's copy records that version
        // as "shared-version".
        sr_test::WriteFile(m_shared + "/" + sr::kSharedInstallationMarker, version);
    }

    // Each call also checks that `why` is filled exactly when the result is `kFailed`.
    PlayerInstallation Prepare() {
        std::string why;
        const PlayerInstallation result = sr::PreparePlayerInstallation(m_shared, m_own, why);
        EXPECT_EQ(result == PlayerInstallation::kFailed, !why.empty()) << why;
        return result;
    }

    std::string Own(const std::string& entry) const {
        return sr_test::ReadFile(m_own + "/" + entry);
    }

    // What lies beside the player's installation.
    std::vector<std::string> Beside() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry :
             fs::directory_iterator(fs::path(m_own).parent_path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    std::string m_shared;
    std::string m_own;
};

TEST_F(PlayerInstallationTest, TheFirstStartMakesACopyOfTheGameAndLinksTheRest) {
    ASSERT_EQ(Prepare(), PlayerInstallation::kMade);
    EXPECT_EQ(Own("game/game.exe"), "game 1.0.0");
    EXPECT_EQ(Own("game/data/default/testword.bin"), "words");
    EXPECT_EQ(Own(kVersionFile), "1.0.0");
    EXPECT_EQ(Own("shared-version"), "1.0.0");
    // The copy must stay writable even though the shipped game is 0555.
    const fs::perms game = fs::status(m_own + "/game/game.exe").permissions();
    EXPECT_NE(game & fs::perms::owner_exec, fs::perms::none) << "the game stays runnable";
    EXPECT_NE(game & fs::perms::owner_write, fs::perms::none) << "the updater may patch it";
    for (const char* linked : {"launcher", "updater.exe", "doc"}) {
        EXPECT_TRUE(fs::is_symlink(m_own + "/" + linked)) << linked;
        // The links point at absolute paths in the shared installation, so they work from
        // anywhere.
        EXPECT_EQ(fs::read_symlink(m_own + "/" + linked), fs::absolute(m_shared + "/" + linked))
            << linked;
    }
    EXPECT_EQ(Own("doc/cacert.pem"), "bundle");
    // The elevated entry point and the marker are neither copied nor linked. `symlink_status` also
    // catches a dangling link.
    for (const char* leftOut : {"update-installation", sr::kSharedInstallationMarker}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_own + "/" + leftOut))) << leftOut;
    }
    EXPECT_EQ(Beside(), std::vector<std::string>{"installation"}) << "nothing unfinished left";
}

TEST_F(PlayerInstallationTest, AnUpdatedCopyStaysUntilThePackageShipsAnotherVersion) {
    ASSERT_EQ(Prepare(), PlayerInstallation::kMade);
    // The updater patched the player's game.
    sr_test::WriteFile(m_own + "/game/game.exe", "game 1.1.0");
    sr_test::WriteFile(m_own + "/" + kVersionFile, "1.1.0");
    // The shipped version is still 1.0.0, so the patched copy is kept as it is.
    EXPECT_EQ(Prepare(), PlayerInstallation::kReady);
    EXPECT_EQ(Own("game/game.exe"), "game 1.1.0");
    EXPECT_EQ(Own(kVersionFile), "1.1.0");

    // A package upgrade ships 1.2.0: the player's installation starts again from it.
    Ship("1.2.0", "game 1.2.0");
    // A newly shipped version replaces the patched copy, and the player's update is lost.
    EXPECT_EQ(Prepare(), PlayerInstallation::kRemade);
    EXPECT_EQ(Own("game/game.exe"), "game 1.2.0");
    EXPECT_EQ(Own(kVersionFile), "1.2.0");
    EXPECT_EQ(Own("shared-version"), "1.2.0");
    EXPECT_EQ(Beside(), std::vector<std::string>{"installation"});
}

TEST_F(PlayerInstallationTest, InterruptedWorkIsClearedAndAFailureLeavesTheCopyAsItWas) {
    ASSERT_EQ(Prepare(), PlayerInstallation::kMade);
    sr_test::WriteFile(m_own + "/game/game.exe", "game 1.1.0");
    // A start killed while it made a new installation, and one killed between
    // its two renames.
    sr_test::WriteFile(
        fs::path(m_own).parent_path().string() + "/.installation-new-abcdefgh/game/x", "half");
    sr_test::WriteFile(fs::path(m_own).parent_path().string() + "/.installation-old-abcdefgh/x",
                       "old");
    // Both leftover folders from interrupted starts are removed even though nothing needed to be
    // made.
    EXPECT_EQ(Prepare(), PlayerInstallation::kReady);
    EXPECT_EQ(Beside(), std::vector<std::string>{"installation"});

    // Another version shipped, but its game can't be read: nothing replaces
    // the player's installation.
    Ship("1.2.0", "game 1.2.0");
    fs::remove_all(m_shared + "/game");
    // The game folder becomes a link to a path that doesn't exist, so copying the new version
    // fails.
    fs::create_symlink("/nonexistent/game", m_shared + "/game");
    EXPECT_EQ(Prepare(), PlayerInstallation::kFailed);
    EXPECT_EQ(Own("game/game.exe"), "game 1.1.0");
    EXPECT_EQ(Beside(), std::vector<std::string>{"installation"});
}

TEST_F(PlayerInstallationTest, OnlyASharedInstallationKeepsItsValuesInThePlayersOwn) {
    const std::string own = sr::PlayerInstallationFolder();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.substr(own.size() - std::string("/Hollowpeak/Stonereach/installation").size()),
              "/Hollowpeak/Stonereach/installation");
    // With the marker present, machine registry values go under the player's own installation.
    EXPECT_EQ(sr::PlayerMachineRegistryRoot(m_shared), own + "/registry");
    fs::remove(m_shared + "/" + sr::kSharedInstallationMarker);
    // Without the marker the installation is not treated as shared, and the empty root means no
    // redirection.
    EXPECT_EQ(sr::PlayerMachineRegistryRoot(m_shared), "");
}

} // namespace
