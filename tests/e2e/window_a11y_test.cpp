// Every window of both programs as a keyboard and screen reader user meets
// it, read through the accessibility bus: every control has a name, message
// boxes are announced by their caption, the keyboard starts on a safe
// control, Escape closes the dialogs, and the windows carry the programs'
// own window class.
//
// With SR_SHOTS_DIR set, each window is also captured there as it is checked
// ("<lang>-<window>.png", lang "ja" under a Japanese LANG, else "c").
#include "common/registry_store.h"
#include "tests/e2e/a11y_bus.h"
#include "tests/e2e/launcher_fixture.h"
#include "tests/e2e/x_windows.h"
#include "tests/support/test_env.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace sr_e2e {
namespace {

namespace fs = std::filesystem;

// The user key of "プレイヤー" (MD5 of its first five CP932 bytes).
const char kPlayerKey[] = "9c562805c6acf2193eabb7f043af2866";

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

class WindowA11yTest : public LauncherE2eTest {
protected:
    testing::AssertionResult EveryControlNamed(const ChildProcess& process,
                                               const std::string& where) {
        std::string said;
        const int status = RunA11yTool("unnamed " + std::to_string(process.Pid()), &said);
        if (status != 0 || !said.empty()) {
            return testing::AssertionFailure() << where << ", controls without a name:\n" << said;
        }
        return testing::AssertionSuccess();
    }

    testing::AssertionResult Press(const ChildProcess& process, const std::string& button,
                                   const std::string& window = std::string()) {
        std::string said;
        std::string args = "press " + std::to_string(process.Pid()) + " " + Quoted(button);
        if (!window.empty()) {
            args += " " + Quoted(window);
        }
        if (RunA11yTool(args, &said) != 0) {
            return testing::AssertionFailure() << "could not press " << button << ": " << said;
        }
        return testing::AssertionSuccess();
    }

    // "role name" of the focused control, "nothing" without one.
    static std::string Focused(const ChildProcess& process) {
        std::string said;
        RunA11yTool("focused " + std::to_string(process.Pid()), &said);
        return said.substr(0, said.find('\n'));
    }

    // Waits until the focus is on `expected` ("role name").
    testing::AssertionResult FocusComesTo(const ChildProcess& process,
                                          const std::string& expected) {
        std::string last;
        const testing::AssertionResult came = WaitFor(
            "the focus on " + expected,
            [&] {
                last = Focused(process);
                return last == expected;
            },
            std::chrono::seconds(10));
        return came ? came : testing::AssertionFailure() << "the focus is on " << last;
    }

    static std::vector<std::string> Windows(const ChildProcess& process) {
        std::string said;
        RunA11yTool("windows " + std::to_string(process.Pid()), &said);
        std::vector<std::string> lines;
        std::istringstream in(said);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    static std::string WindowClass(const std::string& id) {
        std::string text = RunProgram({"xprop", "-id", id, "WM_CLASS"}).out;
        const auto equals = text.find("= ");
        text = equals == std::string::npos ? text : text.substr(equals + 2);
        return text.substr(0, text.find('\n'));
    }

    static void Shot(const std::string& window) {
        const char* dir = std::getenv("SR_SHOTS_DIR");
        if (dir == nullptr || *dir == '\0') {
            return;
        }
        const char* lang = std::getenv("LANG");
        const std::string prefix = lang && std::string(lang).rfind("ja", 0) == 0 ? "ja-" : "c-";
        RunProgram(
            {"import", "-window", "root", std::string(dir) + "/" + prefix + window + ".png"});
    }

    // A snapshot of the player's save folder, so that the restore has a list.
    static void KeepOneSnapshot() {
        const fs::path snapshot = fs::path(sr_test::TestDir()) /
                                  "home/.local/state/Hollowpeak/Stonereach" / kPlayerKey /
                                  "save_snapshots/20261217-011500-download";
        fs::create_directories(snapshot);
        std::ofstream(snapshot / "g00.sav") << "saved";
    }

    SessionBus m_bus;
};

TEST_F(WindowA11yTest, EveryLauncherWindowNamesItsControlsAndStartsTheKeyboardSafely) {
    ASSERT_TRUE(m_bus.Up()) << "no session bus (dbus-daemon)";
    LayOutInstallation();
    PointAtClosedPorts();
    WriteRegValue("LastSignInUser", wxString::FromUTF8(kPlayerName));
    WriteRegValue("SkipUpdate", "SkipUpdate");
    KeepOneSnapshot();
    ChildProcess& launcher = StartLauncher();

    std::string signIn;
    ASSERT_TRUE(WaitForWindow("^サインイン$", &signIn));
    EXPECT_TRUE(EveryControlNamed(launcher, "sign-in dialog"));
    Shot("sign-in");
    ASSERT_TRUE(CloseWindow(signIn));
    ASSERT_TRUE(WaitForMainWindowTitle("Kestrelmark -Umbravale- Ver.1.2.3 (オフライン)"));
    const std::string main = MainWindows().front();
    EXPECT_EQ(WindowClass(main), "\"stonereach-launcher\", \"stonereach-launcher\"");

    // The keyboard starts on the default button and comes back to it on
    // every round of Tab.
    EXPECT_TRUE(FocusComesTo(launcher, "push button ゲーム開始"));
    EXPECT_TRUE(EveryControlNamed(launcher, "main window"));
    Shot("main");
    std::vector<std::string> round;
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(PressKeys(main, {"Tab"}));
        round.push_back(Focused(launcher));
    }
    std::vector<int> atStart;
    for (int i = 0; i < static_cast<int>(round.size()); ++i) {
        if (round[i] == "push button ゲーム開始") {
            atStart.push_back(i);
        }
    }
    ASSERT_GE(atStart.size(), 2u) << testing::PrintToString(round);
    EXPECT_EQ(atStart[1] - atStart[0], atStart[0] + 1)
        << "every round of Tab passes \"ゲーム開始\" once: " << testing::PrintToString(round);

    // Settings, page by page; "終了" closes it unchanged.
    ASSERT_TRUE(Press(launcher, "ゲーム設定"));
    std::string settings;
    ASSERT_TRUE(WaitForWindow("^環境設定$", &settings));
    for (int page = 0; page < 4; ++page) {
        ASSERT_EQ(
            RunA11yTool("page " + std::to_string(launcher.Pid()) + " " + std::to_string(page)), 0);
        EXPECT_TRUE(EveryControlNamed(launcher, "settings page " + std::to_string(page)));
        Shot("settings-" + std::to_string(page + 1));
        // A group box's caption names its own first control (the toolkit
        // links every caption to the window created after it).
        const struct {
            int page;
            const char* line;
        } links[] = {
            {0, "radio button 'ウィンドウ' <- ['画面設定']"},
            {0, "text 'スナップショット' <- ['スナップショット']"},
            {1, "slider 'ゲーム速度' <- ['ゲーム速度']"},
            {1, "radio button 'フルHDD' <- ['HUD設定']"},
        };
        std::string tree;
        RunA11yTool("dump " + std::to_string(launcher.Pid()), &tree);
        for (const auto& link : links) {
            if (link.page == page) {
                EXPECT_NE(tree.find(link.line), std::string::npos) << link.line << "\n" << tree;
            }
        }
        // No group is announced by another group's caption (the toolkit
        // points each caption at the next group whenever it rebuilds the Tab
        // chain).
        std::istringstream lines(tree);
        for (std::string line; std::getline(lines, line);) {
            const auto panel = line.find("panel '");
            const auto link = line.find("' <- [");
            if (panel != std::string::npos && link != std::string::npos) {
                const std::string name = line.substr(panel + 7, link - panel - 7);
                EXPECT_NE(line.find("'" + name + "'", link), std::string::npos)
                    << "a group labelled by another's caption: " << line;
            }
        }
    }
    ASSERT_TRUE(Press(launcher, "終了", "環境設定"));
    ASSERT_TRUE(WaitForWindowGone(settings, "the settings dialog"));

    // Data management opens on "閉じる", never on a button that deletes.
    ASSERT_TRUE(Press(launcher, "データ管理"));
    std::string data;
    ASSERT_TRUE(WaitForWindow("^データ管理$", &data));
    EXPECT_TRUE(FocusComesTo(launcher, "push button 閉じる"));
    EXPECT_TRUE(EveryControlNamed(launcher, "data management"));
    {
        // Its status line labels no button (nor does anything else there).
        std::string tree;
        RunA11yTool("dump " + std::to_string(launcher.Pid()), &tree);
        EXPECT_EQ(tree.find("' <- ["), std::string::npos) << tree;
    }
    // Tab goes round its buttons only: the status lines are no stop.
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(PressKeys(data, {"Tab"}));
        const std::string focused = Focused(launcher);
        EXPECT_EQ(focused.rfind("push button ", 0), 0u) << "Tab " << i + 1 << ": " << focused;
    }
    Shot("data");

    ASSERT_TRUE(Press(launcher, "Kestrel3/PLUSのアイテムデータ引継ぎ"));
    std::string takeOver;
    ASSERT_TRUE(WaitForWindow("^セーブデータ引継ぎ$", &takeOver));
    EXPECT_TRUE(EveryControlNamed(launcher, "take-over"));
    Shot("take-over");
    ASSERT_TRUE(PressKeys(takeOver, {"Escape"}));
    ASSERT_TRUE(WaitForWindowGone(takeOver, "the take-over dialog after Escape"));

    // A question is announced by its caption, not by its kind.
    ASSERT_TRUE(Press(launcher, "別ユーザーデータの移動"));
    std::string question;
    ASSERT_TRUE(WaitForWindow("^ローカルセーブデータの移動$", &question));
    const std::vector<std::string> shown = Windows(launcher);
    bool namedByCaption = false;
    for (const std::string& line : shown) {
        const std::string caption = " ローカルセーブデータの移動";
        namedByCaption = namedByCaption ||
                         (line.size() > caption.size() &&
                          line.compare(line.size() - caption.size(), caption.size(), caption) == 0);
    }
    EXPECT_TRUE(namedByCaption) << testing::PrintToString(shown);
    EXPECT_TRUE(EveryControlNamed(launcher, "question"));
    Shot("question");
    ASSERT_TRUE(Press(launcher, "はい", "ローカルセーブデータの移動"));
    std::string move;
    ASSERT_TRUE(WaitForWindow("^セーブデータの移動$", &move));
    EXPECT_TRUE(EveryControlNamed(launcher, "local move"));
    Shot("local-move");
    ASSERT_TRUE(PressKeys(move, {"Escape"}));
    ASSERT_TRUE(WaitForWindowGone(move, "the move dialog after Escape"));

    ASSERT_TRUE(Press(launcher, "バックアップから復元"));
    std::string list;
    ASSERT_TRUE(WaitForWindow("^バックアップから復元$", &list));
    EXPECT_TRUE(EveryControlNamed(launcher, "snapshot list"));
    Shot("snapshot-list");
    // Its stock buttons are labelled in Japanese whatever the locale.
    ASSERT_TRUE(Press(launcher, "キャンセル", "バックアップから復元"));
    ASSERT_TRUE(WaitForWindowGone(list, "the snapshot list"));

    ASSERT_TRUE(PressKeys(data, {"Escape"}));
    ASSERT_TRUE(WaitForWindowGone(data, "the data management dialog after Escape"));
    ASSERT_TRUE(CloseWindow(main));
    ASSERT_TRUE(WaitForLauncherEnd(launcher));

    // The web view's data went to the vendor's folders, not to folders named
    // after the program.
    const fs::path home = fs::path(sr_test::TestDir()) / "home";
    for (const char* stray : {".cache/launcher", ".local/share/launcher",
                              ".cache/stonereach-launcher", ".local/share/stonereach-launcher"}) {
        EXPECT_FALSE(fs::exists(home / stray)) << stray;
    }
    EXPECT_TRUE(fs::is_directory(home / ".cache/Hollowpeak/Stonereach/webview"));
}

TEST_F(WindowA11yTest, TheUpdaterIsCentredNamedAndHasItsOwnWindowClass) {
    ASSERT_TRUE(m_bus.Up()) << "no session bus (dbus-daemon)";
    ChildProcess updater;
    std::string window;
    ASSERT_TRUE(StartUpdaterWithNothingToDo(updater, &window));
    EXPECT_TRUE(FocusComesTo(updater, "push button 閉じる"));
    EXPECT_TRUE(EveryControlNamed(updater, "updater"));
    Shot("updater");
    EXPECT_EQ(WindowClass(window), "\"stonereach-updater\", \"stonereach-updater\"");

    int screenWidth = 0, screenHeight = 0, x = 0, y = 0, width = 0, height = 0;
    std::istringstream(RunProgram({"xdotool", "getdisplaygeometry"}).out) >> screenWidth >>
        screenHeight;
    const std::string geometry =
        RunProgram({"xdotool", "getwindowgeometry", "--shell", window}).out;
    std::istringstream lines(geometry);
    for (std::string line; std::getline(lines, line);) {
        std::sscanf(line.c_str(), "X=%d", &x);
        std::sscanf(line.c_str(), "Y=%d", &y);
        std::sscanf(line.c_str(), "WIDTH=%d", &width);
        std::sscanf(line.c_str(), "HEIGHT=%d", &height);
    }
    ASSERT_GT(width, 0) << geometry;
    EXPECT_NEAR(x + width / 2, screenWidth / 2, 40) << geometry;
    EXPECT_NEAR(y + height / 2, screenHeight / 2, 40) << geometry;

    ASSERT_TRUE(PressKeys(window, {"Escape"}));
    EXPECT_TRUE(updater.WaitForEnd(std::chrono::seconds(10))) << "Escape closes the ended run";
}

} // namespace
} // namespace sr_e2e
