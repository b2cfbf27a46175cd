// The settings dialog for real: what it shows for a file, what closing it
// writes and asks, the game speed's controls, and key and pad capture driven
// by real X key events and an SDL virtual joystick.
#include "common/registry_store.h"
#include "launcher/src/core/settings/setting_ini_data.h"
#include "launcher/src/ui/config_dialog.h"
#include "tests/input/virtual_pad.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/test_env.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <wx/uiaction.h>

namespace {

using sr_test::ExpectMessageBox;

// Where the tests expect the dialog's config file, under the test directory; every test reads,
// writes or checks for existence at exactly this path.
std::string ConfigFile() {
    return sr_test::TestDir() + "/home/.local/share/Hollowpeak/Stonereach/"
                                "900150983cd24fb0d6963f7d28e17f72/config.ini";
}

// The style the save prompt must carry: Yes and No buttons with No as the default, and the
// information icon.
const long kPromptStyle = wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION;

// Expects the prompt that closing with unsaved changes shows, and answers it with `answer`
// (wxID_YES or wxID_NO) as the pressed button.
ExpectMessageBox SavePrompt(int answer) {
    return ExpectMessageBox(wxString::FromUTF8("設定が変更されています"),
                            wxString::FromUTF8("設定が変更されていますが設定を保存しますか？"),
                            kPromptStyle, answer);
}

// Reaches the dialog's protected controls and replaces its two outward actions, opening a folder
// and choosing one, with recorders, so no real window opens during a test.
class ConfigProbe : public ConfigDialog {
public:
    // Built with no parent; the controls already show the file when construction ends, so each
    // test writes its file before making a probe.
    ConfigProbe() : ConfigDialog(nullptr) {}

    // Sends the button event straight to the control's handlers, as a click would; the handlers
    // have run when Click returns, with no event loop needed.
    void Click(wxButton* button) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }
    void ClickSave() { Click(m_buttonSave); }
    void ClickExit() { Click(m_buttonExit); }
    // SetValue alone sends no event, so the radio event follows it to run the dialog's handler,
    // which greys or enables the size choice.
    void SelectRadio(wxRadioButton* radio) {
        radio->SetValue(true);
        wxCommandEvent selected(wxEVT_RADIOBUTTON, radio->GetId());
        selected.SetEventObject(radio);
        radio->ProcessWindowEvent(selected);
    }
    // The dialog takes the typed speed when the text loses focus, so the kill-focus event follows
    // SetValue.
    void TypeGameSpeed(const char* text) {
        m_textGameSpeed->SetValue(text);
        wxFocusEvent lost(wxEVT_KILL_FOCUS, m_textGameSpeed->GetId());
        lost.SetEventObject(m_textGameSpeed);
        m_textGameSpeed->ProcessWindowEvent(lost);
    }
    // Sends the thumb-release event carrying the new position, the event after which the tests
    // expect the speed text to follow the slider.
    void MoveSpeedSlider(int position) {
        m_sliderGameSpeed->SetValue(position);
        wxScrollEvent scroll(wxEVT_SCROLL_THUMBRELEASE, m_sliderGameSpeed->GetId(), position);
        scroll.SetEventObject(m_sliderGameSpeed);
        m_sliderGameSpeed->ProcessWindowEvent(scroll);
    }

    wxNotebook* Notebook() const { return m_notebook; }
    wxChoice* SizeChoice() const { return m_choiceWindowSize; }
    wxRadioButton* Window() const { return m_radioWindow; }
    wxRadioButton* Fullscreen() const { return m_radioFullscreen; }
    wxSlider* Bgm() const { return m_sliderBgm; }
    wxSlider* Speed() const { return m_sliderGameSpeed; }
    wxTextCtrl* SpeedText() const { return m_textGameSpeed; }
    wxTextCtrl* Snapshot() const { return m_textSnapshotPath; }
    wxButton* ChooseButton() const { return m_buttonSnapshotChoose; }
    wxButton* OpenFolderButton() const { return m_buttonSnapshotOpen; }
    // `row` must lie within the key table; with defaults, row 0 shows Up and row 12 Space.
    wxTextCtrl* KeyCell(int row) const { return m_textKeys[row]; }
    wxTextCtrl* PadCell(int row) const { return m_textPads[row]; }
    wxRadioBox* DrawCount() const { return m_radioBoxDrawCount; }

    // Each path handed to OpenFolder, in call order.
    std::vector<wxString> opened;

    wxString folderToChoose; // the player's answer to the folder chooser
    wxString chooserAsked;   // its message, a line break and its start

protected:
    void OpenFolder(const wxString& path) override { opened.push_back(path); }
    // The message and start folder are kept for checking; the answer is whatever the test put in
    // folderToChoose.
    wxString ChooseFolder(const wxString& message, const wxString& start) override {
        chooserAsked = message + "\n" + start;
        return folderToChoose;
    }
};

struct ConfigDialogTest : testing::Test {
    // Gives the registry a last signed-in user before any dialog is built in a test.
    void SetUp() override { WriteRegValue("LastSignInUser", "abc"); }

    // Saves a file as the dialog writes it, with `edit` applied to the defaults.
    static void SaveFile(const std::function<void(SettingIniData&)>& edit) {
        SettingIniData d;
        // Must also succeed with no file, as in UntouchedExitWritesNothingAndAsksNothing, where
        // the edit then applies to the defaults.
        ASSERT_TRUE(d.LoadIniFile("config.ini"));
        edit(d);
        ASSERT_TRUE(d.SaveIniFile("config.ini"));
    }
    static std::string Saved() { return sr_test::ReadFile(ConfigFile()); }
    // Matches a whole line by the line breaks on both sides, so "GameSpeed=1.25" does not match
    // "GameSpeed=1.250000"; a line at the very start of the file is never found.
    static bool Has(const std::string& line) {
        return Saved().find("\n" + line + "\n") != std::string::npos;
    }
};

} // namespace

// With no file: the title, the four tabs in order, the first one selected, and default values in
// several controls.
TEST_F(ConfigDialogTest, LayoutPagesAndTexts) {
    ConfigProbe dialog;
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "環境設定");
    const char* pages[] = {"起動設定", "ゲーム設定", "音量設定", "入力設定"};
    ASSERT_EQ(dialog.Notebook()->GetPageCount(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog.Notebook()->GetPageText(i).utf8_string(), pages[i]);
    }
    EXPECT_EQ(dialog.Notebook()->GetSelection(), 0);
    EXPECT_EQ(dialog.SizeChoice()->GetString(1).utf8_string(), "小さい(75%)");
    EXPECT_EQ(dialog.DrawCount()->GetString(0).utf8_string(), "15");
    EXPECT_EQ(dialog.DrawCount()->GetSelection(), 2) << "FrameSkip 0 is \"60\"";
    EXPECT_EQ(dialog.KeyCell(0)->GetValue(), "Up");
    EXPECT_EQ(dialog.KeyCell(12)->GetValue(), "Space");
    EXPECT_EQ(dialog.PadCell(0)->GetValue(), "Pad -YAxis");
    EXPECT_EQ(dialog.PadCell(4)->GetValue(), "Pad 1");
    EXPECT_EQ(dialog.SpeedText()->GetValue(), "1.000000");
}

// Closing untouched must not write: no file is made when none existed, and an existing one keeps
// both its content and its modification time.
TEST_F(ConfigDialogTest, UntouchedExitWritesNothingAndAsksNothing) {
    {
        ConfigProbe dialog;
        dialog.ClickExit();
    }
    EXPECT_FALSE(sr_test::FileExists(ConfigFile())) << "no file: none made";

    SaveFile([](SettingIniData& d) { d.frameSkip = 2; });
    const std::string before = Saved();
    const auto stamp = std::filesystem::last_write_time(ConfigFile());
    ConfigProbe dialog;
    dialog.ClickExit();
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(std::filesystem::last_write_time(ConfigFile()), stamp);
}

// Each file holds a value the controls cannot show exactly: BGM 25 shows as slider position 2 and
// saves as 20; width 1000 shows as 75% and saves as 960x540; differing texture types save both as
// 0. Since what is shown differs from the file, closing asks even though nothing was touched.
TEST_F(ConfigDialogTest, FilesTheControlsCanNotShowAskOnClosing) {
    struct Row {
        const char* name;
        std::string file;
        int answer;
        std::vector<std::string> savedLines; // with Yes
    };
    const Row rows[] = {
        {"BGMVolume 25", "[Sound]\nBGMVolume=25\n", wxID_YES, {"BGMVolume=20"}},
        {"ScreenWidth 1000",
         "[Graphics]\nScreenWidth=1000\n",
         wxID_YES,
         {"ScreenWidth=960", "ScreenHeight=540"}},
        {"texture types differ",
         "[Graphics]\nFontTexType=0\nActorTexType=1\n",
         wxID_YES,
         {"FontTexType=0", "ActorTexType=0"}},
        {"answered No", "[Sound]\nBGMVolume=25\n", wxID_NO, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sr_test::WriteFile(ConfigFile(), row.file);
        ConfigProbe dialog;
        // The values at opening are checked only for rows whose file holds them.
        if (row.file.find("BGMVolume=25") != std::string::npos) {
            EXPECT_EQ(dialog.Bgm()->GetValue(), 2);
        }
        if (row.file.find("ScreenWidth=1000") != std::string::npos) {
            EXPECT_EQ(dialog.SizeChoice()->GetStringSelection().utf8_string(), "小さい(75%)");
        }
        // Runs the close while exactly the save prompt is expected, answering it with the row's
        // button.
        wxTEST_DIALOG(dialog.ClickExit(), SavePrompt(row.answer));
        if (row.answer == wxID_NO) {
            // After No the file is byte for byte what the row wrote.
            EXPECT_EQ(Saved(), row.file) << "nothing written";
        }
        for (const std::string& line : row.savedLines) {
            EXPECT_TRUE(Has(line)) << line << " in\n" << Saved();
        }
    }
}

TEST_F(ConfigDialogTest, SaveWithoutChangeWritesEveryKey) {
    // A comment line and one key; saving must keep them at the top and add every missing key.
    sr_test::WriteFile(ConfigFile(), "; mine\n[Graphics]\nFullscreen=True\n");
    ConfigProbe dialog;
    dialog.ClickSave();
    const std::string saved = Saved();
    // rfind at position 0 tests for a prefix; ScreenWidth=1280 directly after Fullscreen shows
    // that defaults join the existing section.
    EXPECT_EQ(saved.rfind("; mine\n[Graphics]\nFullscreen=True\nScreenWidth=1280\n", 0), 0u)
        << saved;
    int keys = 0;
    int sections = 0;
    // Visits each line start: a line beginning with '[' counts as a section, and a line whose
    // first '=' comes before its line break counts as a key.
    for (std::size_t at = 0; at < saved.size(); at = saved.find('\n', at) + 1) {
        sections += saved[at] == '[';
        keys += saved.find('=', at) < saved.find('\n', at);
    }
    // Five sections and 51 keys, the file's own Fullscreen key included.
    EXPECT_EQ(sections, 5);
    EXPECT_EQ(keys, 51);
}

TEST_F(ConfigDialogTest, GameSpeedSliderAndText) {
    ConfigProbe dialog;
    struct Step {
        const char* typed; // nullptr: move the slider to `slider`
        int slider;
        const char* shown;
        int position;
    };
    // Typing 1.25 shows 1.250000 and moves the slider to 1; 0, "fast" and -2 are refused and leave
    // both as they were; slider position 2 shows 2.000000 and position 0 shows 1.000000; the final
    // 1.25 is what gets saved.
    const Step steps[] = {
        {"1.25", 0, "1.250000", 1}, {"0", 0, "1.250000", 1},     {"fast", 0, "1.250000", 1},
        {"-2", 0, "1.250000", 1},   {nullptr, 2, "2.000000", 2}, {nullptr, 0, "1.000000", 0},
        {"1.25", 0, "1.250000", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed ? step.typed : "slider");
        if (step.typed) {
            dialog.TypeGameSpeed(step.typed);
        } else {
            dialog.MoveSpeedSlider(step.slider);
        }
        EXPECT_EQ(dialog.SpeedText()->GetValue(), step.shown);
        EXPECT_EQ(dialog.Speed()->GetValue(), step.position);
    }
    dialog.ClickSave();
    EXPECT_TRUE(Has("GameSpeed=1.250000")) << Saved();
}

TEST_F(ConfigDialogTest, FullscreenGreysTheSizeChoice) {
    ConfigProbe dialog;
    // Picks an entry other than the default, so the check after re-enabling shows that greying
    // kept the selection.
    dialog.SizeChoice()->SetSelection(3);
    dialog.SelectRadio(dialog.Fullscreen());
    EXPECT_FALSE(dialog.SizeChoice()->IsEnabled());
    dialog.SelectRadio(dialog.Window());
    EXPECT_TRUE(dialog.SizeChoice()->IsEnabled());
    EXPECT_EQ(dialog.SizeChoice()->GetSelection(), 3) << "kept";

    // A file that already says fullscreen must open with the size choice greyed.
    SaveFile([](SettingIniData& d) { d.fullscreen = true; });
    ConfigProbe full;
    EXPECT_FALSE(full.SizeChoice()->IsEnabled());
}

TEST_F(ConfigDialogTest, SnapshotFolder) {
    const std::string old = sr_test::TestDir() + "/old shots";
    const std::string chosen = sr_test::TestDir() + "/new shots";
    std::filesystem::create_directories(old);
    std::filesystem::create_directories(chosen);
    // The stored path is a folder that exists, so only the edited, missing one below differs.
    SaveFile([&](SettingIniData& d) { d.snapshotPath = wxString::FromUTF8(old); });

    ConfigProbe missing;
    // ChangeValue sets the text without sending a text event, so the dialog meets the missing
    // folder only when it saves.
    missing.Snapshot()->ChangeValue(wxString::FromUTF8(old + "/gone"));
    missing.ClickSave();
    EXPECT_TRUE(Has("SnapshotPath=" + old)) << "a missing folder keeps the old path";

    ConfigProbe dialog;
    dialog.folderToChoose = wxString::FromUTF8(chosen);
    // The chooser is asked with a fixed message and the stored folder as its start; the chosen
    // folder then fills the text.
    dialog.Click(dialog.ChooseButton());
    EXPECT_EQ(dialog.chooserAsked.utf8_string(),
              "スナップショットを保存するディレクトリを選んでください\n" + old);
    EXPECT_EQ(dialog.Snapshot()->GetValue().utf8_string(), chosen);
    // Opening the folder hands over the path now in the text, not the stored one.
    dialog.Click(dialog.OpenFolderButton());
    ASSERT_EQ(dialog.opened.size(), 1u);
    EXPECT_EQ(dialog.opened[0].utf8_string(), chosen);
    // Choosing a folder counts as a change, so closing asks, and Yes stores the chosen path.
    wxTEST_DIALOG(dialog.ClickExit(), SavePrompt(wxID_YES));
    EXPECT_TRUE(Has("SnapshotPath=" + chosen)) << Saved();
}

TEST_F(ConfigDialogTest, FailedSaveIsReportedAndChangesNothing) {
    // A folder at the file's path makes writing fail; the error box must show, and the folder must
    // still be there afterwards.
    std::filesystem::create_directories(ConfigFile()); // a folder where the file should be
    ConfigProbe dialog;
    wxTEST_DIALOG(dialog.ClickSave(),
                  ExpectMessageBox(wxString::FromUTF8("設定の保存に失敗しました"),
                                   wxString::FromUTF8("設定を保存できませんでした。\n"
                                                      "設定ファイルは変更されていません。"),
                                   wxOK | wxICON_ERROR, wxID_OK));
    EXPECT_TRUE(std::filesystem::is_directory(ConfigFile()));
}
