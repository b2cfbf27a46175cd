// The data management dialog of the real launcher against the reference
// service: a save folder goes up to the cloud and comes back byte for byte,
// and without a service the dialog says so and offers no transfer.
#include "common/registry_store.h"
#include "tests/e2e/launcher_fixture.h"
#include "tests/e2e/x_windows.h"
#include "tests/support/test_env.h"

#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>

namespace sr_e2e {
namespace {

namespace fs = std::filesystem;

const char kSignedInTitle[] = "Kestrelmark -Umbravale- Ver.1.2.3 (プレイヤーでサインイン)";
const char kOfflineTitle[] = "Kestrelmark -Umbravale- Ver.1.2.3 (オフライン)";
const char kDataDialog[] = "^データ管理$";
// The user key of "プレイヤー" (MD5 of its first five CP932 bytes).
const char kPlayerKey[] = "9c562805c6acf2193eabb7f043af2866";

std::string SaveFolder() {
    return sr_test::TestDir() + "/home/.local/share/Hollowpeak/Stonereach/" + kPlayerKey + "/save";
}

// Where the dialog's buttons sit in the main window and in the dialog (the
// layouts are fixed; the dialog is one column of equal buttons).
constexpr int kDataButtonX = 582, kDataButtonY = 392;
constexpr int kDialogButtonX = 137, kUploadY = 52, kDownloadY = 96;

// The last cloud status line the launcher logged ("" for none).
std::string LastCloudStatus(const std::string& log) {
    const std::string mark = "cloud status: ";
    const std::size_t at = log.rfind(mark);
    if (at == std::string::npos) {
        return std::string();
    }
    const std::size_t end = log.find('\n', at);
    return log.substr(at + mark.size(), end == std::string::npos ? end : end - at - mark.size());
}

std::string UtcText(std::time_t when) {
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::gmtime(&when));
    return text;
}

class LauncherSaveDataTest : public LauncherE2eTest {
protected:
    void SetUp() override {
        LauncherE2eTest::SetUp();
        ::setenv("TZ", "UTC", 1); // the launcher shows local time
    }

    // Clicks "データ管理" and waits for the dialog and its first cloud status.
    testing::AssertionResult OpenDataDialog(std::string* dialog) {
        const std::vector<std::string> mains = MainWindows();
        if (mains.empty() || !ClickAt(mains.front(), kDataButtonX, kDataButtonY)) {
            return testing::AssertionFailure() << "no main window to click";
        }
        testing::AssertionResult shown = WaitForWindow(kDataDialog, dialog);
        if (!shown) {
            return shown;
        }
        return WaitFor("the cloud status", [this] {
            const std::string status = LastCloudStatus(StatusLog());
            return !status.empty() && status != "*クラウドデータの確認中*";
        });
    }

    // Clicks a dialog button, answers its question with Yes and its result box with Return.
    testing::AssertionResult Transfer(const std::string& dialog, int y, const std::string& question,
                                      const std::string& result) {
        std::string box;
        if (!ClickAt(dialog, kDialogButtonX, y)) {
            return testing::AssertionFailure() << "xdotool could not click";
        }
        testing::AssertionResult asked = WaitForWindow(question, &box);
        if (!asked) {
            return asked;
        }
        // "はい" has no mnemonic and "いいえ" is the default: Tab moves to "はい".
        if (!PressKeys(box, {"Tab", "space"})) {
            return testing::AssertionFailure() << "xdotool could not answer " << question;
        }
        return AnswerMessageBox(result);
    }
};

TEST_F(LauncherSaveDataTest, UploadThenDownloadBringsTheSaveFolderBackByteForByte) {
    const std::string save = SaveFolder();
    std::string binary(70000, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i) {
        binary[i] = static_cast<char>(i * 7919 % 251);
    }
    sr_test::WriteFile(save + "/g00.sav", binary);
    sr_test::WriteFile(save + "/sub/a.dat", "in a subfolder");
    sr_test::WriteFile(save + "/.hidden", "hidden file");
    const auto original = sr_test::FileTree(save);

    ASSERT_TRUE(PrepareServiceAndInstallation());
    ASSERT_TRUE(StartService());
    RememberCredentials(kPlayerEmail, kPlayerName, kPlayerPassword);
    ASSERT_TRUE(StartLauncher().Started());
    ASSERT_TRUE(WaitForMainWindowTitle(kSignedInTitle));
    std::string dialog;
    ASSERT_TRUE(OpenDataDialog(&dialog)) << Diagnostics();
    EXPECT_EQ(LastCloudStatus(StatusLog()), "*クラウドにデータはありません。*");

    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(Transfer(dialog, kUploadY, "^アップロードの確認$", "^アップロードに成功しました$"))
        << Diagnostics();
    const std::time_t after = std::time(nullptr);
    // The list is asked again after the upload: the service's time of it.
    ASSERT_TRUE(WaitFor("the new cloud time", [this] {
        return LastCloudStatus(StatusLog()).rfind("最終更新日:", 0) == 0;
    })) << Diagnostics();
    const std::string status = LastCloudStatus(StatusLog());
    const std::regex format("最終更新日:\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");
    EXPECT_TRUE(std::regex_match(status, format)) << status;
    const std::string shown = status.substr(std::string("最終更新日:").size());
    EXPECT_TRUE(shown >= UtcText(before) && shown <= UtcText(after))
        << shown << " not within " << UtcText(before) << " .. " << UtcText(after);

    sr_test::WriteFile(save + "/g00.sav", "changed locally");
    fs::remove(save + "/sub/a.dat");
    sr_test::WriteFile(save + "/new.sav", "not in the cloud");
    ASSERT_TRUE(
        Transfer(dialog, kDownloadY, "^ダウンロードの確認$", "^ダウンロードに成功しました$"))
        << Diagnostics();
    EXPECT_EQ(sr_test::FileTree(save), original);
    EXPECT_EQ(m_service->RequestCount("POST /products/27/save_data/upload.mpac"), 1);
    EXPECT_EQ(m_service->RequestCount("GET /products/27/save_data/1/download.mpac"), 1);
}

TEST_F(LauncherSaveDataTest, OfflineTheDialogReportsFailureAndOffersNoTransfer) {
    sr_test::WriteFile(SaveFolder() + "/g00.sav", "local");
    ASSERT_TRUE(PrepareServiceAndInstallation());
    PointAtClosedPorts();
    ASSERT_TRUE(WriteRegValue("LastSignInUser", wxString::FromUTF8(kPlayerName)));
    ASSERT_TRUE(StartLauncher().Started());
    ASSERT_TRUE(AnswerMessageBox("^バージョンの確認に失敗しました$"));
    ASSERT_TRUE(WaitForMainWindowTitle(kOfflineTitle));
    std::string dialog;
    ASSERT_TRUE(OpenDataDialog(&dialog)) << Diagnostics();
    EXPECT_EQ(LastCloudStatus(StatusLog()), "*データの取得に失敗しました*");
    // Upload and download are disabled: clicking them asks nothing.
    ASSERT_TRUE(ClickAt(dialog, kDialogButtonX, kUploadY));
    ASSERT_TRUE(ClickAt(dialog, kDialogButtonX, kDownloadY));
    EXPECT_FALSE(IsShown("^アップロードの確認$|^ダウンロードの確認$")) << Diagnostics();
}

// A download over a local folder keeps that folder as a snapshot, and the
// command puts it back byte for byte, without opening a window.
TEST_F(LauncherSaveDataTest, TheCommandRestoresTheFolderADownloadReplaced) {
    const std::string save = SaveFolder();
    sr_test::WriteFile(save + "/g00.sav", "uploaded");
    ASSERT_TRUE(PrepareServiceAndInstallation());
    ASSERT_TRUE(StartService());
    RememberCredentials(kPlayerEmail, kPlayerName, kPlayerPassword);
    ChildProcess& launcher = StartLauncher();
    ASSERT_TRUE(launcher.Started());
    ASSERT_TRUE(WaitForMainWindowTitle(kSignedInTitle));
    std::string dialog;
    ASSERT_TRUE(OpenDataDialog(&dialog)) << Diagnostics();
    ASSERT_TRUE(Transfer(dialog, kUploadY, "^アップロードの確認$", "^アップロードに成功しました$"))
        << Diagnostics();
    // The list is asked again after the upload, with the buttons off until
    // it answers: a click meanwhile would ask nothing.
    ASSERT_TRUE(WaitFor("the new cloud time", [this] {
        return LastCloudStatus(StatusLog()).rfind("最終更新日:", 0) == 0;
    })) << Diagnostics();
    sr_test::WriteFile(save + "/g00.sav", "played on since");
    sr_test::WriteFile(save + "/sub/g01.sav", "a new slot");
    const auto beforeDownload = sr_test::FileTree(save);
    ASSERT_TRUE(
        Transfer(dialog, kDownloadY, "^ダウンロードの確認$", "^ダウンロードに成功しました$"))
        << Diagnostics();
    ASSERT_EQ(sr_test::ReadFile(save + "/g00.sav"), "uploaded");
    ASSERT_TRUE(CloseWindow(dialog));
    ASSERT_TRUE(WaitForWindowGone(dialog, "the data dialog"));
    const std::vector<std::string> mains = MainWindows();
    ASSERT_EQ(mains.size(), 1u) << Diagnostics();
    ASSERT_TRUE(CloseWindow(mains.front()));
    ASSERT_TRUE(launcher.WaitForEnd(std::chrono::seconds(10))) << Diagnostics();

    const std::string snapshots = sr_test::TestDir() + "/home/.local/state/Hollowpeak/Stonereach/" +
                                  kPlayerKey + "/save_snapshots";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(snapshots)) {
        names.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0].find("-download"), std::string::npos) << names[0];
    ChildProcess& restore = StartLauncher({"--restore-save-snapshot", names[0]});
    ASSERT_TRUE(restore.Started());
    ASSERT_TRUE(restore.WaitForEnd(std::chrono::seconds(10))) << Diagnostics();
    EXPECT_EQ(restore.ExitCode(), 0);
    EXPECT_TRUE(MainWindows().empty());
    EXPECT_EQ(sr_test::FileTree(save), beforeDownload);
}

} // namespace
} // namespace sr_e2e
