// The Debian package as a player meets it: installed with dpkg, started by an
// ordinary account that the test makes, brought up to date by its updater
// without any password. The package's installation stays as dpkg put it (the
// player's launcher plays from a copy of its own), and the player's launcher
// comes back at the new version.
//
// Installing a package and making an account need root: the test is skipped
// for anyone else (CI runs it as root). Everything it installs or makes is
// removed at its end.
#include "common/platform_setup.h"
#include "common/settings.h"
#include "tests/e2e/updater_fixture.h"
#include "tests/e2e/x_windows.h"
#include "tests/support/test_env.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace sr_e2e {
namespace {

namespace fs = std::filesystem;

const char kShared[] = "/usr/lib/stonereach";
const char kMachineKey[] = "/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Hollowpeak/Stonereach/Version";

class InstalledPackageTest : public UpdaterE2eTest {
protected:
    void SetUp() override {
        UpdaterE2eTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (::geteuid() != 0) {
            GTEST_SKIP() << "installing a package and making an account need root";
        }
        ::unsetenv("STONEREACH_REGISTRY_DIR");
        sr::Settings::Reload();
        sr::ConfigurePlatform(sr::Settings::Get());
        // A name of its own for each test: nothing of an earlier test's
        // account (a lock, a process) can stand in this one's way.
        static int accounts = 0;
        m_user = "srplayer" + std::to_string(::getpid()) + "x" + std::to_string(++accounts);
    }

    void TearDown() override {
        m_command.Stop();
        if (!m_user.empty()) {
            // Until none of the account's processes is left.
            WaitFor("the player's processes to end", [this] {
                RunProgram({"pkill", "-KILL", "-u", m_user});
                return RunProgram({"pgrep", "-u", m_user}).exitCode == 1;
            });
            RunProgram({"userdel", "--remove", "--force", m_user});
        }
        if (m_installed) {
            RunProgram({"dpkg", "--purge", "stonereach"}, "", std::chrono::seconds(60));
        }
        UpdaterE2eTest::TearDown();
    }

    // The package of this build, as scripts/package.sh makes it.
    testing::AssertionResult MakeAndInstallPackage() {
        const std::string dist = sr_test::TestDir() + "/dist";
        ::setenv("SR_SHARED_INSTALLATION", "1", 1);
        const ProgramResult made = RunProgram({SR_CPACK_COMMAND, "-G", "DEB", "-B", dist,
                                               "--config", SR_BINARY_DIR "/CPackConfig.cmake"},
                                              "", std::chrono::seconds(300));
        ::unsetenv("SR_SHARED_INSTALLATION");
        if (made.exitCode != 0) {
            return testing::AssertionFailure() << "cpack failed:\n" << made.out << made.err;
        }
        std::string package;
        for (const fs::directory_entry& entry : fs::directory_iterator(dist)) {
            if (entry.path().extension() == ".deb") {
                package = entry.path().string();
            }
        }
        m_installed = true;
        const ProgramResult installed =
            RunProgram({"dpkg", "--install", package}, "", std::chrono::seconds(120));
        if (installed.exitCode != 0) {
            return testing::AssertionFailure() << "dpkg --install " << package << " failed:\n"
                                               << installed.out << installed.err;
        }
        return testing::AssertionSuccess();
    }

    // An ordinary account, which may use the display and write the status log.
    testing::AssertionResult MakePlayer() {
        const ProgramResult made =
            RunProgram({"useradd", "--create-home", "--shell", "/bin/sh", m_user});
        const passwd* entry = ::getpwnam(m_user.c_str());
        if (made.exitCode != 0 || entry == nullptr) {
            return testing::AssertionFailure() << "useradd failed: " << made.err;
        }
        m_home = entry->pw_dir;
        const uid_t uid = entry->pw_uid;
        const gid_t gid = entry->pw_gid;
        // The runtime folder (locks, sockets) goes with the account's home.
        fs::create_directory(m_home + "/run");
        ::chmod((m_home + "/run").c_str(), 0700);
        ::chown((m_home + "/run").c_str(), uid, gid);
        if (const char* auth = std::getenv("XAUTHORITY")) {
            fs::copy_file(auth, m_home + "/.Xauthority");
            ::chown((m_home + "/.Xauthority").c_str(), uid, gid);
        }
        // The status log lies in the test's folder: the player may reach it.
        const std::string log = sr_test::TestDir() + "/launcher.log";
        sr_test::WriteFile(log, "");
        ::chmod(log.c_str(), 0600);
        ::chown(log.c_str(), uid, gid);
        for (fs::path folder = sr_test::TestDir(); folder != folder.root_path();
             folder = folder.parent_path()) {
            struct stat info {};
            if (::stat(folder.c_str(), &info) == 0) {
                ::chmod(folder.c_str(), (info.st_mode & 07777) | 0001);
            }
        }
        return testing::AssertionSuccess();
    }

    // `stonereach` as the player: their own home and login, none of the test's
    // folders, the service and the display of the test.
    void StartCommand(const std::string& command = "/usr/bin/stonereach",
                      const std::string& pathFirst = "") {
        std::vector<std::string> argv = {"setpriv", "--reuid",       m_user, "--regid",
                                         m_user,    "--init-groups", "env",  "-i"};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string entry = *variable;
            const std::string name = entry.substr(0, entry.find('='));
            if (name.rfind("XDG_", 0) != 0 && name != "HOME" && name != "USER" &&
                name != "LOGNAME" && name != "XAUTHORITY" && name != "TMPDIR" && name != "PATH" &&
                name.rfind("STONEREACH_", 0) != 0) {
                argv.push_back(entry);
            }
        }
        for (const char* name : {"STONEREACH_SERVICE_HOST", "STONEREACH_HTTP_PORT",
                                 "STONEREACH_HTTPS_PORT", "STONEREACH_LOG"}) {
            argv.push_back(std::string(name) + "=" + std::getenv(name));
        }
        argv.push_back("HOME=" + m_home);
        argv.push_back("USER=" + m_user);
        argv.push_back("LOGNAME=" + m_user);
        argv.push_back("XAUTHORITY=" + m_home + "/.Xauthority");
        argv.push_back("XDG_RUNTIME_DIR=" + m_home + "/run");
        argv.push_back("PATH=" + (pathFirst.empty() ? "" : pathFirst + ":") + "/usr/bin:/bin");
        argv.push_back(command);
        ChildProcess::Options options;
        options.workingDirectory = "/";
        options.stdoutPath = sr_test::TestDir() + "/stonereach.out";
        options.stderrPath = options.stdoutPath;
        argv[0] = "/usr/bin/setpriv";
        ASSERT_TRUE(m_command.Start(argv, options));
    }

    std::string OwnInstallation() const {
        return m_home + "/.local/share/Hollowpeak/Stonereach/installation";
    }

    std::string m_user;
    std::string m_home;
    bool m_installed = false;
    ChildProcess m_command;
};

TEST_F(InstalledPackageTest, APlayerUpdatesTheirOwnGameWithoutAPassword) {
    ASSERT_TRUE(MakeAndInstallPackage());
    ASSERT_TRUE(sr_test::FileExists(std::string(kShared) + "/shared-installation"));
    EXPECT_FALSE(fs::exists("/usr/share/polkit-1/actions/com.hollowpeak.stonereach.policy"))
        << "the package never elevates";
    ASSERT_TRUE(MakePlayer());

    m_service = std::make_unique<RefServiceProcess>(sr_test::TestDir() + "/service");
    ASSERT_TRUE(m_service->Init());
    m_md5["1.0.0"] = Md5OfFile(std::string(kShared) + "/game/game.exe");
    ASSERT_TRUE(m_service->AddExecutable(std::string(kShared) + "/game/game.exe", "1.0.0"));
    const std::string patch = sr_test::TestDir() + "/patch-1.1.0.exe";
    m_md5["1.1.0"] = Build({"patch", "1.1.0", patch});
    ASSERT_TRUE(m_service->AddPatch(m_md5.at("1.0.0"), patch, "1.1.0"));
    MakeCurrent("1.1.0");
    ASSERT_TRUE(StartService());

    // The first start makes the player's installation, finds the patch and
    // hands over to the updater, which runs as the player.
    StartCommand();
    ASSERT_TRUE(AnswerMessageBox("^新しいバージョンが見つかりました$"));
    std::string updater;
    ASSERT_TRUE(WaitForWindow(kUpdaterWindow, &updater));
    CloseWhenEnded(updater, "更新が終了しました。");

    // The updater starts the player's launcher again, at 1.1.0; nobody
    // remembered a sign-in, so it asks, and the player plays offline.
    std::string dialog;
    ASSERT_TRUE(WaitForWindow("^サインイン$", &dialog));
    ASSERT_TRUE(CloseWindow(dialog));
    std::string main;
    ASSERT_TRUE(WaitForWindow("^Kestrelmark -Umbravale- Ver\\.1\\.1\\.0 \\(オフライン\\)$", &main));

    EXPECT_EQ(sr_test::ReadFile(OwnInstallation() + kMachineKey), "1.1.0");
    EXPECT_EQ(Md5OfFile(OwnInstallation() + "/game/game.exe"), m_md5.at("1.1.0"));
    EXPECT_EQ(Md5OfFile(std::string(kShared) + "/game/game.exe"), m_md5.at("1.0.0"));
    EXPECT_EQ(sr_test::ReadFile(std::string(kShared) + kMachineKey), "1.0.0");
    const ProgramResult verify = RunProgram({"dpkg", "--verify", "stonereach"});
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
    EXPECT_EQ(verify.out, "") << "a file the package owns was changed";
}

TEST_F(InstalledPackageTest, AnElevatedUpdateThatCantStartSaysWhyAndTheGameStillStarts) {
    // Installed by hand as root: no marker, and the player can't write it, so
    // the update goes through pkexec; a stand-in plays pkexec's own failures.
    const std::string prefix = sr_test::TestDir() + "/prefix";
    const ProgramResult installed =
        RunProgram({SR_CMAKE_COMMAND, "--install", SR_BINARY_DIR, "--prefix", prefix}, "",
                   std::chrono::seconds(120));
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    const std::string installation = prefix + "/lib/stonereach";
    ASSERT_FALSE(sr_test::FileExists(installation + "/shared-installation"));
    ASSERT_TRUE(MakePlayer());
    m_service = std::make_unique<RefServiceProcess>(sr_test::TestDir() + "/service");
    ASSERT_TRUE(m_service->Init());
    m_md5["1.0.0"] = Md5OfFile(installation + "/game/game.exe");
    ASSERT_TRUE(m_service->AddExecutable(installation + "/game/game.exe", "1.0.0"));
    AddPatch("1.0.0", "1.1.0");
    MakeCurrent("1.1.0");
    ASSERT_TRUE(StartService());

    struct Row {
        int status;
        const char* cause;
    };
    const Row rows[] = {
        {126, "原因: 管理者の認証が取り消されたか、許可されませんでした"},
        {127, "原因: 管理者の認証ができませんでした（認証の窓口がないか、認証に失敗しました）"},
    };
    const std::string bin = sr_test::TestDir() + "/stand-in";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        sr_test::WriteFile(bin + "/pkexec", "#!/bin/sh\nexit " + std::to_string(row.status) + "\n");
        ::chmod(bin.c_str(), 0755);
        ::chmod((bin + "/pkexec").c_str(), 0755);
        StartCommand(prefix + "/bin/stonereach", bin);
        ASSERT_TRUE(AnswerMessageBox("^新しいバージョンが見つかりました$"));
        ASSERT_TRUE(AnswerMessageBox("^アップデートを開始できませんでした$"));
        EXPECT_NE(StatusLog().find(row.cause), std::string::npos) << "not logged:\n" << StatusLog();
        // The player can still play the game they have: the launcher goes on
        // to the sign-in, as after a cancelled update.
        std::string dialog;
        ASSERT_TRUE(WaitForWindow("^サインイン$", &dialog));
        ASSERT_TRUE(CloseWindow(dialog));
        std::string main;
        ASSERT_TRUE(
            WaitForWindow("^Kestrelmark -Umbravale- Ver\\.1\\.0\\.0 \\(オフライン\\)$", &main));
        m_command.Stop();
    }
    EXPECT_EQ(Md5OfFile(installation + "/game/game.exe"), m_md5.at("1.0.0"));
}

} // namespace
} // namespace sr_e2e
