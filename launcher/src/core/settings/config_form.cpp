/*
 * Converts between the settings model and the state of the window's controls, and holds the small
 * numeric mappings the window needs. FormFromModel builds the controls from a model. ModelFromForm
 * takes the original model, the form as first shown, and the edited form. Comparing the shown and
 * edited forms lets a value the controls cannot display survive unless the player moved that
 * control.
 */
#include "launcher/src/core/settings/config_form.h"

#include <wx/filename.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr int kSliderSteps = 10;       // volume sliders: 0..10, tens of the volume
constexpr int kGameSpeedPositions = 3; // 1.0, 1.5, 2.0

// "FrameSkip" 0, 1, 2 (60, 30, 15 draws) is shown by the choices "15", "30",
// "60" in reverse; the table maps either way.
constexpr std::array<int, 3> kFrameSkipOfChoice{2, 1, 0};

// A choice out of 0..highest for a model value; `fallback` for values outside it.
int Choice(int value, SettingRange range, int fallback) {
    // Subtracting range.lowest makes choice 0 the lowest model value. The fallback goes through
    // the same subtraction, so it is given as a model value.
    return InRangeOr(value, range, fallback) - range.lowest;
}

// The model value of a choice: the file's value when the control still shows
// the stand-in it was given, else the choice.
int Chosen(int modelValue, SettingRange range, int shownChoice, int choice) {
    // Example: a file value of 7 lies outside the range and was shown as some choice. If that
    // choice is still selected, 7 is written back. Any other choice c gives c + range.lowest.
    if (!IsInRange(modelValue, range) && choice == shownChoice) {
        return modelValue;
    }
    return choice + range.lowest;
}

int VolumePosition(int volume) {
    // Integer division truncates: 35 gives 3, 500 gives 10 after the clamp, and -20 gives -2,
    // clamped to 0.
    return std::clamp(volume / 10, 0, kSliderSteps);
}

int Volume(int modelVolume, int shownPosition, int position) {
    // Example: a file volume of 500 shows position 10. Leaving the slider at 10 keeps 500, and
    // moving it to 7 writes 70.
    if (!IsInRange(modelVolume, kVolumeRange) && position == shownPosition) {
        return modelVolume;
    }
    return position * 10;
}

} // namespace

int SizeChoiceOfWidth(int screenWidth) {
    // Adding 0.125 before scaling rounds to the nearest quarter step. Widths 640, 960, 1280, 1600
    // and 1920 give n = 2.5, 3.5, 4.5, 5.5 and 6.5, that is choices 0, 1, 2, 3 and 4.
    const float n = (static_cast<float>(screenWidth) / 1280.0f + 0.125f) * 4.0f;
    if (!(n < 6.0f)) { // n 6 and up: the largest
        return 4;
    }
    const int whole = static_cast<int>(n);
    return whole <= 2 ? 0 : whole - 2;
}

ScreenSize SizeOfChoice(int choice) {
    static constexpr std::array<float, 5> kFactors{0.5f, 0.75f, 1.0f, 1.25f, 1.5f};
    // A choice outside 0..4 gives 1280x720.
    const float factor = choice >= 0 && choice < 5 ? kFactors[choice] : 1.0f;
    return {static_cast<int>(factor * 1280.0f), static_cast<int>(factor * 720.0f)};
}

int GameSpeedSliderPosition(float speed) {
    // Speeds 1.0, 1.25, 1.5, 1.75 and 2.0 give positions 0.5, 1.0, 1.5, 2.0 and 2.5, that is
    // slider positions 0, 1, 1, 2 and 2. Anything below 0.75, and NaN, give 0.
    const float position = (speed - 1.0f + 0.25f) * 2.0f;
    if (!(position > 0.0f)) {
        return 0;
    }
    return position >= kGameSpeedPositions - 1 ? kGameSpeedPositions - 1
                                               : static_cast<int>(position);
}

float GameSpeedOfSlider(int position) {
    return static_cast<float>(position) * 0.5f + 1.0f;
}

wxString GameSpeedText(float speed) {
    return wxString::Format("%f", static_cast<double>(speed));
}

float TypedGameSpeed(const wxString& text, float current) {
    const std::string bytes = text.ToStdString(wxConvUTF8);
    // strtod reads the leading number in the C locale's way here: the text
    // field shows "%f" and the file stores it so, whatever the player's locale.
    const float typed = static_cast<float>(std::strtod(bytes.c_str(), nullptr));
    // "abc" reads as 0, "-1" is not above 0, and "inf" is not finite. Each of these keeps
    // `current`.
    return typed > 0.0f && std::isfinite(typed) ? typed : current;
}

CloseAction DecideClose(bool changed, bool saveRequested) {
    // A save request wins even when nothing changed.
    if (saveRequested) {
        return CloseAction::kSaveAndClose;
    }
    return changed ? CloseAction::kAskThenClose : CloseAction::kClose;
}

ConfigForm FormFromModel(const SettingIniData& m) {
    ConfigForm f;
    f.fullscreen = m.fullscreen;
    f.sizeChoice = SizeChoiceOfWidth(m.screenWidth);
    f.screenSaver = m.screenSaverCancel ? 1 : 0;
    // The ranged choice is mapped through the reversed table: FrameSkip 0 gives drawCount 2
    // ("60"), and FrameSkip 1 gives 1 ("30").
    f.drawCount = kFrameSkipOfChoice[Choice(m.frameSkip, kFrameSkipRange, 0)];
    f.texture = Choice(m.fontTexType, kTextureTypeRange, 1);
    f.movie = Choice(m.movieQuality, kTextureTypeRange, 1);
    f.snapshotPath = m.snapshotPath;
    f.iDashSkewSwap = m.iDashSkewSwap;
    f.minimap = Choice(m.minimapPosition, kMinimapPositionRange, 2);
    // The control is inverted: a true flag selects choice 0 ("する").
    f.ruby = m.showRuby ? 0 : 1;
    f.voiceWait = m.voiceWait ? 0 : 1;
    f.gameSpeed = m.gameSpeed;
    f.hudFull = m.hudVerbose;
    f.equipAlways = m.hudEquipAlways;
    f.volumes = {VolumePosition(m.bgmVolume), VolumePosition(m.seVolume),
                 VolumePosition(m.voiceVolume), VolumePosition(m.advVoiceVolume)};
    f.keyCodes = m.keyCode;
    f.padCodes = m.padCode;
    return f;
}

SettingIniData ModelFromForm(const SettingIniData& model, const ConfigForm& shown,
                             const ConfigForm& f) {
    SettingIniData m = model;
    m.fullscreen = f.fullscreen;
    const ScreenSize size = SizeOfChoice(f.sizeChoice);
    m.screenWidth = size.width;
    m.screenHeight = size.height;
    m.screenSaverCancel = f.screenSaver == 1;
    // The clamp keeps the table index within 0..2 whatever the control reports.
    const int frameChoice = kFrameSkipOfChoice[std::clamp(f.drawCount, 0, 2)];
    m.frameSkip = Chosen(model.frameSkip, kFrameSkipRange,
                         kFrameSkipOfChoice[std::clamp(shown.drawCount, 0, 2)], frameChoice);
    m.fontTexType = Chosen(model.fontTexType, kTextureTypeRange, shown.texture, f.texture);
    // ActorTexType has no control of its own. It follows the texture control but keeps its own
    // out-of-range file value.
    m.actorTexType = Chosen(model.actorTexType, kTextureTypeRange, shown.texture, f.texture);
    m.movieQuality = Chosen(model.movieQuality, kTextureTypeRange, shown.movie, f.movie);
    // An empty path, or one naming no existing folder, keeps the model's path.
    if (!f.snapshotPath.empty() && wxFileName::DirExists(f.snapshotPath)) {
        m.snapshotPath = f.snapshotPath;
    }
    m.iDashSkewSwap = f.iDashSkewSwap;
    m.minimapPosition =
        Chosen(model.minimapPosition, kMinimapPositionRange, shown.minimap, f.minimap);
    m.showRuby = f.ruby == 0;
    m.voiceWait = f.voiceWait == 0;
    m.gameSpeed = f.gameSpeed;
    m.hudVerbose = f.hudFull;
    m.hudEquipAlways = f.equipAlways;
    m.bgmVolume = Volume(model.bgmVolume, shown.volumes[0], f.volumes[0]);
    m.seVolume = Volume(model.seVolume, shown.volumes[1], f.volumes[1]);
    m.voiceVolume = Volume(model.voiceVolume, shown.volumes[2], f.volumes[2]);
    m.advVoiceVolume = Volume(model.advVoiceVolume, shown.volumes[3], f.volumes[3]);
    m.keyCode = f.keyCodes;
    m.padCode = f.padCodes;
    return m;
}
