/*
 * Loads and saves the settings model as INI text through IndiDocument. VisitFields lists every key
 * once with its field, and the same list drives both Reader and Writer, so load and save cannot
 * disagree on keys. Loading starts from defaults and overwrites only the keys found. Saving
 * re-reads the current file, edits the listed keys in place, refuses to write when a read-back
 * misses a value, and replaces the file atomically.
 */
#include "launcher/src/core/settings/setting_ini_data.h"

#include "launcher/src/core/settings/ini_document.h"
#include "launcher/src/core/user_folders.h"
#include "platform/atomic_file.h"
#include "platform/folder_handle.h"
#include "platform/path.h"
#include "platform/special_folders.h"

#include <wx/filename.h>

#include <charconv>
#include <climits>
#include <limits>
#include <optional>
#include <string>
#include <tuple>

namespace {

// Calls `visit(section, key, field)` for every key in file order.
template <class Model, class Visitor> void VisitFields(Model& d, Visitor&& visit) {
    // Set appends a missing section at the end, so this order decides the layout of a file written
    // from scratch.
    visit("Graphics", "Fullscreen", d.fullscreen);
    visit("Graphics", "ScreenWidth", d.screenWidth);
    visit("Graphics", "ScreenHeight", d.screenHeight);
    visit("Graphics", "ScreenSaverCancel", d.screenSaverCancel);
    visit("Graphics", "FrameSkip", d.frameSkip);
    visit("Graphics", "FontTexType", d.fontTexType);
    visit("Graphics", "ActorTexType", d.actorTexType);
    visit("Graphics", "MovieQuality", d.movieQuality);
    visit("Sound", "BGMVolume", d.bgmVolume);
    visit("Sound", "SEVolume", d.seVolume);
    visit("Sound", "VoiceVolume", d.voiceVolume);
    for (int i = 0; i < kBindingCount; ++i) {
        // Key names run from "Key-0" up to "Key-" followed by kBindingCount - 1.
        visit("Key", "Key-" + std::to_string(i), d.keyCode[i]);
    }
    for (int i = 0; i < kBindingCount; ++i) {
        visit("Key", "Pad-" + std::to_string(i), d.padCode[i]);
    }
    visit("GameConfig", "IDashSkewSwap", d.iDashSkewSwap);
    visit("GameConfig", "RemindSelect", d.remindSelect);
    visit("GameConfig", "ShowSukimaList", d.showSukimaList);
    visit("GameConfig", "HelpShowing", d.helpShowing);
    visit("GameConfig", "MinimapPosition", d.minimapPosition);
    visit("GameConfig", "GameSpeed", d.gameSpeed);
    visit("GameConfig", "HUDVerbose", d.hudVerbose);
    visit("GameConfig", "HUDEquipAlways", d.hudEquipAlways);
    visit("GameConfig", "SnapshotPath", d.snapshotPath);
    visit("Adventure", "VoiceVolume", d.advVoiceVolume);
    visit("Adventure", "VoiceWait", d.voiceWait);
    visit("Adventure", "ShowRuby", d.showRuby);
}

// Covers the same 25 fields as VisitFields, in a different order. The float gameSpeed is compared
// exactly.
auto Tie(const SettingIniData& d) {
    return std::tie(d.fullscreen, d.screenWidth, d.screenHeight, d.screenSaverCancel, d.frameSkip,
                    d.fontTexType, d.actorTexType, d.movieQuality, d.bgmVolume, d.seVolume,
                    d.voiceVolume, d.keyCode, d.padCode, d.iDashSkewSwap, d.remindSelect,
                    d.showSukimaList, d.helpShowing, d.minimapPosition, d.advVoiceVolume,
                    d.hudVerbose, d.hudEquipAlways, d.voiceWait, d.showRuby, d.gameSpeed,
                    d.snapshotPath);
}

// The number at the start of `text` (a sign, then digits), as from_chars
// reads it; 0 when there is none.
template <class Number> Number LeadingNumber(const std::string& text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars does not accept a leading '+', so it is skipped here: "+5" reads as 5.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    Number value{};
    const std::from_chars_result result = std::from_chars(begin, end, value);
    // "99999999999999999999" gives the type's max. Text starting with '-' gives its lowest.
    if (result.ec == std::errc::result_out_of_range) {
        return begin != end && *begin == '-' ? std::numeric_limits<Number>::lowest()
                                             : std::numeric_limits<Number>::max();
    }
    // "12abc" gives 12, and "abc" gives 0.
    return result.ec == std::errc() ? value : Number{};
}

struct Reader {
    const sr::IniDocument& doc;

    template <class Field>
    void operator()(const char* section, const std::string& key, Field& field) const {
        if (const std::optional<std::string> text = doc.Find(section, key.c_str())) {
            Read(*text, field);
        }
    }
    // Only the exact text "True" counts as true; "true" and "1" read as false.
    static void Read(const std::string& text, bool& field) { field = text == "True"; }
    static void Read(const std::string& text, int& field) {
        const long long value = LeadingNumber<long long>(text);
        // Clamped to int first: "3000000000" gives INT_MAX.
        field = static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
    }
    static void Read(const std::string& text, float& field) { // only "GameSpeed"
        const float speed = static_cast<float>(LeadingNumber<double>(text));
        // Zero, negative or unreadable text gives 1.5.
        field = speed > 0 ? speed : 1.5f;
    }
    static void Read(const std::string& text, wxString& field) { // only "SnapshotPath"
        const wxString path = wxString::FromUTF8(text);
        // A folder that does not exist leaves the default that LoadIniFile set from
        // DefaultSnapshotPath.
        if (!path.empty() && wxFileName::DirExists(path)) {
            field = path;
        }
    }
};

struct Writer {
    sr::IniDocument& doc;

    template <class Field>
    void operator()(const char* section, const std::string& key, const Field& field) const {
        // Every listed key is set on each save, unchanged ones included, so a file missing keys
        // gets all of them.
        doc.Set(section, key, Text(field));
    }
    static std::string Text(bool field) { return field ? "True" : "False"; }
    static std::string Text(int field) { return std::to_string(field); }
    // Fixed notation with six decimals: 1.5 becomes "1.500000", the same text that GameSpeedText
    // shows.
    static std::string Text(float field) {
        char buffer[64];
        const std::to_chars_result result =
            std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(field),
                          std::chars_format::fixed, 6);
        return std::string(buffer, result.ptr);
    }
    static std::string Text(const wxString& field) { return std::string(field.utf8_str()); }
};

bool SettingsFilePath(const wxString& fileName, platform::Path& folder, platform::Path& path) {
    wxString userFolder;
    // Without a user folder, both load and save fail.
    if (!GetLastUserFolder(userFolder)) {
        return false;
    }
    folder = platform::PathFromWx(userFolder);
    path = folder / platform::PathFromWx(fileName);
    return true;
}

// Follows a link: the settings file may be one.
bool FileExists(const platform::Path& path, platform::EntryInfo& info) {
    return platform::LookAt(path, info, true);
}

} // namespace

bool operator==(const SettingIniData& a, const SettingIniData& b) {
    return Tie(a) == Tie(b);
}

bool operator!=(const SettingIniData& a, const SettingIniData& b) {
    return !(a == b);
}

wxString DefaultSnapshotPath() {
    const platform::Path pictures = platform::GetSpecialFolder(platform::SpecialFolder::kPictures);
    // Falls back to a relative folder when there is no pictures folder or it cannot be created.
    // The trailing empty component makes the text end in a separator.
    if (pictures.empty() || !platform::MakeFolders(pictures, 0755)) {
        return platform::ToWx(platform::Path(".") / "snapshot" / ""); // a folder: "./snapshot/"
    }
    return platform::ToWx(pictures / "KestrelmarkUMV");
}

bool SettingIniData::LoadIniFile(const wxString& fileName) {
    platform::Path folder;
    platform::Path path;
    if (!SettingsFilePath(fileName, folder, path)) {
        return false;
    }
    *this = SettingIniData();
    snapshotPath = DefaultSnapshotPath();
    platform::EntryInfo info;
    std::string text;
    // A missing file parses as empty text, so loading succeeds with defaults. A file that exists
    // but cannot be read fails.
    if (FileExists(path, info) && !platform::ReadWholeFile(path, text)) {
        return false;
    }
    sr::IniDocument doc;
    if (!doc.Parse(std::move(text))) {
        return false;
    }
    VisitFields(*this, Reader{doc});
    return true;
}

bool SettingIniData::SaveIniFile(const wxString& fileName) const {
    platform::Path folder;
    platform::Path path;
    const std::string pathText = Writer::Text(snapshotPath);
    // Set takes one-line values only, so a path with CR or LF is refused before anything is read
    // or written.
    if (pathText.find_first_of("\r\n") != std::string::npos ||
        !SettingsFilePath(fileName, folder, path) || !platform::MakeFolders(folder, 0700)) {
        return false;
    }
    // The file as it is now, not as it was loaded: what others wrote since stays.
    platform::EntryInfo info;
    std::string text;
    const bool exists = FileExists(path, info);
    if (exists && !platform::ReadWholeFile(path, text)) {
        return false;
    }
    sr::IniDocument doc;
    if (!doc.Parse(std::move(text))) {
        return false;
    }
    VisitFields(*this, Writer{doc});
    // The document is not consistent when a fresh parse does not return some value that was just
    // set.
    if (!doc.Consistent()) {
        return false; // the file keeps what it has rather than lose a value
    }
    // An existing file keeps its permissions, and a new one gets 0600.
    const int mode = exists ? info.permissions : 0600;
    return platform::WriteFileAtomically(path, doc.Text().data(), doc.Text().size(), mode);
}
