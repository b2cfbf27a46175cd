// The installed game's version: the machine-wide text value "Version" of
// HKEY_LOCAL_MACHINE\SOFTWARE\Hollowpeak\Stonereach\, written by the
// installation and by the updater, shown in the launcher's title.
#pragma once

#include <wx/string.h>

// True and the version when the key and the value exist and can be read as
// UTF-8 text; false (text untouched) otherwise.
bool ReadInstalledVersion(wxString& version);
