/*
 * Checks that the launcher's installation is complete, relative to the working directory at the
 * time of the call. It fills an InstallLayout step by step and stops at the first missing piece.
 */
#include "launcher/src/core/startup/install_check.h"

#include "common/app_error.h"
#include "common/installed_version.h"

#include <wx/filefn.h>
#include <wx/filename.h>

bool FindGameExecutable(wxString& path) {
    return FindGameExecutableNamed("game.exe", path);
}

int CheckInstallation(InstallLayout& layout) {
    // This is read before wxSetWorkingDirectory below moves into the game's folder, so startFolder
    // keeps the original for later use.
    layout.startFolder = wxGetCwd();
    layout.docFolder = layout.startFolder + wxFILE_SEP_PATH + "doc";
    // The relative path is stored before the existence check, so a failure still records where the
    // bundle was looked for. It is made absolute only once found.
    wxFileName caBundle(layout.docFolder, "cacert.pem");
    layout.caBundlePath = caBundle.GetFullPath();
    if (!caBundle.FileExists()) {
        return sr::kErrInstallFileMissing;
    }
    caBundle.MakeAbsolute();
    layout.caBundlePath = caBundle.GetFullPath();

    layout.updaterPath = layout.startFolder + wxFILE_SEP_PATH + "updater.exe";
    if (!wxFileName::FileExists(layout.updaterPath)) {
        return sr::kErrInstallFileMissing;
    }

    if (!FindGameExecutable(layout.gamePath)) {
        return sr::kErrInstallFileMissing;
    }
    // From here on "game" and "." mean the game's folder: the version check and
    // the game start search again from there.
    wxFileName game(layout.gamePath);
    game.MakeAbsolute();
    layout.gamePath = game.GetFullPath();
    wxSetWorkingDirectory(game.GetPath());

    if (!ReadInstalledVersion(layout.version)) {
        return sr::kErrVersionMissing;
    }
    return 0;
}

bool FindLocalNoticePage(const InstallLayout& layout, wxString& path) {
    path = wxFileName(layout.docFolder, "notice.html").GetFullPath();
    return wxFileName::FileExists(path);
}
