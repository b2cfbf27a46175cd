// The per-user special folders, as the XDG rules place them on this system:
//   user data     $XDG_DATA_HOME    (~/.local/share when unset or not absolute)
//   local data    $XDG_STATE_HOME   (~/.local/state)
//   configuration $XDG_CONFIG_HOME  (~/.config)
//   pictures      XDG_PICTURES_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (~/Pictures)
// Paths are the file system's bytes, '/'-separated, without a trailing '/'.
// They are looked up afresh at every call; nothing is cached or created here.
#pragma once

#include <string>

namespace platform {

enum class SpecialFolder { kUserData, kLocalData, kConfiguration, kPictures };

// The special folder itself.
std::string GetSpecialFolder(SpecialFolder which);

// The special folder followed by the configured application folder
// ("Hollowpeak/Stonereach"): where this program keeps its own files.
std::string GetAppFolder(SpecialFolder which);

// The folder that the pictures entry of a user-dirs.dirs text names, or empty
// when the text has no usable entry. `home` stands for "$HOME".
std::string PicturesFolderFromUserDirs(const std::string& userDirsText, const std::string& home);

} // namespace platform
