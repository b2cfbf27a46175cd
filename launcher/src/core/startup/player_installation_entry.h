// Where the launcher runs from. A launcher of a shared installation (the
// system package) moves into the player's own installation before it looks
// for its files, making it first when it is missing or was made from another
// shared version (see common/player_installation.h). Any other launcher stays
// in the folder it was started in.
#pragma once

#include <string>
#include <wx/string.h>

enum class InstallationEntry {
    kOwnFolder, // not a shared installation: nothing changed
    kEntered,   // the working directory is the player's installation now
    kFailed,    // the player's installation could not be made; `why` says why
};

// `programFolder`: the folder of the running launcher. `mayMake`: false for a
// command that runs without the single-instance lock, which only enters an
// installation that is already there.
InstallationEntry EnterPlayerInstallation(const std::string& programFolder, bool mayMake,
                                          wxString& why);
