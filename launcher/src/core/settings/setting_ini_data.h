// The game's settings file "config.ini" in the signed-in user's folder, as a
// model with one field per key. The launcher never acts on these settings; it
// lets the player edit them and writes them back for the game's next start.
//
// Keys, in the order they are read and written (defaults in the fields'
// initialisers below):
//   [Graphics]   Fullscreen ScreenWidth ScreenHeight ScreenSaverCancel FrameSkip
//                FontTexType ActorTexType MovieQuality
//   [Sound]      BGMVolume SEVolume VoiceVolume
//   [Key]        Key-0 ... Key-13, then Pad-0 ... Pad-13
//   [GameConfig] IDashSkewSwap RemindSelect ShowSukimaList HelpShowing MinimapPosition
//                GameSpeed HUDVerbose HUDEquipAlways SnapshotPath
//   [Adventure]  VoiceVolume VoiceWait ShowRuby
// "VoiceVolume" of [Sound] and of [Adventure] are two independent values.
//
// Reading rules: a boolean is true exactly when its text is "True" (any other
// text, "true" included, is false); an integer is its leading decimal number
// (0 when there is none, saturated to the int range); "GameSpeed" is its
// leading number and becomes 1.5 when that is not above 0; "SnapshotPath"
// replaces the default only when it names an existing folder. Absent keys
// take their defaults. Writing: "True"/"False", decimal integers, "GameSpeed"
// with six decimals (1.5 -> "1.500000"), the path as it is, all UTF-8.
//
// Selections. The fields below choose from a fixed set; the file may hold
// anything, and the model keeps what it read and writes it back unchanged
// unless the field is assigned. Code that indexes by them or shows them goes
// through InRangeOr with the field's range:
//   frameSkip                          0..2   (0 "60", 1 "30", 2 "15" draws)
//   fontTexType actorTexType movieQuality 0..1 (0 light, 1 fine)
//   minimapPosition                    0..2   (left, centre, right)
//   bgmVolume seVolume voiceVolume advVoiceVolume 0..100 (the dialog writes tens)
//   keyCode[i]                         0..143 (index into the key-name table)
//   padCode[i]                         0..133 (buttons below 128, 128..133 the six axis directions)
//   screenWidth x screenHeight         one of kScreenSizes (other sizes are kept as read)
#pragma once

#include <wx/string.h>

#include <array>

// The name of the settings file in every user folder.
inline constexpr char kGameSettingsFileName[] = "config.ini";

struct SettingRange {
    int lowest;
    int highest;
};

constexpr SettingRange kFrameSkipRange{0, 2};
constexpr SettingRange kTextureTypeRange{0, 1}; // FontTexType, ActorTexType, MovieQuality
constexpr SettingRange kMinimapPositionRange{0, 2};
constexpr SettingRange kVolumeRange{0, 100};
constexpr SettingRange kKeyCodeRange{0, 143};
constexpr SettingRange kPadCodeRange{0, 133};

constexpr bool IsInRange(int value, SettingRange range) {
    return value >= range.lowest && value <= range.highest;
}

// `value` when it lies in `range`, else `fallback` (normally the field's default).
constexpr int InRangeOr(int value, SettingRange range, int fallback) {
    return IsInRange(value, range) ? value : fallback;
}

// The window sizes the settings offer, smallest first.
struct ScreenSize {
    int width;
    int height;
};
constexpr std::array<ScreenSize, 5> kScreenSizes{
    {{640, 360}, {960, 540}, {1280, 720}, {1600, 900}, {1920, 1080}}};

// One row per action of the input page: its keyboard and pad codes.
constexpr int kBindingCount = 14;
constexpr std::array<int, kBindingCount> kDefaultKeyCodes{120, 123, 125, 122, 30, 43, 29,
                                                          44,  15,  1,   16,  2,  56, 17};
constexpr std::array<int, kBindingCount> kDefaultPadCodes{128, 129, 130, 131, 0, 1, 2,
                                                          3,   6,   4,   7,   5, 9, 8};

struct SettingIniData {
    // [Graphics]
    bool fullscreen = false;
    int screenWidth = 1280;
    int screenHeight = 720;
    bool screenSaverCancel = true; // true: the screen saver is held off
    int frameSkip = 0;
    int fontTexType = 1;
    int actorTexType = 1;
    int movieQuality = 1;
    // [Sound]
    int bgmVolume = 20;
    int seVolume = 40;
    int voiceVolume = 80;
    // [Key]
    std::array<int, kBindingCount> keyCode = kDefaultKeyCodes;
    std::array<int, kBindingCount> padCode = kDefaultPadCodes;
    // [GameConfig], then [Adventure] "VoiceVolume" and the rest as the file's
    // order has them mixed
    bool iDashSkewSwap = false;
    bool remindSelect = true;   // no control: kept as read
    bool showSukimaList = true; // no control: kept as read
    bool helpShowing = true;    // no control: kept as read
    int minimapPosition = 2;
    int advVoiceVolume = 80; // [Adventure] VoiceVolume
    bool hudVerbose = true;  // true: full HUD
    bool hudEquipAlways = true;
    bool voiceWait = true; // [Adventure]
    bool showRuby = true;  // [Adventure]
    float gameSpeed = 1.0f;
    // Empty until loaded; loading sets the default folder (see
    // DefaultSnapshotPath) when the file names no existing folder.
    wxString snapshotPath;

    // Fills every field from `fileName` in the current user's folder (absent
    // keys and a missing file give the defaults). False, with the fields
    // untouched, when no user is signed in; false, with every field at its
    // default, when the file exists but can't be read.
    bool LoadIniFile(const wxString& fileName);

    // Writes every field into `fileName` in the current user's folder,
    // creating the folder if needed. The file is updated in place (other
    // sections, keys, comments and line ends stay as they are) and replaced
    // as a whole, atomically. False when no user is signed in, the file can't
    // be read or replaced, or the snapshot path holds a line break; the file
    // on disk is then unchanged.
    bool SaveIniFile(const wxString& fileName) const;
};

// Field by field; floats and the path compare exactly.
bool operator==(const SettingIniData& a, const SettingIniData& b);
bool operator!=(const SettingIniData& a, const SettingIniData& b);

// The pictures folder (created when missing) followed by "KestrelmarkUMV";
// "./snapshot/" when there is no pictures folder to be had.
wxString DefaultSnapshotPath();
