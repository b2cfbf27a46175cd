// The per-user special folders, as the XDG rules place them on this system:
//   user data     $XDG_DATA_HOME    (~/.local/share when unset or not absolute)
//   local data    $XDG_STATE_HOME   (~/.local/state)
//   configuration $XDG_CONFIG_HOME  (~/.config)
//   cache         $XDG_CACHE_HOME   (~/.cache)
//   pictures      XDG_PICTURES_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (~/Pictures)
// Paths are absolute, without a trailing separator.
// They are looked up afresh at every call; nothing is cached or created here.
#pragma once

#include "platform/path.h"

#include <string>

namespace platform {

enum class SpecialFolder { kUserData, kLocalData, kConfiguration, kCache, kPictures };

// The special folder itself.
Path GetSpecialFolder(SpecialFolder which);

// The special folder followed by the configured application folder
// ("Hollowpeak/Stonereach"): where this program keeps its own files.
Path GetAppFolder(SpecialFolder which);

// The folder that the pictures entry of a user-dirs.dirs text names, or empty
// when the text has no usable entry. `home` stands for "$HOME".
Path PicturesFolderFromUserDirs(const std::string& userDirsText, const Path& home);

} // namespace platform
