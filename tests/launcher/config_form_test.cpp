/*
 * Tests the settings form's helpers without a window: width to size choice and back, the game
 * speed slider and typed text, and the close decision. It also runs the round trip from a loaded
 * model to the form and back. There, ModelFromForm gets the loaded model, the form as shown and
 * the form as edited. Its result must equal the loaded model with only the expected changes.
 */
#include "launcher/src/core/settings/config_form.h"
#include "tests/support/test_env.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

// Worked example: width 1000 gives (0.78125 + 0.125) * 4 = 3.625, truncated to 3, which is choice
// 1. 1919 gives 6, past 5, so choice 4. A negative width falls to choice 0.
TEST(ConfigForm, WindowSizeChoice) {
    // n = trunc((width / 1280 + 0.125) * 4): 2 or less, 3, 4, 5, more.
    const std::pair<int, int> widths[] = {{640, 0},  {700, 0},  {800, 1},  {960, 1},
                                          {1000, 1}, {1279, 2}, {1280, 2}, {1600, 3},
                                          {1500, 3}, {1919, 4}, {5000, 4}, {-7, 0}};
    for (const auto& [width, choice] : widths) {
        EXPECT_EQ(SizeChoiceOfWidth(width), choice) << width;
    }
    // Choice -1 lies outside 0 to 4 and comes back as 1280 x 720, the size of choice 2.
    const std::tuple<int, int, int> sizes[] = {{0, 640, 360},  {1, 960, 540},   {2, 1280, 720},
                                               {3, 1600, 900}, {4, 1920, 1080}, {-1, 1280, 720}};
    for (const auto& [choice, width, height] : sizes) {
        EXPECT_EQ(SizeOfChoice(choice).width, width) << choice;
        EXPECT_EQ(SizeOfChoice(choice).height, height) << choice;
    }
}

TEST(ConfigForm, GameSpeedSliderAndText) {
    // Positions split at 1.25 and 1.75: below 1.25 is 0, from 1.25 up to below 1.75 is 1, and 1.75
    // and above is 2.
    const std::pair<float, int> positions[] = {{1.0f, 0},  {1.25f, 1}, {1.5f, 1}, {1.74f, 1},
                                               {1.75f, 2}, {2.0f, 2},  {9.0f, 2}, {0.1f, 0}};
    for (const auto& [speed, position] : positions) {
        EXPECT_EQ(GameSpeedSliderPosition(speed), position) << speed;
    }
    EXPECT_EQ(GameSpeedOfSlider(0), 1.0f);
    EXPECT_EQ(GameSpeedOfSlider(1), 1.5f);
    EXPECT_EQ(GameSpeedOfSlider(2), 2.0f);
    EXPECT_EQ(GameSpeedText(1.25f), "1.250000");
    EXPECT_EQ(GameSpeedText(2.0f), "2.000000");

    // Typed text keeps a leading number ("3x" gives 3). Zero, a negative number, text with no
    // number and empty text give back the second argument, 1.5 here.
    const std::pair<const char*, float> typed[] = {{"1.25", 1.25f}, {"3x", 3.0f},   {"0", 1.5f},
                                                   {"-2", 1.5f},    {"fast", 1.5f}, {"", 1.5f}};
    for (const auto& [text, speed] : typed) {
        EXPECT_EQ(TypedGameSpeed(text, 1.5f), speed) << text;
    }
}

// When the second flag is set, the form saves and closes whatever the first flag is. When only the
// first is set, it asks before closing.
TEST(ConfigForm, CloseDecision) {
    EXPECT_EQ(DecideClose(false, false), CloseAction::kClose);
    EXPECT_EQ(DecideClose(true, false), CloseAction::kAskThenClose);
    EXPECT_EQ(DecideClose(false, true), CloseAction::kSaveAndClose);
    EXPECT_EQ(DecideClose(true, true), CloseAction::kSaveAndClose);
}

TEST(ConfigForm, ControlsBackToTheModel) {
    // A real folder, so the model's snapshot path exists; the row that types a missing folder
    // expects the model to keep this one.
    const std::string folder = sr_test::TestDir() + "/shots";
    std::filesystem::create_directories(folder);
    SettingIniData model;
    model.snapshotPath = wxString::FromUTF8(folder);
    struct Row {
        const char* name;
        std::function<void(SettingIniData&)> file;   // the model as loaded
        std::function<void(ConfigForm&)> player;     // what the player does
        std::function<void(SettingIniData&)> expect; // applied to the loaded model
    };
    // Leaves the model or form as it is, for rows with no change on that side.
    const auto nothing = [](auto&) {};
    const Row rows[] = {
        {"untouched defaults", nothing, nothing, nothing},
        {"BGM 25 shows 2 and reads back 20", [](auto& m) { m.bgmVolume = 25; }, nothing,
         [](auto& m) { m.bgmVolume = 20; }},
        {"width 1000 reads back 960 x 540", [](auto& m) { m.screenWidth = 1000; }, nothing,
         [](auto& m) {
             m.screenWidth = 960;
             m.screenHeight = 540;
         }},
        {"texture types differ", [](auto& m) { m.actorTexType = 0; }, nothing,
         [](auto& m) { m.actorTexType = 1; }},
        {"FrameSkip 7 kept while untouched", [](auto& m) { m.frameSkip = 7; }, nothing, nothing},
        {"FrameSkip 7 replaced when chosen", [](auto& m) { m.frameSkip = 7; },
         [](auto& f) { f.drawCount = 0; }, [](auto& m) { m.frameSkip = 2; }},
        {"MinimapPosition -1 kept", [](auto& m) { m.minimapPosition = -1; }, nothing, nothing},
        {"volume 500 kept", [](auto& m) { m.seVolume = 500; }, nothing, nothing},
        {"draw count 15", nothing, [](auto& f) { f.drawCount = 0; },
         [](auto& m) { m.frameSkip = 2; }},
        {"missing snapshot folder ignored", nothing,
         [](auto& f) { f.snapshotPath = "/no/such/folder"; }, nothing},
        {"radio boxes", nothing,
         [](auto& f) {
             f.screenSaver = 0;
             f.ruby = 1;
             f.voiceWait = 1;
             f.hudFull = false;
             f.texture = 0;
         },
         [](auto& m) {
             m.screenSaverCancel = false;
             m.showRuby = false;
             m.voiceWait = false;
             m.hudVerbose = false;
             m.fontTexType = 0;
             m.actorTexType = 0;
         }},
        {"captured codes", [](auto& m) { m.keyCode[3] = 500; }, [](auto& f) { f.padCodes[0] = 3; },
         [](auto& m) { m.padCode[0] = 3; }},
    };
    for (const Row& row : rows) {
        SettingIniData loaded = model;
        row.file(loaded);
        const ConfigForm shown = FormFromModel(loaded);
        ConfigForm form = shown;
        row.player(form);
        SettingIniData expected = loaded;
        row.expect(expected);
        // ModelFromForm also gets the shown form, so a value the player left as shown, such as
        // FrameSkip 7 or volume 500, stays as loaded instead of being replaced by what the control
        // reads back.
        EXPECT_TRUE(ModelFromForm(loaded, shown, form) == expected) << row.name;
    }
    // Values outside the controls' ranges still map to a control position: FrameSkip 7 shows draw
    // count 2, minimap position 9 shows 2, and font texture type -3 shows texture 1.
    SettingIniData odd = model;
    odd.frameSkip = 7;
    odd.minimapPosition = 9;
    odd.fontTexType = -3;
    const ConfigForm shown = FormFromModel(odd);
    EXPECT_EQ(shown.drawCount, 2) << "shown as \"60\"";
    EXPECT_EQ(shown.minimap, 2);
    EXPECT_EQ(shown.texture, 1);
}
