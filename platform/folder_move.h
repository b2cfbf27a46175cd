// Moving a folder to a new name without ever replacing what is there.
#pragma once

#include "platform/path.h"

namespace platform {

enum class FolderMoveResult {
    kMoved,
    kTargetExists, // nothing moved; both folders are as they were
    kFailed,       // nothing moved (missing source, no permission, ...)
};

// Renames the folder `from` to `to` in one step (same file system). An
// existing `to`, even an empty one, is never replaced or merged into. On
// kFailed, errno still tells why (for the caller's diagnostics).
FolderMoveResult MoveFolderNoReplace(const Path& from, const Path& to);

} // namespace platform
