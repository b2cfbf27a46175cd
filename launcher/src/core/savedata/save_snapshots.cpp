/*
 * Keeps copies of save folders as snapshot folders under "<local data>/<user key>/save_snapshots",
 * each named by time and operation. A snapshot is either cloned into a hidden ".incoming." folder
 * (Take) or is an existing folder (Adopt). Publish then renames it to its final name, and Prune
 * drops the oldest past the count and byte caps. List shows only names without a leading dot, so
 * half-built ".incoming." and ".trash." folders never appear, and CleanUp deletes them. Restore
 * uses the same new-sibling and swap steps as a download, so the folder it replaces becomes a
 * "restore" snapshot.
 */
#include "launcher/src/core/savedata/save_snapshots.h"

#include "common/settings.h"
#include "launcher/src/core/savedata/save_folder_swap.h"
#include "launcher/src/core/user_folders.h"
#include "platform/folder_clone.h"
#include "platform/folder_handle.h"
#include "platform/folder_move.h"
#include "platform/folder_tree.h"
#include "platform/folder_walker.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <wx/datetime.h>
#include <wx/log.h>

namespace {

constexpr char kIncoming[] = ".incoming.";
constexpr char kTrash[] = ".trash.";

wxString Text(const std::string& bytes) {
    return wxString(bytes.c_str(), *wxConvFileName);
}

bool IsFolder(const platform::Path& path) {
    platform::EntryInfo info;
    return platform::LookAt(path, info) && info.kind == platform::EntryKind::kFolder;
}

// Adds up the sizes of the plain files of a tree.
class SizeCounter : public platform::FolderVisitor {
public:
    std::uint64_t bytes = 0;
    bool OnFolder(const std::vector<std::string>&, const platform::EntryInfo&) override {
        return true;
    }
    bool OnFile(const std::vector<std::string>&, const platform::EntryInfo& info,
                const platform::File&) override {
        // Only plain files add to the total; folders and other entries add nothing.
        bytes += info.size;
        return true;
    }
    bool OnOther(const std::vector<std::string>&, const platform::EntryInfo&) override {
        return true;
    }
    void OnError(const std::vector<std::string>&, const std::string&) override {}
};

std::uint64_t TreeBytes(const platform::Path& folder) {
    SizeCounter counter;
    // A folder that can't be opened counts as 0 bytes.
    const platform::FolderHandle root = platform::FolderHandle::Open(folder, false);
    if (root.IsOpen()) {
        platform::WalkFolder(root, counter);
    }
    return counter.bytes;
}

} // namespace

SaveSnapshotLimits SaveSnapshotLimits::FromSettings() {
    SaveSnapshotLimits limits;
    limits.maxBytes = sr::Settings::Get().saveSnapshotMaxBytes;
    return limits;
}

SaveSnapshots::SaveSnapshots(std::string root, SaveSnapshotLimits limits)
    : m_root(std::move(root)), m_limits(limits) {}

SaveSnapshots SaveSnapshots::ForSaveFolder(const wxString& saveFolder) {
    // The user key is the name of the save folder's parent. For "/base/users/abc/save" it is
    // "abc", and the root becomes "<local data>/abc/save_snapshots".
    const std::string save = FolderPath(saveFolder);
    const std::string userFolder = save.substr(0, save.rfind('/'));
    const std::string key = userFolder.substr(userFolder.rfind('/') + 1);
    return SaveSnapshots(
        (platform::PathFromWx(GetLocalDataBaseFolder()) / key / "save_snapshots").string(),
        SaveSnapshotLimits::FromSettings());
}

bool SaveSnapshots::Take(const std::string& saveFolder, const std::string& operation,
                         std::string& name, std::string& why) {
    name.clear();
    // A missing save folder is not an error: the result is true with an empty name.
    if (!IsFolder(saveFolder)) {
        return true; // nothing to keep
    }
    platform::MakeParentFolders(platform::Path(m_root) / "");
    platform::Path made = platform::Path(m_root) / (std::string(kIncoming) + "XXXXXX");
    if (!platform::MakeUniqueFolder(made)) {
        why = "no folder for a snapshot in \"" + m_root + "\": " + std::strerror(errno);
        return false;
    }
    platform::CloneCounts counts;
    // A failed clone leaves nothing behind, because the ".incoming." folder is deleted.
    if (!platform::CloneFolderTree(saveFolder, made, why, &counts)) {
        platform::DeleteFolder(made);
        return false;
    }
    // The tree is synced before Publish, so it is whole on disk before it gets a visible name.
    platform::SyncFolderTree(made);
    if (!Publish(made, operation, name, why)) {
        platform::DeleteFolder(made);
        return false;
    }
    wxLogStatus("save snapshots: \"%s\" kept as %s (%llu files, %llu bytes cloned, %llu copied)",
                Text(saveFolder), Text(name), static_cast<unsigned long long>(counts.files),
                static_cast<unsigned long long>(counts.clonedBytes),
                static_cast<unsigned long long>(counts.copiedBytes));
    return true;
}

bool SaveSnapshots::Adopt(const std::string& folder, const std::string& operation,
                          std::string& name, std::string& why) {
    platform::MakeParentFolders(platform::Path(m_root) / "");
    if (Publish(folder, operation, name, why)) {
        wxLogStatus("save snapshots: \"%s\" kept as %s", Text(folder), Text(name));
        return true;
    }
    // Only a cross-device rename error falls back to a copy. Any other Publish failure leaves the
    // folder where it was.
    if (errno != EXDEV) {
        return false;
    }
    // Another file system: a copy, and the folder goes only once it is kept.
    why.clear();
    if (!Take(folder, operation, name, why)) {
        return false;
    }
    // The source is deleted only after its copy has been published.
    platform::DeleteFolder(folder);
    return true;
}

bool SaveSnapshots::Publish(const platform::Path& made, const std::string& operation,
                            std::string& name, std::string& why) {
    // "<time>-<operation>", then "<time>.02-<operation>", ...: a later
    // snapshot of the same second sorts after the earlier ones.
    const std::string stamp = std::string(wxDateTime::Now().Format("%Y%m%d-%H%M%S").utf8_str());
    int n = 1;
    // Counting snapshots with this second's stamp skips the names already taken. With one snapshot
    // already at this second, n starts at 2 and the name is "<stamp>.02-<operation>".
    for (const SaveSnapshotInfo& taken : List()) {
        if (taken.name.rfind(stamp, 0) == 0) {
            ++n;
        }
    }
    // An existing target moves on to the next number, up to 99. A failed move, or running out of
    // numbers, falls through to the failure below.
    for (; n < 100; ++n) {
        char sequence[8];
        std::snprintf(sequence, sizeof sequence, ".%02d", n);
        name = stamp + (n == 1 ? "" : sequence) + "-" + operation;
        switch (platform::MoveFolderNoReplace(made, platform::Path(m_root) / name)) {
        case platform::FolderMoveResult::kMoved:
            platform::SyncPath(m_root);
            // Prune runs after every new snapshot, so the caps are checked each time one is added.
            Prune();
            return true;
        case platform::FolderMoveResult::kTargetExists:
            continue;
        case platform::FolderMoveResult::kFailed:
            break;
        }
        break;
    }
    // errno is kept across building why and put back, so Adopt can test it for EXDEV.
    const int error = errno;
    why = "\"" + platform::ToUtf8(made) + "\" can't become a snapshot: " + std::strerror(error);
    name.clear();
    errno = error;
    return false;
}

std::vector<SaveSnapshotInfo> SaveSnapshots::List() const {
    std::vector<SaveSnapshotInfo> found;
    const platform::FolderHandle root = platform::FolderHandle::Open(m_root, false);
    std::vector<std::string> names;
    if (!root.IsOpen() || (root.List(names), names.empty())) {
        return found;
    }
    for (const std::string& name : names) {
        // Names with a leading dot are skipped, so ".incoming." and ".trash." folders are never
        // listed.
        if (name[0] != '.' && IsFolder(platform::Path(m_root) / name)) {
            found.push_back({name, TreeBytes(platform::Path(m_root) / name)});
        }
    }
    // The names begin with the time: newest first is the reverse byte order.
    std::sort(found.begin(), found.end(),
              [](const SaveSnapshotInfo& a, const SaveSnapshotInfo& b) { return a.name > b.name; });
    return found;
}

bool SaveSnapshots::Has(const std::string& name) const {
    // A name must be a visible folder directly under the root: an empty name, a leading dot or any
    // '/' is refused.
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           IsFolder(platform::Path(m_root) / name);
}

void SaveSnapshots::Prune() {
    const std::vector<SaveSnapshotInfo> all = List();
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        total += all[i].bytes;
        // The list is newest first, so the oldest snapshots go. With maxCount 3, index 3 and
        // beyond are removed. Once the running total passes maxBytes, that snapshot and every
        // older one are removed.
        if (i >= m_limits.maxCount || total > m_limits.maxBytes) {
            wxLogStatus("save snapshots: %s removed (more than %u snapshots or %llu bytes)",
                        Text(all[i].name), m_limits.maxCount,
                        static_cast<unsigned long long>(m_limits.maxBytes));
            Remove(all[i].name);
        }
    }
}

void SaveSnapshots::Remove(const std::string& name) const {
    // Renamed away first: a removal cut short never leaves half a snapshot
    // under a snapshot's name.
    platform::Path trash = platform::Path(m_root) / (std::string(kTrash) + "XXXXXX");
    // A unique folder is made and then removed, which leaves its name free for the rename.
    if (!platform::MakeUniqueFolder(trash)) {
        return;
    }
    platform::RemoveEmptyFolder(trash);
    // If the rename fails, the snapshot stays as it was.
    if (platform::MoveFolderNoReplace(platform::Path(m_root) / name, trash) ==
        platform::FolderMoveResult::kMoved) {
        platform::SyncPath(m_root);
        platform::DeleteFolder(trash);
    }
}

void SaveSnapshots::CleanUp() const {
    const platform::FolderHandle root = platform::FolderHandle::Open(m_root, false);
    std::vector<std::string> names;
    if (root.IsOpen()) {
        root.List(names);
    }
    for (const std::string& name : names) {
        // Only the leftovers of cut-short Take or Remove runs are deleted.
        if (name.rfind(kIncoming, 0) == 0 || name.rfind(kTrash, 0) == 0) {
            platform::DeleteFolder(platform::Path(m_root) / name);
        }
    }
}

bool SaveSnapshots::Restore(const std::string& name, const std::string& saveFolder,
                            std::string& why) {
    if (!Has(name)) {
        why = "no snapshot \"" + name + "\" in \"" + m_root + "\"";
        return false;
    }
    // Leftovers of a crash beside the save folder are settled first; Restore refuses when recovery
    // can't settle them.
    if (!RecoverSaveSwapStates(saveFolder)) {
        why = "folders an interrupted swap left beside the save folder need a look first";
        return false;
    }
    std::string fresh;
    if (!MakeNewSaveSibling(saveFolder, fresh, why)) {
        return false;
    }
    if (!platform::CloneFolderTree(platform::Path(m_root) / name, fresh, why)) {
        platform::DeleteFolder(fresh);
        return false;
    }
    platform::SyncFolderTree(fresh);
    // On success the swap keeps the replaced save folder as a "restore" snapshot.
    if (!SwapInNewSaveFolder(saveFolder, fresh, "restore", why)) {
        platform::DeleteFolder(fresh);
        return false;
    }
    wxLogStatus("save snapshots: %s restored to \"%s\"", Text(name), Text(saveFolder));
    return true;
}

// Copies the save folder as a snapshot before an operation. A failure is logged and returned as
// false; the operation itself is not stopped here.
bool KeepSaveSnapshot(const wxString& saveFolder, const std::string& operation) {
    std::string name, why;
    if (SaveSnapshots::ForSaveFolder(saveFolder)
            .Take(FolderPath(saveFolder), operation, name, why)) {
        return true;
    }
    wxLogStatus("save snapshots: \"%s\" not kept before %s: %s", saveFolder, operation, why);
    return false;
}
