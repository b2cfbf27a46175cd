/*
 * Sets up the updater tests: an installation at 1.0.0 with a copy of the built updater, patches
 * made by the patch builder or written as program text and registered on the reference service,
 * and helpers that read the updater's status log and drive its window with keys and message boxes.
 * m_md5 maps each version to the game.exe digest the builder printed. The service keys each patch
 * by the digest of its `from` version, so that version must be recorded in m_md5 before a patch
 * from it is added. The service's pacing, delay and cut settings are environment variables set
 * only around StartService.
 */
#include "tests/e2e/updater_fixture.h"

#include "common/installed_version.h"
#include "tests/e2e/deadline.h"
#include "tests/e2e/x_windows.h"
#include "tests/support/test_env.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace sr_e2e {

// A regular expression, anchored at both ends, matched against window titles.
const char kUpdaterWindow[] = "^Kestrelmark -Umbravale-のアップデート$";
const char kVersionRequest[] = "GET /products/27/patches/next.mpac";

const char kStartLine[] = "ゲームのアップデートを開始します。";
const char kCheckLine[] = "ゲームの更新があるかを確認します。";
// The backslash and n are two literal characters, as the status log escapes a line break, not a
// real newline.
const char kCheckingLine[] = "現在バージョンを確認中です。\\nしばらくお待ちください。";
const char kNewerLine[] = "新しいバージョンが見つかりました。";
const char kDownloadLine[] = "更新ファイルのダウンロードを開始します。";
const char kApplyLine[] = "更新を開始します。";

namespace {

// Build-tree paths fixed at compile time; SetUp fails the test if either is missing.
const char kUpdaterBinary[] = SR_BINARY_DIR "/updater/updater";
const char kPatchBuilder[] = SR_BINARY_DIR "/tools/patchbuilder/patchbuilder";
// Read by the reference service when it starts.
const char kPatchPaceVariable[] = "REFSERVICE_PATCH_BYTES_PER_SECOND";
const char kVersionDelayVariable[] = "REFSERVICE_VERSION_DELAY_MS";
const char kCutVariable[] = "REFSERVICE_CUT_PATCH_AT_PERCENT";

} // namespace

// Stops here when the base fixture skipped the test, so a skipped test never checks for the
// binaries.
void UpdaterE2eTest::SetUp() {
    LauncherE2eTest::SetUp();
    if (IsSkipped()) {
        return;
    }
    ASSERT_TRUE(sr_test::FileExists(kUpdaterBinary)) << kUpdaterBinary << " is not built";
    ASSERT_TRUE(sr_test::FileExists(kPatchBuilder)) << kPatchBuilder << " is not built";
    // The updater keeps partial patches in the test's own cache.
    ::setenv("XDG_CACHE_HOME", (sr_test::TestDir() + "/cache").c_str(), 1);
}

std::string UpdaterE2eTest::PatchCache() {
    return sr_test::TestDir() + "/cache/Hollowpeak/Stonereach/patches";
}

// Stops the updater before the base tear-down runs.
void UpdaterE2eTest::TearDown() {
    // With its process group: the launcher it started again goes too.
    m_updater.Stop();
    LauncherE2eTest::TearDown();
}

// An ASSERT failure here returns only from this helper; the calling test goes on running after it.
void UpdaterE2eTest::PrepareVersionOne() {
    ASSERT_TRUE(PrepareServiceAndInstallation());
    std::filesystem::copy_file(kUpdaterBinary, InstallDir() + "/updater.exe",
                               std::filesystem::copy_options::overwrite_existing);
    // The builder's printed digest is recorded as 1.0.0's, and AddPatch("1.0.0", …) looks it up.
    m_md5["1.0.0"] = Build({"game-exe", "1.0.0", InstallDir() + "/game/game.exe"});
    ASSERT_TRUE(WriteInstalledVersion("1.0.0"));
    RememberCredentials(kPlayerEmail, kPlayerName, kPlayerPassword);
}

// Records the builder's digest as m_md5[to], so a later patch can start from `to`; m_md5.at(from)
// throws std::out_of_range if `from` was never recorded.
void UpdaterE2eTest::AddPatch(const std::string& from, const std::string& to) {
    const std::string patch = sr_test::TestDir() + "/patch-" + to + ".exe";
    m_md5[to] = Build({"patch", to, patch});
    ASSERT_TRUE(m_service->AddPatch(m_md5.at(from), patch, to));
}

void UpdaterE2eTest::AddTwoStepPatch(const std::string& from, const std::string& to,
                                     const std::string& go) {
    const std::string patch = sr_test::TestDir() + "/patch-" + to + ".exe";
    m_md5[to] = Build({"two-step", to, patch, go});
    ASSERT_TRUE(m_service->AddPatch(m_md5.at(from), patch, to));
}

// The built executable's digest is not recorded in m_md5.
void UpdaterE2eTest::MakeCurrent(const std::string& version) {
    const std::string exe = sr_test::TestDir() + "/game-" + version + ".exe";
    Build({"game-exe", version, exe});
    ASSERT_TRUE(m_service->AddExecutable(exe, version));
}

// Leaves m_md5[to] unset, so no patch can be chained from `to` after this one.
void UpdaterE2eTest::AddPatchProgram(const std::string& from, const std::string& to,
                                     const std::string& program) {
    const std::string patch = sr_test::TestDir() + "/patch-" + to + ".exe";
    sr_test::WriteFile(patch, program);
    ASSERT_TRUE(m_service->AddPatch(m_md5.at(from), patch, to));
}

testing::AssertionResult UpdaterE2eTest::StartSlowService(int patchBytesPerSecond,
                                                          int versionDelayMs) {
    ::setenv(kPatchPaceVariable, std::to_string(patchBytesPerSecond).c_str(), 1);
    ::setenv(kVersionDelayVariable, std::to_string(versionDelayMs).c_str(), 1);
    testing::AssertionResult started = StartService();
    // Read once at the service's start; no other program of the suite may
    // see them.
    ::unsetenv(kPatchPaceVariable);
    ::unsetenv(kVersionDelayVariable);
    return started;
}

testing::AssertionResult UpdaterE2eTest::StartCuttingService(int percent) {
    ::setenv(kCutVariable, std::to_string(percent).c_str(), 1);
    testing::AssertionResult started = StartService();
    ::unsetenv(kCutVariable);
    return started;
}

// Prepends the builder's path. A failed run records a non-fatal failure and returns whatever the
// output begins with, possibly an empty string.
std::string UpdaterE2eTest::Build(std::vector<std::string> args) {
    args.insert(args.begin(), kPatchBuilder);
    const ProgramResult result = RunProgram(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out.substr(0, 32);
}

// Keeps the text after the first "Log: log: " of each status-log line; a line "… Log: log:
// 更新を開始します。" gives "更新を開始します。".
std::vector<std::string> UpdaterE2eTest::LogBoxLines() const {
    std::vector<std::string> lines;
    std::istringstream log(StatusLog());
    const std::string marker = "Log: log: ";
    for (std::string line; std::getline(log, line);) {
        const std::size_t at = line.find(marker);
        if (at != std::string::npos) {
            lines.push_back(line.substr(at + marker.size()));
        }
    }
    return lines;
}

bool UpdaterE2eTest::Logged(const std::string& text) const {
    return TimesLogged(text) > 0;
}

// Counts whole-line matches only, so kApplyLine never matches a longer line that merely contains
// it.
int UpdaterE2eTest::TimesLogged(const std::string& text) const {
    const std::vector<std::string> lines = LogBoxLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

// "<missing>" stands for a version that cannot be read.
std::string UpdaterE2eTest::InstalledVersion() {
    wxString version;
    return ReadInstalledVersion(version) ? version.utf8_string() : "<missing>";
}

// The launcher's version check must find a patch, or its message box never appears and the wait
// fails.
void UpdaterE2eTest::HandOver(std::string* updater) {
    ASSERT_TRUE(StartLauncher().Started());
    ASSERT_TRUE(AnswerMessageBox("^新しいバージョンが見つかりました$"));
    ASSERT_TRUE(WaitForWindow(kUpdaterWindow, updater));
}

// stdout and stderr share updater.out, which ExpectCleanExit prints when the exit code is wrong.
void UpdaterE2eTest::StartUpdater(std::string* window) {
    ChildProcess::Options options;
    options.workingDirectory = InstallDir();
    options.stdoutPath = sr_test::TestDir() + "/updater.out";
    options.stderrPath = options.stdoutPath;
    ASSERT_TRUE(m_updater.Start({InstallDir() + "/updater.exe", kLauncherPath}, options));
    ASSERT_TRUE(WaitForWindow(kUpdaterWindow, window));
}

// Only an exact line of the log box ends the wait; Return then presses the focused button.
void UpdaterE2eTest::CloseWhenEnded(const std::string& updater, const std::string& lastLine) {
    ASSERT_TRUE(
        WaitFor("the updater's line \"" + lastLine + "\"", [&] { return Logged(lastLine); }));
    ASSERT_TRUE(PressKeys(updater, {"Return"}));
    ASSERT_TRUE(WaitForWindowGone(updater, "the updater to close"));
}

void UpdaterE2eTest::CancelWithYes(const std::string& updater) {
    // The button has the focus since the first download began.
    ASSERT_TRUE(PressKeys(updater, {"Return"}));
    ASSERT_TRUE(AnswerMessageBox("^更新のキャンセル$"));
}

// Escapes dots for the title regex: "1.1.0" becomes "1\.1\.0"; no other regex character is
// escaped.
void UpdaterE2eTest::ExpectHandedBackSkippingTheCheck(const std::string& version,
                                                      int versionChecks) {
    std::string escaped;
    for (const char c : version) {
        escaped += c == '.' ? std::string("\\.") : std::string(1, c);
    }
    ASSERT_TRUE(WaitForWindow(
        "^Kestrelmark -Umbravale- Ver\\." + escaped + " \\(プレイヤーでサインイン\\)$", nullptr));
    EXPECT_NE(StatusLog().find("====EXIT UPDATER==== code 0x61, restart 1"), std::string::npos)
        << StatusLog();
    EXPECT_EQ(StoredValue("SkipUpdate"), "<absent>") << "the launcher took the flag";
    // A request that the updater cut is logged when the service has done
    // with it.
    WaitUntil(std::chrono::seconds(10),
              [&] { return m_service->RequestCount(kVersionRequest) >= versionChecks; });
    EXPECT_EQ(m_service->RequestCount(kVersionRequest), versionChecks) << m_service->RequestLog();
    EXPECT_EQ(InstalledVersion(), version);
}

} // namespace sr_e2e
