// The per-user runtime folder where the launcher's local sockets live (the game
// link's pipe and conversation sockets). The configured runtime folder when set, else
// "$XDG_RUNTIME_DIR/stonereach", else "/tmp/stonereach-<uid>". It is created with
// mode 0700 and refused when another user owns it, since
// whoever can reach those sockets can talk to the launcher.
#pragma once

#include <string>

namespace platform {

// True and the folder's path when the folder exists (or was created) and is
// private to this user; false and a reason otherwise.
bool GetRuntimeFolder(std::string& folder, std::string* error = nullptr);

} // namespace platform
