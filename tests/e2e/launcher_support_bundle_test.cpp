// The real launcher signs in against the reference service with remembered
// credentials, logging to its default log; then `launcher --support-bundle`,
// started beside it without a display, writes the bundle. Unpacked by
// Info-ZIP's unzip, no file of it holds the password, the address, the user
// name or a stored value.
#include "tests/e2e/launcher_fixture.h"
#include "tests/support/test_env.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace sr_e2e {
namespace {

namespace fs = std::filesystem;

using LauncherSupportBundleTest = LauncherE2eTest;

std::map<std::string, std::string> Unpack(const std::string& zip, const std::string& folder) {
    std::map<std::string, std::string> files;
    if (std::system(("unzip -q '" + zip + "' -d '" + folder + "'").c_str()) != 0) {
        ADD_FAILURE() << "unzip could not unpack " << zip;
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[entry.path().lexically_relative(folder).string()] =
                sr_test::ReadFile(entry.path().string());
        }
    }
    return files;
}

TEST_F(LauncherSupportBundleTest, BundleOfASignedInPlayerHoldsTheLogAndNoSecret) {
    ::unsetenv("STONEREACH_LOG"); // the default log, as a player has it
    ASSERT_TRUE(PrepareServiceAndInstallation());
    ASSERT_TRUE(StartService());
    RememberCredentials(kPlayerEmail, kPlayerName, kPlayerPassword);
    ASSERT_TRUE(StartLauncher().Started());
    ASSERT_TRUE(
        WaitForMainWindowTitle("Kestrelmark -Umbravale- Ver.1.2.3 (プレイヤーでサインイン)"));
    const std::string storedPassword = StoredValue("Password");
    const std::string lastSignIn = StoredValue("LastSignIn");
    ASSERT_NE(lastSignIn, "<absent>");

    const std::string bundle = sr_test::TestDir() + "/bundle.zip";
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    ::unsetenv("DISPLAY");
    ChildProcess& command = StartLauncher({"--support-bundle", bundle});
    ::setenv("DISPLAY", display.c_str(), 1);
    ASSERT_TRUE(command.WaitForEnd(std::chrono::seconds(30))) << Diagnostics();
    EXPECT_EQ(command.ExitCode(), 0) << sr_test::ReadFile(sr_test::TestDir() + "/launcher.out");

    const auto files = Unpack(bundle, sr_test::TestDir() + "/unpacked");
    ASSERT_EQ(files.count("logs/launcher.log"), 1u);
    const std::string& log = files.at("logs/launcher.log");
    EXPECT_NE(log.find("====START APPLICATION===="), std::string::npos) << log;
    EXPECT_NE(log.find("最終サインイン日(プ***:p***@example.com):"), std::string::npos) << log;
    EXPECT_NE(files.at("installation.txt").find(" game/game.exe\n"), std::string::npos);
    EXPECT_NE(files.at("versions.txt").find("installed game Version: 1.2.3\n"), std::string::npos)
        << files.at("versions.txt");
    EXPECT_NE(files.at("store-value-names.txt").find("Password\n"), std::string::npos);

    for (const auto& [name, text] : files) {
        for (const std::string& secret : {std::string(kPlayerPassword), std::string(kPlayerEmail),
                                          std::string(kPlayerName), storedPassword, lastSignIn}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << name;
        }
    }
}

} // namespace
} // namespace sr_e2e
