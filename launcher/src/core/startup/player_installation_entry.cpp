/*
 * Decides where the launcher runs. A non-shared installation stays put. A shared one may first
 * prepare the player's own installation and then makes it the working directory, with any failure
 * text reported through `why`.
 */
#include "launcher/src/core/startup/player_installation_entry.h"

#include "common/player_installation.h"

#include <filesystem>
#include <wx/filefn.h>
#include <wx/log.h>

InstallationEntry EnterPlayerInstallation(const std::string& programFolder, bool mayMake,
                                          wxString& why) {
    if (!sr::IsSharedInstallation(programFolder)) {
        return InstallationEntry::kOwnFolder;
    }
    const std::string own = sr::PlayerInstallationFolder();
    // Without mayMake the preparation is skipped, so only an installation already present can be
    // entered. kReady, kMade and kRemade all fall through to entering it.
    if (mayMake) {
        std::string reason;
        switch (sr::PreparePlayerInstallation(programFolder, own, reason)) {
        case sr::PlayerInstallation::kReady:
            break;
        case sr::PlayerInstallation::kMade:
            wxLogStatus("made the player's installation \"%s\" from \"%s\"", own, programFolder);
            break;
        case sr::PlayerInstallation::kRemade:
            wxLogStatus("made the player's installation \"%s\" again: \"%s\" ships another "
                        "version",
                        own, programFolder);
            break;
        case sr::PlayerInstallation::kFailed:
            why = wxString::FromUTF8(reason);
            wxLogStatus("the player's installation \"%s\" could not be made: %s", own, reason);
            return InstallationEntry::kFailed;
        }
    }
    std::error_code error;
    // An empty folder name, a path that is not a directory (a filesystem error also counts as not
    // a directory) or a failed change of directory all end in kFailed.
    if (own.empty() || !std::filesystem::is_directory(own, error) ||
        !wxSetWorkingDirectory(wxString::FromUTF8(own))) {
        why = wxString::FromUTF8("no installation at \"" + own + "\"");
        wxLogStatus("the player's installation \"%s\" can't be entered", own);
        return InstallationEntry::kFailed;
    }
    return InstallationEntry::kEntered;
}
