// The settings window's rules that need no window: what each control shows
// for a settings model, what the model becomes from the controls, the game
// speed's slider and text, and what closing the window does.
//
// Values the file may hold but no control can show (a "FrameSkip" of 7, a
// volume of 500, an unknown key code) are shown as a sensible choice and
// written back unchanged unless the player picks another choice: the form
// remembers what it showed, and a control still showing that keeps the
// file's value.
#pragma once

#include "launcher/src/core/settings/setting_ini_data.h"

#include <wx/string.h>

#include <array>

// The state of every control of the window.
struct ConfigForm {
    bool fullscreen = false;
    int sizeChoice = 2;  // 0 "すごく小さい(50%)" .. 4 "すごく大きい(150%)"
    int screenSaver = 1; // 0 "有効", 1 "無効"
    int drawCount = 2;   // 0 "15", 1 "30", 2 "60"
    int texture = 1;     // 0 "かるい", 1 "きれい"
    int movie = 1;       // 0 "かるい", 1 "きれい"
    wxString snapshotPath;
    int minimap = 2;   // 0 "ひだり", 1 "ちゅうおう", 2 "みぎ"
    int ruby = 0;      // 0 "する", 1 "しない"
    int voiceWait = 0; // 0 "する", 1 "しない"
    bool iDashSkewSwap = false;
    bool hudFull = true; // "フルHDD"; "ミニHUD" is its negation
    bool equipAlways = true;
    std::array<int, 4> volumes{2, 4, 8, 8}; // slider positions 0..10: BGM, SE, voice, ADV voice
    float gameSpeed = 1.0f;
    std::array<int, kBindingCount> keyCodes = kDefaultKeyCodes;
    std::array<int, kBindingCount> padCodes = kDefaultPadCodes;
};

// The controls for a model.
ConfigForm FormFromModel(const SettingIniData& model);

// `model` with the fields the controls edit taken from `form`; `shown` is
// what FormFromModel(model) gave, so untouched stand-ins keep the file's
// values. Fields without a control are kept. A snapshot path that names no
// existing folder is ignored.
SettingIniData ModelFromForm(const SettingIniData& model, const ConfigForm& shown,
                             const ConfigForm& form);

// Window size choice <-> size.
int SizeChoiceOfWidth(int screenWidth);
ScreenSize SizeOfChoice(int choice);

// Game speed: the slider has three positions (1.0, 1.5, 2.0).
int GameSpeedSliderPosition(float speed);
float GameSpeedOfSlider(int position);
// "%f": 1.25 -> "1.250000".
wxString GameSpeedText(float speed);
// The speed after the player typed `text` over `current`: the leading number
// when it is above 0, else `current`.
float TypedGameSpeed(const wxString& text, float current);

// What closing the window does, given whether the controls differ from the
// model and whether "保存" was pressed.
enum class CloseAction { kClose, kSaveAndClose, kAskThenClose };
CloseAction DecideClose(bool changed, bool saveRequested);
