#include "platform/folder_move.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace platform {

FolderMoveResult MoveFolderNoReplace(const Path& from, const Path& to) {
    // RENAME_NOREPLACE makes the check for an existing target and the move
    // one step, so a folder that appears in between is never overwritten
    // (plain rename(2) would replace an empty one).
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return FolderMoveResult::kMoved;
    }
    return errno == EEXIST ? FolderMoveResult::kTargetExists : FolderMoveResult::kFailed;
}

} // namespace platform
