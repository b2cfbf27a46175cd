// Copying a folder tree for a keepsake copy of it (a save data snapshot): each
// file is cloned (FICLONE, copy-on-write: no extra disk until one side is
// written) where the file system allows, and copied otherwise. Never a hard
// link: the game rewrites save files in place, which would change the copy.
#pragma once

#include "platform/path.h"

#include <cstdint>
#include <string>

namespace platform {

struct CloneCounts {
    std::uint64_t files = 0;
    std::uint64_t clonedBytes = 0; // shared with the source until either is written
    std::uint64_t copiedBytes = 0; // written anew
};

// Makes `destination` (new, or an empty folder; its parent must exist) a copy of the
// tree below `source`: folders and plain files with their modification times.
// Symbolic links (never followed) and special files are left out: the game
// makes neither, and the upload refuses both.
// Every file is flushed to disk; the folders are not (see SyncFolderTree).
// False, with `why`, at the first failure; what was made so far stays for the
// caller to delete.
bool CloneFolderTree(const Path& source, const Path& destination, std::string& why,
                     CloneCounts* counts = nullptr);

} // namespace platform
