// How the launcher hands over to the updater. The updater rewrites the
// installation (the game's files and the machine-wide "Version" beside them),
// so it needs write access to it. When the player has that (an installation
// of their own), the updater starts directly, with the launcher's path to
// start it again when it ends. When the installation belongs to someone else
// (a system-wide package), the updater starts elevated (platform/elevation.h),
// by the installation's "update-installation" entry, which the package's
// polkit policy names; that entry begins in the installation folder, where
// the updater finds the game, as the elevation starts programs in the
// owner's home.
// The elevated updater gets no path to start again: it would start the
// launcher as the installation's owner, with the owner's per-user values,
// instead of as the player, who starts the game again from the desktop.
#pragma once

#include <vector>
#include <wx/string.h>

// The entry that the polkit policy allows to run elevated, in the installation.
inline constexpr char kElevatedUpdaterEntry[] = "update-installation";

// The updater's argument vector (program first): for an installation that
// isn't writable, the elevated entry alone, to be run elevated.
std::vector<wxString> UpdaterCommand(const wxString& installFolder, const wxString& updaterPath,
                                     const wxString& ownPath, bool installationWritable);

// Starts `command` without waiting (an argument vector: no shell sees the
// paths) and logs it. The process id, 0 when it could not be started.
long StartUpdaterCommand(const std::vector<wxString>& command);

// True when this process may write what an update writes: the installation
// folder, its "game" folder and the machine-wide key (a missing one: the
// folder it would be created in).
bool InstallationWritable(const wxString& installFolder);
