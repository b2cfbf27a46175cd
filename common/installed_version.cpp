#include "common/installed_version.h"

#include "platform/registry.h"

#include <string>

bool ReadInstalledVersion(wxString& version) {
    const platform::RegKey key(platform::RegHive::kLocalMachine,
                               "SOFTWARE\\Hollowpeak\\Stonereach\\");
    std::string utf8;
    if (!key.Exists() || !key.QueryText("Version", utf8)) {
        return false;
    }
    const wxString text = wxString::FromUTF8(utf8.data(), utf8.size());
    if (text.empty() && !utf8.empty()) {
        return false; // not UTF-8
    }
    version = text;
    return true;
}
