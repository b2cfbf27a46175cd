// The product as a player gets it: `cmake --install` into a prefix of the
// test's own, the installed `stonereach` command started from another folder
// with no registry root in the environment, so the installed version comes
// from beside the installation and the player's values from their own
// configuration folder. The launcher signs in against the reference service;
// later the installation's own updater brings it up to date and records the
// new version beside the installation, where every user of it sees it.
#include "common/platform_setup.h"
#include "common/settings.h"
#include "tests/e2e/updater_fixture.h"
#include "tests/e2e/x_windows.h"
#include "tests/support/test_env.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace sr_e2e {
namespace {

const char kSignedInAt100[] =
    "^Kestrelmark -Umbravale- Ver\\.1\\.0\\.0 \\(プレイヤーでサインイン\\)$";
const char kSignedInAt110[] =
    "^Kestrelmark -Umbravale- Ver\\.1\\.1\\.0 \\(プレイヤーでサインイン\\)$";

class InstalledProductTest : public UpdaterE2eTest {
protected:
    void SetUp() override {
        UpdaterE2eTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // As on a player's machine: no registry root of the test's.
        ::unsetenv("STONEREACH_REGISTRY_DIR");
        sr::Settings::Reload();
        sr::ConfigurePlatform(sr::Settings::Get());
        m_prefix = sr_test::TestDir() + "/prefix";
        m_installation = m_prefix + "/lib/stonereach";
        m_elsewhere = sr_test::TestDir() + "/elsewhere";
        std::filesystem::create_directories(m_elsewhere);
    }

    void TearDown() override {
        m_command.Stop();
        UpdaterE2eTest::TearDown();
    }

    testing::AssertionResult Install() {
        const ProgramResult installed =
            RunProgram({SR_CMAKE_COMMAND, "--install", SR_BINARY_DIR, "--prefix", m_prefix}, "",
                       std::chrono::seconds(120));
        if (installed.exitCode != 0) {
            return testing::AssertionFailure() << "cmake --install failed:\n"
                                               << installed.out << installed.err;
        }
        return testing::AssertionSuccess();
    }

    // The service with the player's account, and the installation's bundle
    // replaced by the service's throw-away CA (the installed one links to the
    // system's bundle).
    void PrepareService() {
        m_service = std::make_unique<RefServiceProcess>(sr_test::TestDir() + "/service");
        ASSERT_TRUE(m_service->Init());
        ASSERT_TRUE(m_service->AddAccount(kPlayerEmail, kPlayerName, kPlayerPassword));
        const std::string bundle = m_installation + "/doc/cacert.pem";
        std::filesystem::remove(bundle);
        sr_test::WriteFile(bundle, sr_test::ReadFile(m_service->CaPath()));
        m_md5["1.0.0"] = Md5OfFile(m_installation + "/game/game.exe");
    }

    void StartCommand() {
        ChildProcess::Options options;
        options.workingDirectory = m_elsewhere;
        options.stdoutPath = sr_test::TestDir() + "/stonereach.out";
        options.stderrPath = options.stdoutPath;
        ASSERT_TRUE(m_command.Start({m_prefix + "/bin/stonereach"}, options));
    }

    std::string VersionBesideInstallation() const {
        const std::string file =
            m_installation + "/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Hollowpeak/Stonereach/Version";
        return sr_test::FileExists(file) ? sr_test::ReadFile(file) : "<missing>";
    }

    std::string m_prefix;
    std::string m_installation;
    std::string m_elsewhere;
    ChildProcess m_command; // the command, then its launcher, the updater, the launcher again
};

TEST_F(InstalledProductTest, CommandStartsTheLauncherAndTheUpdaterUpdatesTheInstallation) {
    ASSERT_TRUE(Install());
    for (const char* file :
         {"bin/stonereach", "lib/stonereach/launcher", "lib/stonereach/updater.exe",
          "lib/stonereach/game/game.exe", "lib/stonereach/doc/cacert.pem",
          "lib/stonereach/game/data/default/testword.bin"}) {
        EXPECT_TRUE(sr_test::FileExists(m_prefix + "/" + file)) << file;
    }
    ASSERT_EQ(VersionBesideInstallation(), "1.0.0") << "the installation ships its version";
    PrepareService();
    ASSERT_TRUE(m_service->AddExecutable(m_installation + "/game/game.exe", "1.0.0"));
    ASSERT_TRUE(StartService());
    RememberCredentials(kPlayerEmail, kPlayerName, kPlayerPassword);

    // From another folder, the command still finds the installation's files.
    StartCommand();
    std::string mainWindow;
    ASSERT_TRUE(WaitForWindow(kSignedInAt100, &mainWindow));
    ASSERT_TRUE(CloseWindow(mainWindow));
    ASSERT_TRUE(WaitForLauncherEnd(m_command));
    m_command.Stop();

    // A patch to 1.1.0: the launcher hands over to the installed updater.
    const std::string patch = sr_test::TestDir() + "/patch-1.1.0.exe";
    m_md5["1.1.0"] = Build({"patch", "1.1.0", patch});
    ASSERT_TRUE(m_service->AddPatch(m_md5.at("1.0.0"), patch, "1.1.0"));
    MakeCurrent("1.1.0");
    StartCommand();
    ASSERT_TRUE(AnswerMessageBox("^新しいバージョンが見つかりました$"));
    std::string updater;
    ASSERT_TRUE(WaitForWindow(kUpdaterWindow, &updater));
    CloseWhenEnded(updater, "更新が終了しました。");

    EXPECT_EQ(VersionBesideInstallation(), "1.1.0");
    EXPECT_EQ(Md5OfFile(m_installation + "/game/game.exe"), m_md5.at("1.1.0"));
    EXPECT_FALSE(std::filesystem::exists(sr_test::TestDir() +
                                         "/home/.config/Hollowpeak/Stonereach/registry/"
                                         "HKEY_LOCAL_MACHINE"))
        << "the machine-wide version never goes to the player's own folder";
    // The updater starts the installed launcher again, at the new version.
    std::string again;
    ASSERT_TRUE(WaitForWindow(kSignedInAt110, &again));
}

} // namespace
} // namespace sr_e2e
