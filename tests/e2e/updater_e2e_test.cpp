// The updater as a real program between the real launcher and the reference
// service: the installation starts at 1.0.0 with patches on the service; the
// launcher hands over, the updater applies what the service offers, records
// the version and starts the launcher again. Also what a cancel and a patch
// that changes nothing leave for the launcher, and the updater on its own.
#include "common/installed_version.h"
#include "tests/e2e/launcher_fixture.h"
#include "tests/e2e/x_windows.h"
#include "tests/support/test_env.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace sr_e2e {
namespace {

const char kUpdaterBinary[] = SR_BINARY_DIR "/updater/updater";
const char kPatchBuilder[] = SR_BINARY_DIR "/tools/patchbuilder/patchbuilder";
const char kUpdaterWindow[] = "^Kestrelmark -Umbravale-のアップデート$";
const char kVersionRequest[] = "GET /products/27/patches/next.mpac";

class UpdaterE2eTest : public LauncherE2eTest {
protected:
    void SetUp() override {
        LauncherE2eTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(sr_test::FileExists(kUpdaterBinary)) << kUpdaterBinary << " is not built";
        ASSERT_TRUE(sr_test::FileExists(kPatchBuilder)) << kPatchBuilder << " is not built";
    }

    // The service and an installation at 1.0.0 with the real updater; the
    // service doesn't know the game yet.
    void PrepareVersionOne() {
        ASSERT_TRUE(PrepareServiceAndInstallation());
        std::filesystem::copy_file(kUpdaterBinary, InstallDir() + "/updater.exe",
                                   std::filesystem::copy_options::overwrite_existing);
        m_md5["1.0.0"] = Build({"game-exe", "1.0.0", InstallDir() + "/game/game.exe"});
        ASSERT_TRUE(WriteInstalledVersion("1.0.0"));
        RememberCredentials(kPlayerEmail, kPlayerName, kPlayerPassword);
    }

    // A patch from `from` to `to` on the service; `to` becomes known.
    void AddPatch(const std::string& from, const std::string& to) {
        const std::string patch = sr_test::TestDir() + "/patch-" + to + ".exe";
        m_md5[to] = Build({"patch", to, patch});
        ASSERT_TRUE(m_service->AddPatch(m_md5.at(from), patch, to));
    }
    // Makes `to` the current version on the service.
    void MakeCurrent(const std::string& version) {
        const std::string exe = sr_test::TestDir() + "/game-" + version + ".exe";
        Build({"game-exe", version, exe});
        ASSERT_TRUE(m_service->AddExecutable(exe, version));
    }
    // A patch of the given program text from `from` to `to`.
    void AddPatchProgram(const std::string& from, const std::string& to,
                         const std::string& program) {
        const std::string patch = sr_test::TestDir() + "/patch-" + to + ".exe";
        sr_test::WriteFile(patch, program);
        ASSERT_TRUE(m_service->AddPatch(m_md5.at(from), patch, to));
    }

    std::string Build(std::vector<std::string> args) {
        args.insert(args.begin(), kPatchBuilder);
        const ProgramResult result = RunProgram(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out.substr(0, 32);
    }

    // The lines the updater put in its log box, in order (the status log
    // writes a line break inside a text as "\n").
    std::vector<std::string> LogBoxLines() const {
        std::vector<std::string> lines;
        std::istringstream log(StatusLog());
        const std::string marker = "AppendLog: log: ";
        for (std::string line; std::getline(log, line);) {
            const std::size_t at = line.find(marker);
            if (at != std::string::npos) {
                lines.push_back(line.substr(at + marker.size()));
            }
        }
        return lines;
    }
    bool Logged(const std::string& text) const {
        const std::vector<std::string> lines = LogBoxLines();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    static std::string InstalledVersion() {
        wxString version;
        return ReadInstalledVersion(version) ? version.utf8_string() : "<missing>";
    }

    // The launcher hands over after its version check found a patch.
    void HandOver(std::string* updater) {
        ASSERT_TRUE(StartLauncher().Started());
        ASSERT_TRUE(AnswerMessageBox("^新しいバージョンが見つかりました$"));
        ASSERT_TRUE(WaitForWindow(kUpdaterWindow, updater));
    }

    // Presses the updater's focused button once the run has ended.
    void CloseWhenEnded(const std::string& updater, const std::string& lastLine) {
        ASSERT_TRUE(
            WaitFor("the updater's line \"" + lastLine + "\"", [&] { return Logged(lastLine); }));
        ASSERT_TRUE(PressKeys(updater, {"Return"}));
        ASSERT_TRUE(WaitForWindowGone(updater, "the updater to close"));
    }

    // After a run that ended interrupted (code 97): the launcher comes back at
    // the old version and, with the flag set, skips its version check once.
    void ExpectHandedBackSkippingTheCheck() {
        ASSERT_TRUE(WaitForWindow(
            "^Kestrelmark -Umbravale- Ver\\.1\\.0\\.0 \\(プレイヤーでサインイン\\)$", nullptr));
        EXPECT_NE(StatusLog().find("====EXIT UPDATER==== code 0x61, restart 1"), std::string::npos)
            << StatusLog();
        EXPECT_EQ(StoredValue("SkipUpdate"), "<absent>") << "the launcher took the flag";
        // The launcher's check and the updater's; none at the second start.
        EXPECT_EQ(m_service->RequestCount(kVersionRequest), 2) << m_service->RequestLog();
        EXPECT_EQ(InstalledVersion(), "1.0.0");
    }

    std::map<std::string, std::string> m_md5; // version -> game.exe digest
};

const char kStart[] = "ゲームのアップデートを開始します。";
const char kCheck[] = "ゲームの更新があるかを確認します。";
const char kChecking[] = "現在バージョンを確認中です。\\nしばらくお待ちください。";
const char kNewer[] = "新しいバージョンが見つかりました。";
const char kDownload[] = "更新ファイルのダウンロードを開始します。";
const char kApply[] = "更新を開始します。";

TEST_F(UpdaterE2eTest, TwoPatchesBringTheGameUpAndTheLauncherBack) {
    PrepareVersionOne();
    AddPatch("1.0.0", "1.1.0");
    AddPatch("1.1.0", "1.2.0");
    MakeCurrent("1.2.0");
    ASSERT_TRUE(StartService());

    std::string updater;
    HandOver(&updater);
    CloseWhenEnded(updater, "更新が終了しました。");

    EXPECT_EQ(LogBoxLines(), (std::vector<std::string>{
                                 kStart, kCheck, "現在のバージョン : 1.0.0", kChecking, kNewer,
                                 kDownload, kApply, kCheck, "現在のバージョン : 1.1.0", kChecking,
                                 kNewer, kDownload, kApply, kCheck, "現在のバージョン : 1.2.0",
                                 kChecking, "ゲームは最新の状態です。", "更新が終了しました。"}));
    EXPECT_EQ(InstalledVersion(), "1.2.0");
    EXPECT_EQ(Md5OfFile(InstallDir() + "/game/game.exe"), m_md5.at("1.2.0"));

    // The launcher again, checking the version (the flag is stored empty).
    std::string launcher;
    ASSERT_TRUE(WaitForWindow(
        "^Kestrelmark -Umbravale- Ver\\.1\\.2\\.0 \\(プレイヤーでサインイン\\)$", &launcher));
    EXPECT_EQ(StoredValue("SkipUpdate"), "<absent>");
    // Launcher, three rounds of the updater, the launcher again.
    EXPECT_EQ(m_service->RequestCount(kVersionRequest), 5) << m_service->RequestLog();
    EXPECT_EQ(m_service->RequestCount("GET /patches/" +
                                      Md5OfFile(sr_test::TestDir() + "/patch-1.1.0.exe") +
                                      "/patch-1.1.0.exe"),
              1)
        << m_service->RequestLog();
}

TEST_F(UpdaterE2eTest, PatchThatChangesNothingInterruptsAndHandsBack) {
    PrepareVersionOne();
    AddPatchProgram("1.0.0", "1.1.0", "#!/bin/sh\nexit 0\n");
    ASSERT_TRUE(StartService());
    std::string updater;
    HandOver(&updater);
    CloseWhenEnded(updater, "更新を中断しました。");
    ExpectHandedBackSkippingTheCheck();
}

TEST_F(UpdaterE2eTest, CancelInterruptsAndHandsBack) {
    const std::string go = sr_test::TestDir() + "/go";
    PrepareVersionOne();
    // A patch that runs until the test lets it end.
    AddPatchProgram("1.0.0", "1.1.0", "#!/bin/sh\nwhile [ ! -f " + go + " ]; do sleep 0.1; done\n");
    ASSERT_TRUE(StartService());
    std::string updater;
    HandOver(&updater);
    ASSERT_TRUE(WaitFor("the patch to start", [&] { return Logged(kApply); }));
    // The button has the focus since the download began.
    ASSERT_TRUE(PressKeys(updater, {"Return"}));
    ASSERT_TRUE(AnswerMessageBox("^更新のキャンセル$"));
    ASSERT_TRUE(WaitForWindowGone(updater, "the updater to close"));
    sr_test::WriteFile(go, "");
    ExpectHandedBackSkippingTheCheck();
}

TEST_F(UpdaterE2eTest, SecondUpdaterRefusesAndOneWithoutArgumentStartsNothing) {
    PrepareVersionOne();
    MakeCurrent("1.0.0");
    ASSERT_TRUE(StartService());
    ChildProcess::Options options;
    options.workingDirectory = InstallDir();
    ChildProcess first;
    ASSERT_TRUE(first.Start({InstallDir() + "/updater.exe"}, options));
    std::string updater;
    ASSERT_TRUE(WaitForWindow(kUpdaterWindow, &updater));

    ChildProcess second;
    ASSERT_TRUE(second.Start({InstallDir() + "/updater.exe", kLauncherPath}, options));
    ASSERT_TRUE(AnswerMessageBox("^すでにクライアントは起動しています$"));
    ASSERT_TRUE(WaitFor("the second updater to end", [&] { return second.HasEnded(); }));

    CloseWhenEnded(updater, "更新が終了しました。");
    ASSERT_TRUE(WaitFor("the updater to end", [&] { return first.HasEnded(); }));
    EXPECT_EQ(first.ExitCode(), 0);
    EXPECT_NE(StatusLog().find("====EXIT UPDATER==== code 0x0, restart 0"), std::string::npos)
        << StatusLog();
    EXPECT_EQ(StatusLog().find("START APPLICATION"), std::string::npos) << StatusLog();
}

} // namespace
} // namespace sr_e2e
