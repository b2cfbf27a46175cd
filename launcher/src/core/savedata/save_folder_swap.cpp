/*
 * Handles the folder renames around replacing a save folder. A fresh "<save>.new.XXXXXX" sibling
 * is made first. Then the existing folder is renamed to "<save>.old." with the same suffix, the
 * new one is renamed into place, and the old one is kept as a snapshot. Every rename refuses to
 * replace an existing target, and the parent is synced after renames. RecoverSaveSwapStates reads
 * the siblings a crash may have left, pairs new and old folders by their shared suffix, and puts
 * the save folder back or turns the leftovers into snapshots or deletes them.
 */
#include "launcher/src/core/savedata/save_folder_swap.h"

#include "launcher/src/core/savedata/save_archive.h"
#include "launcher/src/core/savedata/save_snapshots.h"
#include "platform/folder_handle.h"
#include "platform/folder_move.h"
#include "platform/folder_tree.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>
#include <wx/log.h>

namespace {

constexpr char kNewInfix[] = ".new.";
constexpr char kOldInfix[] = ".old.";
// Both infixes are five bytes, so a sibling's name is the base name plus 11 bytes.
constexpr std::size_t kSuffixLength = 6; // mkdtemp's XXXXXX

wxString Text(const std::string& bytes) {
    return wxString(bytes.c_str(), *wxConvFileName);
}

// Everything before the last '/': a bare name gives ".", and "/x" gives "/".
std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool IsRealFolder(const platform::Path& path) { // a link to a folder is not one
    platform::EntryInfo info;
    return platform::LookAt(path, info) && info.kind == platform::EntryKind::kFolder;
}

bool Exists(const std::string& path) {
    platform::EntryInfo info;
    return platform::LookAt(path, info);
}

// Keeps a former save folder as a snapshot; deletes it when that can't be done
// (the swap it belongs to stands either way).
void KeepOld(const std::string& save, const std::string& old, const std::string& operation) {
    std::string name, why;
    // Adopt moves the folder under the snapshot root, copying it across file systems. Only if that
    // fails is the folder deleted. Failures here are only logged, because the swap has already
    // been made.
    if (SaveSnapshots::ForSaveFolder(Text(save)).Adopt(old, operation, name, why)) {
        return;
    }
    wxLogStatus("save archive: the old save folder \"%s\" can't be kept (%s)", Text(old), why);
    if (!platform::DeleteFolder(old)) { // recovery retries
        wxLogStatus("save archive: the old save folder \"%s\" couldn't be deleted", Text(old));
    }
}

bool Move(const std::string& from, const std::string& to, std::string& why) {
    // Any result but kMoved fails, including an existing target; the message uses errno as the
    // move left it.
    if (platform::MoveFolderNoReplace(from, to) == platform::FolderMoveResult::kMoved) {
        return true;
    }
    why = "\"" + from + "\" can't be renamed to \"" + to + "\": " + std::strerror(errno);
    return false;
}

} // namespace

bool MakeNewSaveSibling(const std::string& save, std::string& newFolder, std::string& why) {
    // Missing parents are made first, so a save folder that doesn't exist yet still gets a
    // sibling.
    platform::MakeParentFolders(save);
    platform::Path pattern = save + kNewInfix + std::string(kSuffixLength, 'X');
    if (!platform::MakeUniqueFolder(pattern)) {
        const int error = errno;
        why = "\"" + save + "\": no new folder beside it: " + std::strerror(error);
        // errno is put back after why is built, so the caller sees the failed call's error.
        errno = error;
        return false;
    }
    // MakeUniqueFolder has replaced the X's of pattern with the unique suffix.
    newFolder = pattern.string();
    return true;
}

bool SwapInNewSaveFolder(const std::string& save, const std::string& newFolder,
                         const std::string& operation, std::string& why) {
    const std::string parent = ParentOf(save);
    // With no save folder yet, one rename is enough and there is no old folder to keep.
    if (!Exists(save)) {
        const bool moved = Move(newFolder, save, why);
        platform::SyncPath(parent);
        return moved;
    }
    // The same suffix ties the two together for RecoverSaveSwapStates.
    const std::string old = save + kOldInfix + newFolder.substr(newFolder.size() - kSuffixLength);
    if (!Move(save, old, why)) {
        return false;
    }
    // If the new folder can't go in, the old one is moved back. If that also fails, the ".old."
    // sibling stays for recovery. False is returned either way.
    if (!Move(newFolder, save, why)) {
        std::string ignored;
        if (!Move(old, save, ignored)) { // left for RecoverSaveSwapStates
            wxLogStatus("save archive: \"%s\" stays aside as \"%s\"", Text(save), Text(old));
        }
        platform::SyncPath(parent);
        return false;
    }
    // The parent is synced before KeepOld, so both renames reach the disk before the old folder
    // moves on.
    platform::SyncPath(parent);
    KeepOld(save, old, operation);
    return true;
}

bool RecoverSaveSwapStates(const std::string& save) {
    const std::string parent = ParentOf(save);
    const std::string base = save.substr(save.rfind('/') + 1);
    const platform::FolderHandle folder = platform::FolderHandle::Open(parent, true);
    if (!folder.IsOpen()) {
        return true; // no parent, no states
    }
    std::vector<std::string> names;
    folder.List(names);
    std::map<std::string, std::pair<bool, bool>> suffixes; // suffix -> (new, old)
    for (const std::string& name : names) {
        const std::size_t infix = base.size();
        // Only real folders whose names are the base, five infix bytes and six suffix bytes count.
        // With base "save", "save.old.ab12cd" (15 bytes) passes, but "save.old.x" does not.
        if (name.size() != base.size() + 5 + kSuffixLength || name.compare(0, infix, base) != 0 ||
            !IsRealFolder(platform::Path(parent) / name)) {
            continue;
        }
        const std::string suffix = name.substr(infix + 5);
        if (name.compare(infix, 5, kNewInfix) == 0) {
            suffixes[suffix].first = true;
        } else if (name.compare(infix, 5, kOldInfix) == 0) {
            suffixes[suffix].second = true;
        }
    }
    std::size_t olds = 0;
    for (const auto& entry : suffixes) {
        olds += entry.second.second ? 1 : 0;
    }
    // Two or more ".old." folders and no save folder leave no single one to move back, so nothing
    // is touched and the result is false.
    if (olds > 1 && !Exists(save)) { // not a state a single crash leaves: no guessing
        wxLogStatus("save archive: no save folder \"%s\" and several old ones; left alone",
                    Text(save));
        return false;
    }
    bool ok = true;
    for (const auto& [suffix, kinds] : suffixes) {
        const std::string fresh = save + kNewInfix + suffix;
        const std::string old = save + kOldInfix + suffix;
        std::string why;
        if (kinds.second && kinds.first && Exists(save)) {
            // Something made a new save folder after a crash between the
            // renames. None of the three is guessed away: the save folder
            // stays, the other two (both whole) become snapshots.
            wxLogStatus("save archive: \"%s\", \"%s\" and the save folder all exist; the "
                        "first two are kept as snapshots",
                        Text(fresh), Text(old));
            KeepOld(save, old, "interrupted-old");
            KeepOld(save, fresh, "interrupted-new");
            continue;
        }
        // A crash after the first rename: the old folder goes back in as the save folder. If it
        // can't, this suffix is skipped and the result turns false.
        if (kinds.second && !Exists(save) && !Move(old, save, why)) {
            wxLogStatus("save archive: %s", why);
            ok = false;
            continue;
        }
        // An old folder still beside an existing save folder means the second rename was made. It
        // becomes a snapshot, and ok stays true only if the old folder left.
        if (kinds.second && Exists(old)) { // the swap had finished
            KeepOld(save, old, "download");
            ok = ok && !Exists(old);
        }
        // Any ".new." folder left in these cases is deleted; if it can't be, the result is false.
        if (kinds.first && !platform::DeleteFolder(fresh)) {
            ok = false;
        }
    }
    platform::SyncPath(parent);
    return ok;
}
