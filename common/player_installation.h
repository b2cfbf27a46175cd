// A player's own installation of a shared one. A system package keeps the
// programs and a pristine copy of the game in a folder that only the package
// manager writes; nobody patches it. Each player plays from an installation
// of their own instead, made from the shared one at their first start, in
// "<user data>/<app folder>/installation":
//   game/               a copy of the shared game: the updater patches this one
//   registry/           the machine-wide values ("Version") of this copy
//   launcher, updater.exe, doc, ...
//                       links to the shared installation's other entries
//   shared-version      the shared version the copy was made from
// So updates need no administrator, and never change a file the package owns.
// The shared installation says what it is by its marker file, which holds the
// version it ships; when a package upgrade ships another version, the player's
// installation is made again from it.
//
// Both programs start in the player's installation (the launcher moves there,
// the updater is started there) and keep the machine-wide hive in it.
#pragma once

#include <string>

namespace sr {

// The file that marks a shared installation.
inline constexpr char kSharedInstallationMarker[] = "shared-installation";

// Whether `folder` is a shared installation (holds the marker).
bool IsSharedInstallation(const std::string& folder);

// Where this user's own installation of a shared one lives; empty when the
// user has no data folder.
std::string PlayerInstallationFolder();

// The machine-wide hive's root for a program in `programFolder`: the player's
// installation's "registry" when the program belongs to a shared
// installation, else empty (the hive lies beside the program, as always).
std::string PlayerMachineRegistryRoot(const std::string& programFolder);

enum class PlayerInstallation {
    kReady,  // there and made from the shared version
    kMade,   // made now (the first start)
    kRemade, // made again: the shared installation ships another version
    kFailed, // `why` says what went wrong; the player's installation is as it was
};

// Makes or refreshes `own` from the shared installation `shared`. A new
// installation is made whole beside its place (flushed to disk) and then
// renamed into it, so `own` is always complete or absent; an earlier one is
// replaced only once its successor is complete. Leftovers of an interrupted
// earlier call are removed. Call it while no other program of this user uses
// `own` (the launcher holds its single-instance lock).
PlayerInstallation PreparePlayerInstallation(const std::string& shared, const std::string& own,
                                             std::string& why);

} // namespace sr
