// Walking a folder tree without ever following a symbolic link: the folders
// below the walked one are entered only when they are real folders, links and
// special files are reported and left alone, and every step goes through the
// open parent (FolderHandle), so a link swapped in during the walk isn't
// followed either.
#pragma once

#include "platform/folder_handle.h"

#include <string>
#include <vector>

namespace platform {

// What a walk reports, entry by entry. `path` holds an entry's parts relative
// to the walked folder, its own name last.
class FolderVisitor {
public:
    virtual ~FolderVisitor() = default;
    // A folder, before what it holds; false ends the walk.
    virtual bool OnFolder(const std::vector<std::string>& path, const EntryInfo& info) = 0;
    // A plain file, opened for reading; false ends the walk.
    virtual bool OnFile(const std::vector<std::string>& path, const EntryInfo& info,
                        const File& file) = 0;
    // A link or a special file, never opened or followed; false ends the walk.
    virtual bool OnOther(const std::vector<std::string>& path, const EntryInfo& info) = 0;
    // An entry (the walked folder itself for an empty `path`) that couldn't be
    // listed, looked at or opened, and why; the walk ends.
    virtual void OnError(const std::vector<std::string>& path, const std::string& why) = 0;
};

// Walks what `root` holds: each folder's names in byte order, a folder before
// what it holds. True when the walk reached its end.
bool WalkFolder(const FolderHandle& root, FolderVisitor& visitor);

// Flushes every real folder of the tree below `folder` (and `folder`) to
// disk, so that renames that follow never publish entries still in flight.
// Files are the writer's to flush. Unreadable folders are passed over.
void SyncFolderTree(const Path& folder);

} // namespace platform
