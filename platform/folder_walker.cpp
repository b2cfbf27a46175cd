/*
 * Walks a folder tree depth first through open FolderHandles, reporting each entry to a
 * FolderVisitor, and separately flushes every folder of a tree to disk. WalkBelow shares one path
 * vector across the whole walk: it pushes each name before reporting the entry and pops it
 * afterwards, so the visitor always sees the parts relative to the root. A folder's contents are
 * walked right after its OnFolder call. An error, or a false from the visitor, stops the walk at
 * once.
 */
#include "platform/folder_walker.h"

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

std::string ErrorText() {
    return std::strerror(errno);
}

bool WalkBelow(const FolderHandle& folder, std::vector<std::string>& path, FolderVisitor& visitor) {
    std::vector<std::string> names;
    if (!folder.List(names)) {
        // The path here is the unlistable folder itself, which is empty for the root.
        visitor.OnError(path, "can't be listed");
        return false;
    }
    for (const std::string& name : names) {
        path.push_back(name);
        EntryInfo info;
        // goOn stays false on every error branch, so an entry reported through OnError ends the
        // walk.
        bool goOn = false;
        if (!folder.Look(name, info)) {
            visitor.OnError(path, ErrorText());
        } else if (info.kind == EntryKind::kFolder) {
            FolderHandle child;
            if (folder.EnterFolder(name, false, child) != FolderHandle::Enter::kOpened) {
                visitor.OnError(path, ErrorText());
            } else {
                // The && short-circuits: a false from OnFolder skips the folder's contents, and
                // the child's walk result decides whether its siblings follow.
                goOn = visitor.OnFolder(path, info) && WalkBelow(child, path, visitor);
            }
        } else if (info.kind == EntryKind::kFile) {
            const File file = folder.OpenFile(name);
            if (!file.IsOpen()) {
                visitor.OnError(path, ErrorText());
            } else {
                goOn = visitor.OnFile(path, info, file);
            }
        } else {
            goOn = visitor.OnOther(path, info);
        }
        // The name is popped before the early return, so every caller up the recursion finds the
        // path as it left it.
        path.pop_back();
        if (!goOn) {
            return false;
        }
    }
    return true;
}

void SyncBelow(const FolderHandle& folder) {
    std::vector<std::string> names;
    folder.List(names);
    for (const std::string& name : names) {
        EntryInfo info;
        FolderHandle child;
        if (folder.Look(name, info) && info.kind == EntryKind::kFolder &&
            folder.EnterFolder(name, false, child) == FolderHandle::Enter::kOpened) {
            SyncBelow(child);
        }
    }
    // The folder is synced only after its subfolders have been synced.
    folder.Sync();
}

} // namespace

bool WalkFolder(const FolderHandle& root, FolderVisitor& visitor) {
    std::vector<std::string> path;
    return WalkBelow(root, path, visitor);
}

void SyncFolderTree(const Path& folder) {
    const FolderHandle root = FolderHandle::Open(folder, true);
    if (root.IsOpen()) {
        SyncBelow(root);
    }
}

} // namespace platform
