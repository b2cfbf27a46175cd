// The launcher's installation check: the files it can't run without and the
// installed version. Kept apart from the window so that it can be tested
// without a display.
#pragma once

#include <wx/string.h>

struct InstallLayout {
    wxString startFolder;  // working directory when the check ran
    wxString docFolder;    // start folder + "/doc"
    wxString caBundlePath; // full path of "doc/cacert.pem"
    wxString updaterPath;  // start folder + "/updater.exe"
    wxString gamePath;     // where "game.exe" was found
    wxString version;      // machine-wide "Version"
};

// Searches "game.exe" in the folder "game", then in ".", both relative to the
// current working directory. True and the path of the first one that exists.
bool FindGameExecutable(wxString& path);

// Runs the check in order: CA bundle, updater, game executable (whose folder
// then becomes the working directory), installed version. Returns 0 when all
// is there, 0x52 for a missing file, 0x51 for a missing version. `layout` is
// filled as far as the check got.
int CheckInstallation(InstallLayout& layout);

// The optional local notice page "doc/notice.html"; `path` is set whether or
// not it exists. True when it exists.
bool FindLocalNoticePage(const InstallLayout& layout, wxString& path);
