// Folder helpers of the save data operations: create, copy and delete whole
// folders. They work on any folder, not only user folders, keep no state and
// never follow a symbolic link below the folders they are given, so a link
// planted in a save folder can't make a copy overwrite, or a deletion destroy,
// anything outside the tree. A trailing separator is optional except where
// MakeParentFolders says otherwise. Every folder they create is private
// to the user (kPrivateFolderMode): the folders they serve hold one player's
// data, named after that player's key, and no other account may even list them.
#pragma once

#include "platform/path.h"

namespace platform {

constexpr int kPrivateFolderMode = 0700;

// `path` without trailing separators (the root stays itself): the one
// spelling of a folder that callers compare, join and show.
Path WithoutTrailingSeparators(const Path& path);

// Creates the folder part of `path` (for a path ending in '/', that folder
// itself) with its missing parents, each kPrivateFolderMode. Folders that exist
// keep their mode.
void MakeParentFolders(const Path& path);

// Copies the contents of `source` into `destination`, creating it (and missing
// parents, and the sub-folders of the copy) private when needed. An existing
// destination file is replaced only when `overwrite` is set. Symbolic links are copied as links and
// never followed below the two named folders, so nothing outside the tree is read or overwritten;
// other special files (pipes, sockets, devices) are skipped. False when the source folder doesn't
// exist, a folder can't be created or read, or a file can't be copied; the copy stops at the first
// failure and what was copied so far stays. True means every file reached the destination (or was
// already there without `overwrite`).
bool CopyFolder(const Path& source, const Path& destination, bool overwrite);

// Deletes `folder` with everything in it. Symbolic links are removed as links,
// never followed: a `folder` that is itself a link to a folder loses only the
// link. False when the folder doesn't exist, when a file can't be removed (the
// deletion stops there, leaving the rest) or when the folder is still there at
// the end; true means it is gone.
bool DeleteFolder(const Path& folder);

} // namespace platform
