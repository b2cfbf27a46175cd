// The settings dialog of the real launcher: "ゲーム設定" of the signed-in main
// window opens it, each page is shown (screenshots under the build folder's
// e2e-shots for a person to look at), and "保存" writes a "config.ini" that a
// small reader of the test's own reads back.
#include "tests/e2e/child_process.h"
#include "tests/e2e/launcher_fixture.h"
#include "tests/e2e/x_windows.h"
#include "tests/support/test_env.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

namespace sr_e2e {
namespace {

using LauncherConfigTest = LauncherE2eTest;

// "section/key" -> value, for lines "key=value" under "[section]".
std::map<std::string, std::string> ReadIni(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (const std::size_t eq = line.find('='); eq != std::string::npos) {
            values[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return values;
}

bool Shot(const std::string& name) {
    const std::string folder = std::string(SR_BINARY_DIR) + "/e2e-shots";
    std::filesystem::create_directories(folder);
    return RunProgram({"import", "-window", "root", folder + "/" + name + ".png"}).exitCode == 0;
}

TEST_F(LauncherConfigTest, SettingsButtonOpensTheDialogAndSaveWritesTheFile) {
    ASSERT_TRUE(PrepareServiceAndInstallation());
    ASSERT_TRUE(StartService());
    RememberCredentials(kPlayerEmail, kPlayerName, kPlayerPassword);
    ASSERT_TRUE(StartLauncher().Started());
    const std::string signedIn = "Kestrelmark -Umbravale- Ver.1.2.3 (プレイヤーでサインイン)";
    ASSERT_TRUE(WaitForMainWindowTitle(signedIn));
    std::string mainWindow;
    ASSERT_TRUE(WaitForWindow("^Kestrelmark", &mainWindow));
    ASSERT_TRUE(Shot("main"));

    // "ゲーム設定" sits at this place of the main window's fixed layout.
    ASSERT_TRUE(ClickAt(mainWindow, 472, 391));
    std::string dialog;
    ASSERT_TRUE(WaitForWindow("^環境設定$", &dialog)) << Diagnostics();
    ASSERT_TRUE(Shot("config-page-1"));
    // Places in the dialog's fixed layout (its window has no frame here).
    const std::pair<int, int> inputTab{317, 24};
    const std::pair<int, int> saveButton{643, 468};
    for (int page = 2; page <= 3; ++page) {
        ASSERT_TRUE(PressKeys(dialog, {"ctrl+Page_Down"}));
        ASSERT_TRUE(Shot("config-page-" + std::to_string(page)));
    }
    ASSERT_TRUE(ClickAt(dialog, inputTab.first, inputTab.second));
    ASSERT_TRUE(Shot("config-page-4"));

    ASSERT_TRUE(ClickAt(dialog, saveButton.first, saveButton.second));
    ASSERT_TRUE(WaitForWindowGone(dialog, "the settings dialog"));
    std::string configFile;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sr_test::TestDir())) {
        if (entry.path().filename() == "config.ini") {
            configFile = entry.path().string();
        }
    }
    ASSERT_FALSE(configFile.empty()) << "no config.ini written";
    EXPECT_NE(configFile.find("/.local/share/Hollowpeak/Stonereach/"), std::string::npos)
        << configFile;
    const std::map<std::string, std::string> ini = ReadIni(configFile);
    EXPECT_EQ(ini.size(), 51u);
    const std::pair<const char*, const char*> expected[] = {
        {"Graphics/Fullscreen", "False"},
        {"Graphics/ScreenWidth", "1280"},
        {"Graphics/ScreenHeight", "720"},
        {"Graphics/FrameSkip", "0"},
        {"Sound/VoiceVolume", "80"},
        {"Key/Key-0", "120"},
        {"Key/Key-12", "56"},
        {"Key/Pad-0", "128"},
        {"Key/Pad-13", "8"},
        {"GameConfig/GameSpeed", "1.000000"},
        {"GameConfig/HelpShowing", "True"},
        {"Adventure/VoiceVolume", "80"},
        {"Adventure/ShowRuby", "True"},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(ini.count(key) ? ini.at(key) : "<absent>", value) << key;
    }
    EXPECT_FALSE(MainWindows().empty()) << "the launcher runs on";
}

} // namespace
} // namespace sr_e2e
