/*
 * Copies a folder tree into a destination folder, which is made if missing, working through open
 * folder handles rather than whole paths. CloneFolderTree opens both ends, then CloneBelow walks
 * each listing, entering sub-folders and copying regular files; other kinds of entry are passed
 * over. Each file is cloned, or its bytes are copied when cloning fails, and then its time is set
 * and it is synced. The first failure stops the walk and puts a message naming the path in `why`.
 */
#include "platform/folder_clone.h"

#include "platform/folder_handle.h"
#include "platform/folder_tree.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Text for the current errno, so it must be taken before another failing call overwrites errno.
std::string Error() {
    return std::strerror(errno);
}

// Reads from the current position until ReadSome gives 0 (end, true) or a negative value (false),
// adding each written chunk to `copied`; the 256 KiB buffer bounds memory per file.
bool CopyData(const File& from, const File& to, std::uint64_t& copied) {
    std::vector<char> chunk(256 * 1024);
    for (;;) {
        const long got = from.ReadSome(chunk.data(), chunk.size());
        if (got <= 0) {
            return got == 0;
        }
        if (!to.WriteAll(chunk.data(), static_cast<std::size_t>(got))) {
            return false;
        }
        copied += static_cast<std::uint64_t>(got);
    }
}

// `shown` is the path used in messages and grows by "/name" at each level; a failure sets `why`
// once and returns false through every level above.
bool CloneBelow(const FolderHandle& from, const FolderHandle& to, const std::string& shown,
                std::string& why, CloneCounts& counts) {
    std::vector<std::string> names;
    if (!from.List(names)) {
        why = "\"" + shown + "\" can't be listed";
        return false;
    }
    for (const std::string& name : names) {
        const std::string path = shown + "/" + name;
        EntryInfo info;
        if (!from.Look(name, info)) {
            why = "\"" + path + "\": " + Error();
            return false;
        }
        if (info.kind == EntryKind::kFolder) {
            FolderHandle source, target;
            if (from.EnterFolder(name, false, source) != FolderHandle::Enter::kOpened ||
                to.EnterFolder(name, true, target) != FolderHandle::Enter::kOpened ||
                !CloneBelow(source, target, path, why, counts)) {
                // A failing nested call has already set `why`; only a failure of the two
                // EnterFolder calls here leaves it empty and takes errno instead.
                if (why.empty()) {
                    why = "\"" + path + "\": " + Error();
                }
                return false;
            }
        } else if (info.kind == EntryKind::kFile) {
            const File source = from.OpenFile(name);
            // The target is created only when the source opened, so errno still belongs to
            // whichever of the two failed.
            const File target = source.IsOpen() ? to.CreateFile(name) : File();
            if (!target.IsOpen()) {
                why = "\"" + path + "\": " + Error();
                return false;
            }
            // A clone counts the size seen by Look as cloned bytes; only when cloning fails are
            // the bytes read and counted by CopyData.
            if (target.CloneFrom(source)) {
                counts.clonedBytes += info.size;
            } else if (!CopyData(source, target, counts.copiedBytes)) {
                why = "\"" + path + "\": " + Error();
                return false;
            }
            if (!target.SetModified(info.modified) || !target.Sync()) {
                why = "\"" + path + "\": " + Error();
                return false;
            }
            ++counts.files;
        }
    }
    return true;
}

} // namespace

bool CloneFolderTree(const Path& source, const Path& destination, std::string& why,
                     CloneCounts* counts) {
    // Takes the counts when the caller passes none.
    CloneCounts ignored;
    const FolderHandle from = FolderHandle::Open(source, false);
    if (!from.IsOpen()) {
        const std::string error = Error(); // before the conversion can change errno
        why = "\"" + ToUtf8(source) + "\" can't be opened: " + error;
        return false;
    }
    if (!MakeFolder(destination, kPrivateFolderMode)) {
        const std::string error = Error(); // before the conversion can change errno
        why = "\"" + ToUtf8(destination) + "\" can't be made: " + error;
        return false;
    }
    const FolderHandle to = FolderHandle::Open(destination, false);
    if (!to.IsOpen()) {
        const std::string error = Error(); // before the conversion can change errno
        why = "\"" + ToUtf8(destination) + "\" can't be opened: " + error;
        return false;
    }
    return CloneBelow(from, to, ToUtf8(source), why, counts ? *counts : ignored);
}

} // namespace platform
