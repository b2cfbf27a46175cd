// The installed game's version: the machine-wide text value "Version" of
// HKEY_LOCAL_MACHINE\SOFTWARE\Hollowpeak\Stonereach\, written by the
// installation and by the updater, shown in the launcher's title.
#pragma once

#include <wx/string.h>

// True and the version when the key and the value exist and can be read as
// UTF-8 text; false (text untouched) otherwise.
bool ReadInstalledVersion(wxString& version);

// Records the installed version (the updater, after a patch changed the game):
// creates the key when missing. False when the store refuses the write.
bool WriteInstalledVersion(const wxString& version);

// The game executable `name` (blanks around it ignored) in the folder "game",
// then in ".", both relative to the working directory; false when neither
// holds it.
bool FindGameExecutableNamed(const wxString& name, wxString& path);
