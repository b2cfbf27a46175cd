// The folder side of unpacking a save data archive: the fresh sibling folder
// the entries go to, the swap that puts it in place of the save folder, and the
// recovery after a crash (the folder states are described in save_archive.h).
// Paths are file-system bytes without a trailing '/'.
#pragma once

#include <string>

// Creates "<save>.new.XXXXXX" (private, with the save folder's missing parents).
// False, with `why` and errno of the failed call, when it can't be made.
bool MakeNewSaveSibling(const std::string& save, std::string& newFolder, std::string& why);

// Puts `newFolder`, whose tree the caller has flushed to disk (see
// platform::SyncFolderTree), in place of `save`: an existing save folder is
// moved aside to "<save>.old.XXXXXX" first and, once the new one is in place,
// kept as a snapshot named after `operation` (save_snapshots.h; deleted only
// when it can't be kept). False, with `why`, when the save folder couldn't be
// replaced: it is then as it was and `newFolder` is still there for the
// caller to delete.
bool SwapInNewSaveFolder(const std::string& save, const std::string& newFolder,
                         const std::string& operation, std::string& why);

// RecoverSaveFolderSwap on file-system bytes.
bool RecoverSaveSwapStates(const std::string& save);
