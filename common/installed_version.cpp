/*
 * Reads and writes the installed version as a UTF-8 text value under one machine-wide registry
 * key, and looks for the game executable in two folders relative to the working directory.
 */
#include "common/installed_version.h"

#include "platform/registry.h"

#include <string>
#include <wx/filename.h>

namespace {

const char kInstallKey[] = "SOFTWARE\\Hollowpeak\\Stonereach\\";

} // namespace

bool ReadInstalledVersion(wxString& version) {
    const platform::RegKey key(platform::RegHive::kLocalMachine, kInstallKey);
    std::string utf8;
    if (!key.Exists() || !key.QueryText("Version", utf8)) {
        return false;
    }
    const wxString text = wxString::FromUTF8(utf8.data(), utf8.size());
    // wxString::FromUTF8 gives an empty string for invalid UTF-8, so an empty result from
    // non-empty bytes marks bad text, while a stored empty value still reads as an empty version.
    if (text.empty() && !utf8.empty()) {
        return false; // not UTF-8
    }
    version = text;
    return true;
}

bool WriteInstalledVersion(const wxString& version) {
    const platform::RegKey key(platform::RegHive::kLocalMachine, kInstallKey);
    return key.Create() && key.SetText("Version", version.utf8_string());
}

bool FindGameExecutableNamed(const wxString& name, wxString& path) {
    wxString trimmed = name;
    trimmed.Trim(true).Trim(false);
    for (const char* folder : {"game", "."}) {
        const wxString candidate = wxFileName(folder, trimmed).GetFullPath();
        if (!trimmed.empty() && wxFileName::FileExists(candidate)) {
            path = candidate;
            return true;
        }
    }
    return false;
}
